// Long Linux names seen from DOS: find-first lists their aliases, opening takes the alias or the
// long name, companions of a table share its number, and short paths are formed from either.
#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/tests/dos_test_folder.h"

namespace {

class DosAlias : public DosFolderTest {
 protected:
  void SetUp() override {
    DosFolderTest::SetUp();
    for (const char* name : {"customers_2024.dbf", "customers_2024.dbt", "customers_2023.dbf",
                             "BDE_TEST_4_512.dbf", "my file.dbf", "a.b.c", "emp.dbf",
                             "Data Folder/inner_table.dbf"}) {
      writeFile(name, name);
    }
  }

  std::string list(const char* pattern) {
    std::string names;
    dos::FindData data{};
    for (uint16_t e = dos::FindFirst(pattern, dos::kAttrDirectory, &data); e == 0;
         e = dos::FindNext(&data)) {
      names += names.empty() ? "" : " ";
      names += data.name;
    }
    return names;
  }

  std::string opened(const char* path) {
    dos::Handle h = 0;
    if (dos::Open(path, dos::kOpenRead, &h) != 0) return "<not opened>";
    char text[64] = {};
    uint32_t done = 0;
    dos::Read(h, text, sizeof text - 1, &done);
    dos::Close(h);
    return text;
  }

  static std::string shortPath(const char* path) {
    char buffer[128];
    const uint16_t error = dos::GetShortPathName(path, buffer, sizeof buffer);
    return error == 0 ? buffer : "<error " + std::to_string(error) + ">";
  }
};

TEST_F(DosAlias, FindFirstListsTheAliasesOfLongNames) {
  EXPECT_EQ(list("D:\\*.*"),
            "AB~1.C BDE_TE~1.DBF CUSTOM~1.DBF CUSTOM~2.DBF CUSTOM~2.DBT DATAFO~1 EMP.DBF "
            "MYFILE~1.DBF");
  EXPECT_EQ(list("D:\\CUSTOM~2.*"), "CUSTOM~2.DBF CUSTOM~2.DBT");
  EXPECT_EQ(list("D:\\DATAFO~1\\*.DBF"), "INNER_~1.DBF");
}

TEST_F(DosAlias, OpeningTakesTheAliasOrTheLongName) {
  struct Case {
    const char* path;
    const char* file;
  };
  constexpr Case kCases[] = {
      {"D:\\CUSTOM~2.DBF", "customers_2024.dbf"},
      {"D:\\custom~2.dbt", "customers_2024.dbt"},
      {"D:\\CUSTOMERS_2024.DBF", "customers_2024.dbf"},
      {"D:\\CUSTOM~1.DBF", "customers_2023.dbf"},
      {"D:\\DATAFO~1\\INNER_~1.DBF", "Data Folder/inner_table.dbf"},
      {"D:\\Data Folder\\INNER_TABLE.DBF", "Data Folder/inner_table.dbf"},
      {"D:\\CUSTOM~3.DBF", "<not opened>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(opened(c.path), c.file);
  }
}

// A real name that is an alias's very name keeps it; the long name takes the next number.
TEST_F(DosAlias, AnAliasNeverTakesTheNameOfAnotherEntry) {
  writeFile("custom~1.dbf", "real");
  EXPECT_EQ(list("D:\\CUSTOM~*.*"), "CUSTOM~1.DBF CUSTOM~2.DBF CUSTOM~3.DBF CUSTOM~3.DBT");
  EXPECT_EQ(opened("D:\\CUSTOM~1.DBF"), "real");
  EXPECT_EQ(opened("D:\\CUSTOM~3.DBT"), "customers_2024.dbt");
}

// The number a short name takes for one extension stays free for a long name of another; and a
// folder of thousands of names with one prefix numbers them in order, the prefix cut as the
// number grows.
TEST_F(DosAlias, NumbersSkipOnlyWhatIsTakenForTheirExtension) {
  writeFile("custom~1.dbf", "real");
  writeFile("customers_notes.txt", "notes");
  EXPECT_EQ(list("D:\\CUSTOM~*.*"), "CUSTOM~1.DBF CUSTOM~1.TXT CUSTOM~2.DBF CUSTOM~3.DBF CUSTOM~3.DBT");
  EXPECT_EQ(opened("D:\\CUSTOM~1.TXT"), "notes");

  constexpr int kReports = 1200;
  const auto report = [](int number) { return "report_" + std::to_string(10000 + number) + ".dbf"; };
  for (int i = 1; i <= kReports; ++i) writeFile("Many/" + report(i), report(i));
  const std::string all = list("D:\\MANY\\*.DBF");
  for (const auto& [number, alias] : {std::pair{1, "REPORT~1.DBF"}, {9, "REPORT~9.DBF"}, {10, "REPOR~10.DBF"},
                                      {100, "REPO~100.DBF"}, {1000, "REP~1000.DBF"}, {kReports, "REP~1200.DBF"}}) {
    SCOPED_TRACE(number);
    EXPECT_NE(all.find(alias), std::string::npos);
    EXPECT_EQ(opened(("D:\\MANY\\" + std::string(alias)).c_str()), report(number));
  }
  EXPECT_EQ(std::count(all.begin(), all.end(), ' ') + 1, kReports);
}

// Short names made beside an alias (an index, a work copy, a memo named after it) leave every alias
// where it was, and are found under their own names.
TEST_F(DosAlias, ShortNamesBesideAnAliasDoNotMoveIt) {
  for (const char* name : {"CUSTOM~1.MDX", "CUSTOM~2.D$F", "custom~2.mdx", "CUSTOM~1.DBT", "MYFILE~1.D~F"}) {
    SCOPED_TRACE(name);
    writeFile(name, name);
    EXPECT_EQ(opened("D:\\CUSTOM~2.DBF"), "customers_2024.dbf");
    EXPECT_EQ(opened("D:\\CUSTOM~1.DBF"), "customers_2023.dbf");
    EXPECT_EQ(opened("D:\\MYFILE~1.DBF"), "my file.dbf");
    EXPECT_EQ(opened((std::string("D:\\") + name).c_str()), name);
  }
  EXPECT_EQ(list("D:\\CUSTOM~2.*"), "CUSTOM~2.D$F CUSTOM~2.DBF CUSTOM~2.DBT CUSTOM~2.MDX");
  EXPECT_EQ(shortPath("D:\\customers_2024.dbf"), "D:\\CUSTOM~2.DBF");
}

// A new file named from a long-named table's alias (its index, its work copy) carries the table's
// long base, in the case of the table's extension: another program looks for it there, and it
// stays with its table when a newcomer moves the aliases. A base that is no alias stays as written.
TEST_F(DosAlias, NewFilesNamedByAnAliasBaseTakeItsLongBase) {
  struct Case {
    const char* created;
    const char* onDisk;
  };
  constexpr Case kCases[] = {{"D:\\CUSTOM~2.MDX", "customers_2024.mdx"},
                             {"D:\\CUSTOM~1.D$F", "customers_2023.d$f"},
                             {"D:\\DATAFO~1\\INNER_~1.NDX", "Data Folder/inner_table.ndx"},
                             {"D:\\CUSTOM~7.MDX", "CUSTOM~7.MDX"},
                             {"D:\\NEW.MDX", "NEW.MDX"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.created);
    dos::Handle h = 0;
    ASSERT_EQ(dos::CreateNew(c.created, dos::kAttrNormal, &h), 0);
    uint32_t done = 0;
    ASSERT_EQ(dos::Write(h, c.onDisk, static_cast<uint32_t>(std::string(c.onDisk).size()), &done), 0);
    dos::Close(h);
    EXPECT_TRUE(std::filesystem::exists(at(c.onDisk)));
    EXPECT_EQ(opened(c.created), c.onDisk);
  }
  // A newcomer sorting first moves the aliases; each table's index moves with it.
  writeFile("customers_2020.dbf", "customers_2020.dbf");
  EXPECT_EQ(opened("D:\\CUSTOM~3.MDX"), "customers_2024.mdx");
  EXPECT_EQ(opened("D:\\CUSTOM~1.MDX"), "<not opened>");
}

TEST_F(DosAlias, ShortPathsAreAbsoluteWithDotsAppliedAndAliasesForLongNames) {
  ASSERT_EQ(dos::SetCurrentDrive(3), 0);
  ASSERT_EQ(dos::ChangeDirectory("D:\\Data Folder"), 0);
  // A program sees the current directory by its alias, so a path it builds from it is an 8.3 path.
  char directory[64];
  ASSERT_EQ(dos::GetCurrentDirectory(0, directory, sizeof directory), 0);
  EXPECT_STREQ(directory, "DATAFO~1");
  struct Case {
    const char* path;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"inner_table.dbf", "D:\\DATAFO~1\\INNER_~1.DBF"},
      {"..\\customers_2024.DBF", "D:\\CUSTOM~2.DBF"},
      {"D:\\Data Folder\\.\\..\\emp.dbf", "D:\\EMP.DBF"},
      {"..\\..\\..\\my file.dbf", "D:\\MYFILE~1.DBF"},  // ".." stays on the drive
      {"new_long_name.dbf", "D:\\DATAFO~1\\NEW_LONG_NAME.DBF"},
      {"Q:\\X", "<error 15>"},
      {"", "<error 3>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shortPath(c.path), c.expected);
  }
  char tiny[8];
  EXPECT_EQ(dos::GetShortPathName("D:\\CUSTOMERS_2024.DBF", tiny, sizeof tiny),
            dos::kErrInvalidFunction);
}

}  // namespace
