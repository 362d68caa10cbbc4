// Find first and next: DOS wildcard rules, attribute filtering, upper-case names, and temporary
// file names.
#include <set>
#include <string>

#include "platform/tests/dos_test_folder.h"

namespace {

class DosFind : public DosFolderTest {
 protected:
  void SetUp() override {
    DosFolderTest::SetUp();
    // Names in mixed case, two with long or dotted forms that need a DOS alias. The attribute
    // cases depend on ".hidden" and "Sub", and the size check below depends on the five bytes in
    // inner.dbf.
    for (const char* name : {"emp.dbf", "Dept.DBF", "emp.ndx", "readme", "a1.txt", "ab.txt",
                             "abc.txt", "verylongname.text", ".hidden"}) {
      writeFile(name, "x");
    }
    std::filesystem::create_directory(at("Sub"));
    writeFile("Sub/inner.dbf", "12345");
  }

  // Joins the found names with single spaces, in the order the search returns them, so a
  // comparison with the result checks the order too. Any error ends the loop: a missing folder
  // gives the same empty string as a pattern without matches, and tests that must tell them apart
  // call FindFirst directly.
  std::string find(const char* pattern, uint8_t attributes = dos::kAttrNormal) {
    std::string names;
    dos::FindData data{};
    for (uint16_t error = dos::FindFirst(pattern, attributes, &data); error == 0;
         error = dos::FindNext(&data)) {
      if (!names.empty()) names += " ";
      names += data.name;
    }
    return names;
  }
};

TEST_F(DosFind, WildcardsFollowTheEightDotThreeRules) {
  struct Case {
    const char* pattern;
    uint8_t attributes;
    const char* names;
  };
  // Attribute 0 leaves out both SUB and HIDDEN~1. Asking for directories or hidden files adds
  // these to the plain files, so "S*" yields SUB alone only because no plain file starts with S.
  constexpr Case kCases[] = {
      {"D:\\*.DBF", 0, "DEPT.DBF EMP.DBF"},
      {"D:\\*.dbf", 0, "DEPT.DBF EMP.DBF"},
      {"D:\\EMP.*", 0, "EMP.DBF EMP.NDX"},
      {"D:\\*", 0, "README"},  // "*" is a name without extension
      {"D:\\*.*", 0, "A1.TXT AB.TXT ABC.TXT DEPT.DBF EMP.DBF EMP.NDX README VERYLO~1.TEX"},
      {"D:\\A?.TXT", 0, "A1.TXT AB.TXT"},
      {"D:\\AB?.TXT", 0, "AB.TXT ABC.TXT"},         // "?" also matches the blank after a name
      {"D:\\A*X.TXT", 0, "A1.TXT AB.TXT ABC.TXT"},  // what follows "*" in its part is ignored
      {"D:\\VERY*.TEX", 0, "VERYLO~1.TEX"},
      {"D:\\readme", 0, "README"},
      {"D:\\S*", 0, ""},
      {"D:\\S*", dos::kAttrDirectory, "SUB"},
      {"D:\\*.*", dos::kAttrHidden,
       "A1.TXT AB.TXT ABC.TXT DEPT.DBF EMP.DBF EMP.NDX HIDDEN~1 README VERYLO~1.TEX"},
      {"D:\\SUB\\*.*", dos::kAttrDirectory, ". .. INNER.DBF"},
      {"D:\\SUB\\*.*", 0, "INNER.DBF"},
      {"D:\\sub\\*.dbf", 0, "INNER.DBF"},
      {"D:\\*.*", dos::kAttrVolume, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(find(c.pattern, c.attributes), c.names);
  }
}

TEST_F(DosFind, ReportsSizeAttributesAndRelativeFolders) {
  ASSERT_EQ(dos::ChangeDirectory("D:\\SUB"), 0);
  // Drives count from 0 for A, so 3 is D. Patterns without a drive letter then search D's current
  // folder, SUB.
  ASSERT_EQ(dos::SetCurrentDrive(3), 0);
  dos::FindData data{};
  ASSERT_EQ(dos::FindFirst("INNER.*", 0, &data), 0);
  EXPECT_STREQ(data.name, "INNER.DBF");
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.attributes, dos::kAttrArchive);
  // The top seven bits of a DOS date count years from 1980, so 2020 gives 40.
  EXPECT_GE(data.date >> 9, 40);  // written after 2020
  EXPECT_EQ(dos::FindNext(&data), dos::kErrNoMoreFiles);
  // A drive letter without a backslash starts at that drive's current folder: from SUB, ".." leads
  // to the root, where EMP.DBF lies.
  EXPECT_EQ(find("D:..\\EMP.DBF"), "EMP.DBF");
  EXPECT_EQ(find("D:*.DBF"), "INNER.DBF");

  // The root holds two matches, DEPT.DBF and EMP.DBF, so one is still to come when the search is
  // closed. The error from FindNext therefore comes from the close and not from a list that ran
  // out.
  ASSERT_EQ(dos::FindFirst("..\\*.DBF", 0, &data), 0);
  dos::FindClose(&data);
  EXPECT_EQ(dos::FindNext(&data), dos::kErrNoMoreFiles);
  EXPECT_EQ(dos::FindFirst("NONE.*", 0, &data), dos::kErrNoMoreFiles);
  EXPECT_EQ(dos::FindFirst("D:\\NONE\\*.*", 0, &data), dos::kErrPathNotFound);
}

TEST_F(DosFind, TemporaryNamesAreUniqueCreatedAndInDosForm) {
  env_.set("TMPDIR", root_);
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    char name[80];
    // Number 0 asks for a free number and creates the file; the number chosen is returned and must
    // not be 0.
    win::UINT number = win::GetTempFileName(0, "zbx", 0, name);
    ASSERT_NE(number, 0);
    std::string text = name;
    ASSERT_EQ(text.rfind("D:\\~zb", 0), 0u) << text;
    EXPECT_EQ(text.size(), std::string("D:\\~zbx1234.TMP").size());
    // Dropping the three characters of "D:\" leaves the name inside the test folder.
    EXPECT_TRUE(std::filesystem::exists(at(text.substr(3)))) << text;
    names.insert(text);
  }
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(win::GetTempDrive(0), 'D');

  char name[80];
  // A given number comes back unchanged and appears in the name as four hexadecimal digits, padded
  // with zeros: 7 becomes 0007 below.
  EXPECT_EQ(win::GetTempFileName(0, "zb", 0x1A2B, name), 0x1A2B);
  EXPECT_STREQ(name, "D:\\~zb1A2B.TMP");
  EXPECT_FALSE(std::filesystem::exists(at("~zb1A2B.TMP")));  // a given number creates nothing
  dos::SetDriveRoot('E', at("Sub").c_str());
  // The flag shares one byte with the drive letter and makes E win over the folder in TMPDIR,
  // which is on D. The lower-case letter comes back in upper case.
  EXPECT_EQ(win::GetTempFileName(static_cast<char>('e' | win::TF_FORCEDRIVE), "zb", 7, name), 7);
  EXPECT_STREQ(name, "E:\\~zb0007.TMP");
  dos::SetDriveRoot('E', nullptr);
}

// A temporary folder with a long name is given in its DOS alias, so that the name passes the DOS
// rules of every caller and opens the file made in the long-named folder.
TEST_F(DosFind, TemporaryNamesInALongNamedFolderUseItsAlias) {
  std::filesystem::create_directory(at("temporary_files"));
  env_.set("TMPDIR", at("temporary_files"));
  char name[80];
  ASSERT_NE(win::GetTempFileName(0, "zb", 0, name), 0);
  const std::string text = name;
  ASSERT_EQ(text.rfind("D:\\TEMPOR~1\\~zb", 0), 0u) << text;
  // "D:\TEMPOR~1\" is 12 characters long, so the rest is the bare file name, looked up here under
  // the folder's long name.
  EXPECT_TRUE(std::filesystem::exists(at("temporary_files/" + text.substr(12)))) << text;
  dos::Handle handle = 0;
  ASSERT_EQ(dos::Open(name, dos::kOpenReadWrite, &handle), 0) << text;
  EXPECT_EQ(dos::Close(handle), 0);
  EXPECT_EQ(dos::Delete(name), 0);
}

}  // namespace
