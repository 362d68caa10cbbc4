// DOS paths on the Linux tree: names found whatever their case, relative paths against each
// drive's current directory, ".." kept inside the drive, and the DOS error codes of bad paths.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/tests/dos_test_folder.h"

namespace {

using DosPath = DosFolderTest;

std::string mapped(const char* dosPath) {
  char buffer[4096];
  return dos::MapPath(dosPath, buffer, sizeof buffer) ? buffer : "<unmapped>";
}

TEST_F(DosPath, FindsExistingNamesWhateverTheirCaseAndKeepsNewNamesAsGiven) {
  writeFile("Data/Sub/emp.Dbf", "x");
  EXPECT_EQ(mapped("D:\\DATA\\SUB\\EMP.DBF"), at("Data/Sub/emp.Dbf"));
  EXPECT_EQ(mapped("d:\\data\\sub\\emp.dbf"), at("Data/Sub/emp.Dbf"));
  EXPECT_EQ(mapped("D:/Data/SUB/New.Txt"), at("Data/Sub/New.Txt"));
  EXPECT_EQ(mapped("D:\\Missing\\EMP.DBF"), at("Missing/EMP.DBF"));

  dos::Handle h = 0;
  ASSERT_EQ(dos::Open("D:\\DATA\\SUB\\EMP.DBF", dos::kOpenRead, &h), 0);
  EXPECT_EQ(dos::Close(h), 0);
  ASSERT_EQ(dos::Create("D:\\DATA\\SUB\\New.Txt", dos::kAttrNormal, &h), 0);
  EXPECT_EQ(dos::Close(h), 0);
  EXPECT_TRUE(std::filesystem::exists(at("Data/Sub/New.Txt")));
}

TEST_F(DosPath, ExactNameWinsOverOneThatDiffersInCase) {
  writeFile("a.txt", "lower");
  writeFile("A.TXT", "upper");
  EXPECT_EQ(mapped("D:\\a.txt"), at("a.txt"));
  EXPECT_EQ(mapped("D:\\A.TXT"), at("A.TXT"));
  EXPECT_EQ(mapped("D:\\A.txt"), at("A.TXT"));  // the smallest of the case-blind matches
}

// Names are found from a listing of the folder kept while the folder is unchanged. A change is
// seen even when it leaves the folder's modification time as the kept listing saw it, as a change
// within one tick of the clock does: here the time is set back after each change.
TEST_F(DosPath, KeptListingsSeeEveryChangeOfTheFolder) {
  writeFile("old.txt", "x");
  writeFile("customers_2024.dbf", "t");
  auto setTimeBackAndAge = [&] {
    const timespec times[2] = {{1000000, 5000}, {1000000, 5000}};
    ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), times, 0), 0);
    // Past the age from which a listing is kept (its status change time cannot be set back).
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  };
  setTimeBackAndAge();
  EXPECT_EQ(mapped("D:\\OLD.TXT"), at("old.txt"));
  EXPECT_EQ(mapped("D:\\NEW.TXT"), at("NEW.TXT"));
  EXPECT_EQ(mapped("D:\\CUSTOM~1.DBF"), at("customers_2024.dbf"));
  EXPECT_EQ(mapped("D:\\NEW.TXT"), at("NEW.TXT"));  // from the kept listing

  const struct {
    const char* name;
    std::function<void()> change;
    const char* dosPath;
    std::string expected;
  } kCases[] = {
      {"added", [&] { writeFile("new.txt", "n"); }, "D:\\NEW.TXT", at("new.txt")},
      {"removed", [&] { std::filesystem::remove(at("old.txt")); }, "D:\\OLD.TXT", at("OLD.TXT")},
      {"renamed", [&] { std::filesystem::rename(at("customers_2024.dbf"), at("customers_2025.dbf")); },
       "D:\\CUSTOM~1.DBF", at("customers_2025.dbf")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    c.change();
    setTimeBackAndAge();
    EXPECT_EQ(mapped(c.dosPath), c.expected);
  }
}

// Inside a FolderLook a kept folder is checked once: the process's own creations, deletions and
// renames are seen at once, another program's change only by the next look, and a name the kept
// listing lacks is missing without a look of its own (with the error a look would give).
// The folder a path names is remembered while it is there: whatever its parent's changes, a
// file below it maps the same, and the folder's own changes are still seen; a folder gone (moved,
// renamed) is looked for again.
TEST_F(DosPath, AFolderAPathNamesIsRememberedWhileItIsThere) {
  writeFile("parent/zbperf/t.dbf", "t");
  EXPECT_EQ(mapped("D:\\PARENT\\ZBPERF\\T.DBF"), at("parent/zbperf/t.dbf"));
  writeFile("parent/busy.tmp", "b");  // the parent changes
  EXPECT_EQ(mapped("D:\\PARENT\\ZBPERF\\T.DBF"), at("parent/zbperf/t.dbf"));
  writeFile("parent/zbperf/u.dbf", "u");  // the folder itself changes
  EXPECT_EQ(mapped("D:\\PARENT\\ZBPERF\\U.DBF"), at("parent/zbperf/u.dbf"));
  EXPECT_EQ(mapped("D:\\PARENT\\ZBPERF\\T.DBF"), at("parent/zbperf/t.dbf"));
  std::filesystem::rename(at("parent/zbperf"), at("parent/ZbPerf"));
  EXPECT_EQ(mapped("D:\\PARENT\\ZBPERF\\T.DBF"), at("parent/ZbPerf/t.dbf"));
  char shortPath[128];
  ASSERT_EQ(dos::GetShortPathName("D:\\parent\\zbperf\\t.dbf", shortPath, sizeof shortPath), 0);
  EXPECT_STREQ(shortPath, "D:\\PARENT\\ZBPERF\\T.DBF");
  std::filesystem::remove_all(at("parent/ZbPerf"));
  writeFile("parent/ZBPERF/t.dbf", "v");
  EXPECT_EQ(mapped("D:\\PARENT\\ZBPERF\\T.DBF"), at("parent/ZBPERF/t.dbf"));
}

TEST_F(DosPath, AFolderLookSeesItsOwnChangesAndOthersByTheNextLook) {
  writeFile("old.txt", "x");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // old enough to be kept
  auto attributes = [](const char* path) {
    uint8_t a = 0;
    return dos::GetAttributes(path, &a);
  };
  {
    const dos::FolderLook look;
    ASSERT_EQ(attributes("D:\\OLD.TXT"), 0);
    EXPECT_EQ(attributes("D:\\NONE.TXT"), dos::kErrFileNotFound);
    EXPECT_EQ(attributes("D:\\NONE\\X.TXT"), dos::kErrPathNotFound);
    const struct {
      const char* name;
      std::function<uint16_t()> change;
      const char* path;
      uint16_t expected;
    } kOwn[] = {
        {"created",
         [] {
           dos::Handle h = 0;
           const uint16_t e = dos::Create("D:\\NEW.TXT", 0, &h);
           dos::Close(h);
           return e;
         },
         "D:\\NEW.TXT", 0},
        {"deleted", [] { return dos::Delete("D:\\OLD.TXT"); }, "D:\\OLD.TXT", dos::kErrFileNotFound},
        {"renamed", [] { return dos::Rename("D:\\NEW.TXT", "D:\\MOVED.TXT"); }, "D:\\MOVED.TXT", 0},
        {"folder made", [] { return dos::MakeDirectory("D:\\SUB"); }, "D:\\SUB", 0},
        {"folder removed", [] { return dos::RemoveDirectory("D:\\SUB"); }, "D:\\SUB", dos::kErrFileNotFound},
    };
    for (const auto& c : kOwn) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(c.change(), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      EXPECT_EQ(attributes("D:\\NONE.TXT"), dos::kErrFileNotFound);  // the folder checked again
      EXPECT_EQ(attributes(c.path), c.expected);
    }
    writeFile("other.txt", "o");  // another program's change, as the look began before it
    EXPECT_EQ(attributes("D:\\OTHER.TXT"), dos::kErrFileNotFound);
  }
  EXPECT_EQ(attributes("D:\\OTHER.TXT"), 0);
  EXPECT_EQ(mapped("D:\\MOVED.TXT"), at("MOVED.TXT"));
}

// A folder's mark holds until anything could make a name in it lead elsewhere: another
// program's change of the folder, this process's own change of a name anywhere, of a drive or of
// a current directory. A folder changed just now is not marked at all.
TEST_F(DosPath, AFolderMarkHoldsUntilTheFolderOrTheProcesssNamesChange) {
  writeFile("data/t.dbf", "t");
  const std::string folder = at("data");
  EXPECT_FALSE(dos::MarkFolder(folder.c_str()).marked);  // changed just now
  EXPECT_FALSE(dos::MarkFolder(at("none").c_str()).marked);
  const struct {
    const char* name;
    std::function<void()> change;
  } kCases[] = {
      {"another program adds a file", [&] { writeFile("data/t.mdx", "m"); }},
      {"another program removes one", [&] { std::filesystem::remove(at("data/t.mdx")); }},
      {"the folder is replaced",
       [&] {
         std::filesystem::rename(folder, at("old"));
         writeFile("data/t.dbf", "u");
       }},
      {"this process makes a folder elsewhere", [] { dos::MakeDirectory("D:\\ELSE"); }},
      {"this process changes a current directory", [] { dos::ChangeDirectory("D:\\ELSE"); }},
      {"this process changes the current drive", [] { dos::SetCurrentDrive('D' - 'A'); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // old enough to be marked
    const dos::FolderMark mark = dos::MarkFolder(folder.c_str());
    ASSERT_TRUE(mark.marked);
    EXPECT_TRUE(dos::FolderUnchanged(mark, folder.c_str()));
    writeFile("elsewhere.txt", "e");  // another program's change elsewhere
    EXPECT_TRUE(dos::FolderUnchanged(mark, folder.c_str()));
    c.change();
    EXPECT_FALSE(dos::FolderUnchanged(mark, folder.c_str()));
  }
}

TEST_F(DosPath, RelativePathsUseEachDrivesCurrentDirectory) {
  writeFile("Data/Sub/emp.dbf", "x");
  writeFile("Data/top.dbf", "x");
  ASSERT_EQ(dos::ChangeDirectory("D:\\data\\SUB"), 0);
  char directory[256];
  ASSERT_EQ(dos::GetCurrentDirectory(4, directory, sizeof directory), 0);
  EXPECT_STREQ(directory, "DATA\\SUB");  // as DOS shows it

  // The current drive is still C:; "D:" without a backslash is relative to D:'s directory.
  EXPECT_EQ(mapped("D:EMP.DBF"), at("Data/Sub/emp.dbf"));
  EXPECT_EQ(mapped("D:..\\TOP.DBF"), at("Data/top.dbf"));
  ASSERT_EQ(dos::SetCurrentDrive(3), 0);
  EXPECT_EQ(dos::GetCurrentDrive(), 3);
  EXPECT_EQ(mapped("EMP.DBF"), at("Data/Sub/emp.dbf"));
  EXPECT_EQ(mapped(".\\..\\TOP.DBF"), at("Data/top.dbf"));
  EXPECT_EQ(mapped("\\DATA\\TOP.DBF"), at("Data/top.dbf"));
  // ".." stops at the drive's root.
  EXPECT_EQ(mapped("..\\..\\..\\..\\X"), at("X"));
  ASSERT_EQ(dos::ChangeDirectory(".."), 0);
  ASSERT_EQ(dos::GetCurrentDirectory(0, directory, sizeof directory), 0);
  EXPECT_STREQ(directory, "DATA");
  EXPECT_EQ(dos::ChangeDirectory("NOSUCH"), dos::kErrPathNotFound);
  EXPECT_EQ(dos::ChangeDirectory("TOP.DBF"), dos::kErrPathNotFound);
}

TEST_F(DosPath, UnmapGivesTheDosFormUnderTheDeepestMappedRoot) {
  char dos[256];
  ASSERT_TRUE(dos::UnmapPath(at("Data/emp.dbf").c_str(), dos, sizeof dos));
  EXPECT_STREQ(dos, "D:\\Data\\emp.dbf");
  ASSERT_TRUE(dos::UnmapPath(root_.c_str(), dos, sizeof dos));
  EXPECT_STREQ(dos, "D:\\");
  ASSERT_TRUE(dos::UnmapPath("/etc/hosts", dos, sizeof dos));
  EXPECT_STREQ(dos, "C:\\etc\\hosts");
  EXPECT_FALSE(dos::UnmapPath(at("x").c_str(), dos, 4));  // does not fit
  EXPECT_EQ(mapped("/etc/hosts"), "/etc/hosts");          // Linux paths pass as they are
}

TEST_F(DosPath, BadPathsGiveTheirDosErrors) {
  writeFile("Data/emp.dbf", "x");
  struct Case {
    const char* name;
    const char* path;
    uint16_t error;
  };
  constexpr Case kCases[] = {
      {"missing file", "D:\\DATA\\NONE.DBF", dos::kErrFileNotFound},
      {"missing folder", "D:\\NONE\\EMP.DBF", dos::kErrPathNotFound},
      {"file used as folder", "D:\\DATA\\EMP.DBF\\X", dos::kErrPathNotFound},
      {"unmapped drive", "Q:\\EMP.DBF", dos::kErrPathNotFound},
      {"folder", "D:\\DATA", dos::kErrAccessDenied},
      {"wildcard", "D:\\DATA\\*.DBF", dos::kErrPathNotFound},
      {"empty", "", dos::kErrPathNotFound},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dos::Handle h = 0;
    EXPECT_EQ(dos::Open(c.path, dos::kOpenRead, &h), c.error);
  }
  dos::Handle h = 0;
  EXPECT_EQ(dos::Create("D:\\NONE\\NEW.DBF", 0, &h), dos::kErrPathNotFound);
  EXPECT_EQ(dos::CreateNew("D:\\DATA\\EMP.DBF", 0, &h), dos::kErrFileExists);
  EXPECT_EQ(dos::Delete("D:\\DATA\\NONE.DBF"), dos::kErrFileNotFound);
  EXPECT_EQ(dos::SetCurrentDrive(16), dos::kErrInvalidDrive);
  char directory[64];
  EXPECT_EQ(dos::GetCurrentDirectory(17, directory, sizeof directory), dos::kErrInvalidDrive);
  EXPECT_FALSE(dos::MapPath("Q:\\X", directory, sizeof directory));
}

TEST_F(DosPath, DirectoriesAreMadeAndRemovedAsDosDoes) {
  ASSERT_EQ(dos::MakeDirectory("D:\\NewDir"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(at("NewDir")));
  EXPECT_EQ(dos::MakeDirectory("D:\\NEWDIR"), dos::kErrAccessDenied);
  writeFile("NewDir/f", "x");
  EXPECT_EQ(dos::RemoveDirectory("D:\\NEWDIR"), dos::kErrAccessDenied);  // not empty
  std::filesystem::remove(at("NewDir/f"));
  EXPECT_EQ(dos::RemoveDirectory("D:\\newdir"), 0);
  EXPECT_EQ(dos::RemoveDirectory("D:\\newdir"), dos::kErrPathNotFound);
  EXPECT_EQ(dos::MakeDirectory("D:\\A\\B"), dos::kErrPathNotFound);
}

TEST_F(DosPath, DriveTypesFollowTheTable) {
  EXPECT_EQ(dos::GetDriveType(3), 3);   // D: fixed
  EXPECT_EQ(dos::GetDriveType(16), 0);  // Q: not mapped
  dos::SetDriveRoot('A', root_.c_str());
  EXPECT_EQ(dos::GetDriveType(0), 2);  // A: removable
  dos::SetDriveRoot('A', nullptr);
  EXPECT_EQ(dos::GetDriveType(0), 0);
  dos::SetDriveTypeForTesting(3, 4);
  EXPECT_EQ(dos::GetDriveType(3), 4);
  dos::SetDriveTypeForTesting(3, dos::kDriveTypeDefault);
  EXPECT_EQ(dos::GetDriveType(3), 3);
}

}  // namespace
