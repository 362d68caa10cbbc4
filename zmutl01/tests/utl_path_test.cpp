// Absolute paths, splitting, current directories and path kinds, with drive D: (and E:) mapped to
// fresh folders and their current directories set.
#include "zmutl01/foundation/utl_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/file.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/tests/utl_test_folder.h"

namespace {

// Gives the path routines two mapped drives with known current directories and checks their
// results and error ids. The fixture leaves D:\A\B and E:\Q as current directories with D:
// selected, and relative inputs are resolved from there. Drive numbers come in two bases: the dos
// calls count A: as 0, so 3 is D:, while utlGetDriveDirectory takes 5 for E: and 0 for the current
// drive.
class UtlPath : public UtlFolderTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first: it creates folder_, maps D: and notes the drive that
    // TearDown selects again.
    UtlFolderTest::SetUp();
    // Upper case on disk, as DOS made them: current directories read back as they are on disk.
    makeDir("A/B");
    std::filesystem::create_directories(folder_ / "e" / "Q");
    dos::SetDriveRoot('E', (folder_ / "e").c_str());
    ASSERT_EQ(dos::ChangeDirectory("D:\\A\\B"), 0);
    ASSERT_EQ(dos::ChangeDirectory("E:\\Q"), 0);
    ASSERT_EQ(dos::SetCurrentDrive(3), 0);  // D:
  }
};

struct FullPathCase {
  const char* in;
  const char* out;
};

// A relative input is joined to its drive's directory before ".." is resolved: "e:..\Z" becomes
// E:\Q\..\Z and then E:\Z. A ".." goes together with the component before it, so one directly
// behind the root has nothing to remove and stays.
constexpr FullPathCase kFullPathCases[] = {
    {"..\\X", "D:\\A\\X"},
    {"x.dbf", "D:\\A\\B\\X.DBF"},
    {"\\X", "D:\\X"},
    {"D:\\..\\X", "D:\\..\\X"},
    {"d:\\a\\b\\..\\..\\x", "D:\\X"},
    {"D:\\A\\.\\B", "D:\\A\\.\\B"},   // a single dot stays
    {"D:\\A\\B\\..", "D:\\A\\B\\.."},  // so does a trailing ".."
    {"E:Y", "E:\\Q\\Y"},
    {"e:..\\Z", "E:\\Z"},
    {"E:\\Y", "E:\\Y"},
    {"AB:C", "AB:C"},                 // a colon elsewhere: only upper case
    {"D:", "D:\\A\\B\\"},
    {"caf\xe9", "D:\\A\\B\\CAF\xc9"},  // ANSI upper case after the OEM round trip
};

TEST_F(UtlPath, FullPathUsesEachDrivesCurrentDirectory) {
  for (const FullPathCase& c : kFullPathCases) {
    SCOPED_TRACE(c.in);
    // The path is expanded in place, so the buffer needs the full size even for a short input:
    // "D:" grows to "D:\A\B\".
    char path[kUtlPathSize];
    std::strcpy(path, c.in);
    EXPECT_EQ(utlFullPath(path), path);
    EXPECT_STREQ(path, c.out);
  }
}

TEST_F(UtlPath, FullPathRefusesWhatItWouldHaveToCut) {
  // "D:\A\B\" is 7 characters: a relative part of 71 gives 78 and fits, 72 does not.
  char path[kUtlPathSize];
  std::strcpy(path, std::string(71, 'n').c_str());
  utlFullPath(path);
  EXPECT_EQ(std::string(path), "D:\\A\\B\\" + std::string(71, 'N'));
  std::strcpy(path, std::string(72, 'n').c_str());
  utlFullPath(path);
  EXPECT_STREQ(path, "");
  // The drive's directory alone may be too long as well.
  std::string deep = "A/B";
  // Twelve times 7 characters on top of the 6 of "D:\A\B" make 90, over the 78 that fit, so even
  // the one-letter "X" ends as an empty path.
  for (int i = 0; i < 12; ++i) deep += "/cccccc";
  makeDir(deep);
  std::string dos = "D:\\A\\B";
  for (int i = 0; i < 12; ++i) dos += "\\CCCCCC";
  ASSERT_EQ(dos::ChangeDirectory(dos.c_str()), 0);
  std::strcpy(path, "X");
  utlFullPath(path);
  EXPECT_STREQ(path, "");
  // So may that of an unmapped drive.
  std::strcpy(path, "Q:X");
  utlFullPath(path);
  EXPECT_STREQ(path, "");
}

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
  const char* extension;
};

// The directory ends behind the last backslash or colon, and dots inside it do not count. The
// extension starts at the first dot after that, so "X.TAR.GZ" gives "TAR". Longer parts are cut to
// 8 and 3 characters.
constexpr SplitCase kSplitCases[] = {
    {"C:\\DIR\\LONGNAME1X.TEXT", "C:\\DIR\\", "LONGNAME", "TEX"},
    {"C:X.Y", "C:", "X", "Y"},
    {"FILE", "", "FILE", ""},
    {"A.B\\C", "A.B\\", "C", ""},
    {"\\DIR\\.DBF", "\\DIR\\", "", "DBF"},
    {"D:\\X.TAR.GZ", "D:\\", "X", "TAR"},
    {"C:\\DIR\\", "C:\\DIR\\", "", ""},
};

TEST(UtlSplitPath, CutsNameExtensionAndDirectory) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.path);
    char path[kUtlPathSize];
    std::strcpy(path, c.path);
    // Old contents show that a missing name or extension is written as an empty string and not
    // left alone.
    char name[9] = "garbage";
    char extension[4] = "xyz";
    utlSplitPath(path, name, extension);
    EXPECT_STREQ(path, c.directory);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(extension, c.extension);
  }
}

TEST_F(UtlPath, CurrentDirectories) {
  char buffer[kUtlPathSize];
  EXPECT_EQ(utlGetDriveDirectory(0, buffer), 0);
  EXPECT_STREQ(buffer, "D:\\A\\B");
  EXPECT_EQ(utlGetDriveDirectory(5, buffer), 0);
  EXPECT_STREQ(buffer, "E:\\Q");
  // A second argument of 1 asks for a closing backslash. The root already ends in one and does not
  // get another.
  EXPECT_STREQ(utlGetCurrentDirectory(buffer, 1), "D:\\A\\B\\");
  EXPECT_STREQ(utlGetCurrentDirectory(buffer, 0), "D:\\A\\B");
  ASSERT_EQ(dos::ChangeDirectory("D:\\"), 0);
  EXPECT_STREQ(utlGetCurrentDirectory(buffer, 1), "D:\\");
}

TEST_F(UtlPath, ChangeDirectoryWithDriveAndFlags) {
  char buffer[kUtlPathSize];
  EXPECT_EQ(utlChangeDirectory("", 3), 0);
  // A bare drive selects E: and keeps its current directory, \Q.
  EXPECT_EQ(utlChangeDirectory("E:", kUtlChangeDrive | kUtlChangeDir), 0);
  EXPECT_EQ(dos::GetCurrentDrive(), 4);
  EXPECT_STREQ(utlGetCurrentDirectory(buffer, 0), "E:\\Q");
  EXPECT_EQ(utlChangeDirectory("d:\\a\\", kUtlChangeDrive | kUtlChangeDir), 0);
  EXPECT_EQ(dos::GetCurrentDrive(), 3);
  EXPECT_STREQ(utlGetCurrentDirectory(buffer, 0), "D:\\A");
  // Each drive has its own current directory, so E: moves to its root while D: stays selected.
  EXPECT_EQ(utlChangeDirectory("E:\\", kUtlChangeDir), 0);  // without flag 1 the drive stays
  EXPECT_EQ(dos::GetCurrentDrive(), 3);
  EXPECT_EQ(utlGetDriveDirectory(5, buffer), 0);
  EXPECT_STREQ(buffer, "E:\\");

  EXPECT_EQ(utlChangeDirectory("E:\\MISSING", kUtlChangeDrive | kUtlChangeDir),
            kUtlMsgCannotChangeDirectory);
  EXPECT_EQ(dos::GetCurrentDrive(), 3);  // the noted drive is selected again
  EXPECT_EQ(utlChangeDirectory("Q:\\", kUtlChangeDrive), kUtlMsgCannotChangeDirectory);
  // 79 characters are one more than a full path may have; the result is the same id as for a
  // missing directory.
  EXPECT_EQ(utlChangeDirectory(std::string(79, 'x').c_str(), kUtlChangeDir),
            kUtlMsgCannotChangeDirectory);
}

TEST_F(UtlPath, PathKinds) {
  // Created in lower case on disk, yet found below as F.DBF: lookups through the drive ignore
  // case.
  makeFile("A/f.dbf", "x");
  makeFile("A/ro.dbf", "x");
  ASSERT_EQ(dos::SetAttributes("D:\\A\\RO.DBF", dos::kAttrReadOnly), 0);
  struct Row {
    const char* path;
    uint16_t kind;
  };
  constexpr Row kRows[] = {
      {"..", kUtlPathDirectory},          {"D:\\", kUtlPathDirectory},
      {"z:\\", kUtlPathDirectory},        // a root of C: to Z: is not asked about
      {"A:\\", kUtlPathMissing},          {"D:\\A", kUtlPathDirectory},
      {"d:\\a\\f.dbf", kUtlPathFile},     {"D:\\A\\RO.DBF", kUtlPathReadOnlyFile},
      {"D:\\A\\NONE.DBF", kUtlPathMissing},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(utlPathKind(r.path), r.kind);
  }
  // Read-only files count as existing, directories do not.
  EXPECT_EQ(utlFileExists("D:\\A\\F.DBF"), 1);
  EXPECT_EQ(utlFileExists("D:\\A\\RO.DBF"), 1);
  EXPECT_EQ(utlFileExists("D:\\A"), 0);
  EXPECT_EQ(utlFileExists("D:\\A\\NONE.DBF"), 0);
  dos::SetAttributes("D:\\A\\RO.DBF", dos::kAttrNormal);
}

TEST(UtlEnvironment, VariablesMatchWholeNames) {
  unsetenv("ZBUTLVAR");
  // With only the longer name set, a lookup that compared just the first eight characters would
  // find it by mistake.
  setenv("ZBUTLVARX", "longer", 1);
  EXPECT_EQ(utlGetEnv("ZBUTLVAR"), nullptr);
  setenv("ZBUTLVAR", "exact", 1);
  ASSERT_NE(utlGetEnv("ZBUTLVAR"), nullptr);
  EXPECT_STREQ(utlGetEnv("ZBUTLVAR"), "exact");
  EXPECT_STREQ(utlGetEnv("ZBUTLVARX"), "longer");
  unsetenv("ZBUTLVAR");
  unsetenv("ZBUTLVARX");
}

TEST(UtlVersionSuffix, AppendsZeroOne) {
  // The suffix is appended in place, so the caller's buffer must have room for two more
  // characters.
  char name[16] = "ZBDBF";
  utlAppendVersionSuffix(name);
  EXPECT_STREQ(name, "ZBDBF01");
}

}  // namespace
