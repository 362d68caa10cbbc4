// Opening, creating, reading, writing and deleting files through the utility library, on real
// files in a fresh folder mapped as drive D:.
#include "zmutl01/foundation/utl_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/task.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/tests/utl_test_folder.h"

namespace {

using UtlFile = UtlFolderTest;

// The results expected when the same name is first opened for creating and then for reading and
// writing; 0 is success.
struct NameCase {
  const char* name;
  uint16_t whenCreating;
  uint16_t whenOpening;
};

// The 8.3 limits hold for each part of the path, so a folder of ten letters is refused like a base
// name of nine, while the eight of EIGHTCHR pass. Device names are matched without regard to case
// or extension and have one message for both ways of opening. Other refusals name the operation
// that failed. NODIR is a well-formed name that fails because its folder does not exist.
constexpr NameCase kNameCases[] = {
    {"D:\\CON", kUtlMsgReservedName, kUtlMsgReservedName},
    {"D:\\con.txt", kUtlMsgReservedName, kUtlMsgReservedName},
    {"D:\\DATA\\LPT1.DBF", kUtlMsgReservedName, kUtlMsgReservedName},
    {"D:\\DATA\\COM4", kUtlMsgReservedName, kUtlMsgReservedName},
    {"D:\\CON\\X.DBF", 0, 0},  // a device name as a folder is no base name
    {"D:\\CONSOLE.DBF", 0, 0},
    {"D:\\LONGNAME1.DBF", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
    {"D:\\LONGFOLDER\\X.DBF", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
    {"D:\\X.DBFX", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
    {"D:\\A.BCDE\\X", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
    {"D:\\A B.DBF", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
    {"D:\\AB.DBF\t", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
    {"", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
    {"D:\\A.B\\C.D", 0, 0},
    {"D:\\EIGHTCHR.DBF", 0, 0},
    {"D:\\DATA\\EMP.DBF", 0, 0},
    {"D:\\NODIR\\EMP.DBF", kUtlMsgCannotCreateFile, kUtlMsgCannotOpenFile},
};

TEST_F(UtlFile, NamesAreCheckedAgainstDosRules) {
  // These folders let the valid names succeed. Without "con", for example, the row with a device
  // name as a folder would fail for a missing path and say nothing about the name check.
  makeDir("a.b");
  makeDir("data");
  makeDir("con");
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    char name[kUtlPathSize];
    // The name goes into a writable buffer of full path size because utlOpenFile can write to it,
    // as it does for temporary names.
    std::strcpy(name, c.name);
    dos::Handle handle = 0;
    // Creating comes first and leaves the file in place, so the second open of a valid name finds
    // something to open.
    ASSERT_EQ(utlOpenFile(name, kUtlOpenCreate, &handle), c.whenCreating);
    // The handle is closed only after a successful open, and before the name is opened again.
    if (c.whenCreating == 0) {
      EXPECT_EQ(utlCloseFile(handle), 0);
    }
    EXPECT_EQ(utlOpenFile(name, kUtlOpenReadWrite, &handle), c.whenOpening);
    if (c.whenOpening == 0) {
      EXPECT_EQ(utlCloseFile(handle), 0);
    }
  }
}

TEST_F(UtlFile, NameLongerThanADosPathIsRefused) {
  makeDir("a");
  std::string name = "D:\\A\\";
  while (name.size() < 76) name += "B\\";
  name += "X.D";  // 79 characters in all
  char buffer[128];
  std::strcpy(buffer, (name + "B").c_str());
  dos::Handle handle = 0;
  EXPECT_EQ(utlOpenFile(buffer, kUtlOpenCreate, &handle), kUtlMsgCannotCreateFile);
  EXPECT_EQ(utlOpenFile(buffer, 0, &handle), kUtlMsgCannotOpenFile);
}

TEST_F(UtlFile, WritesAndReadsAtOffsets) {
  char name[kUtlPathSize] = "D:\\RW.DAT";
  dos::Handle handle = 0;
  ASSERT_EQ(utlOpenFile(name, kUtlOpenCreate, &handle), 0);
  ASSERT_EQ(utlWriteAt(handle, 0, "HELLO", 5), 0);
  // An offset of -1 means no seek: the position is 5 after HELLO, so WORLD follows it directly.
  ASSERT_EQ(utlWriteAt(handle, -1, "WORLD", 5), 0);  // at the current position
  // Writing at 2 replaces the two Ls in place, which turns HELLO into HEXYO and leaves the length
  // at 10.
  ASSERT_EQ(utlWriteAt(handle, 2, "XY", 2), 0);
  char buffer[32] = {};
  uint16_t done = 0;
  ASSERT_EQ(utlReadAt(handle, 0, buffer, 32, &done), 0);  // a short read is no error
  EXPECT_EQ(done, 10);
  EXPECT_EQ(std::string(buffer, done), "HEXYOWORLD");
  ASSERT_EQ(utlReadAt(handle, 3, buffer, 2, &done), 0);
  // The read at 3 took YO and left the position at 5, so this one continues with WO.
  ASSERT_EQ(utlReadAt(handle, -1, buffer + 2, 2, &done), 0);
  EXPECT_EQ(std::string(buffer, 4), "YOWO");
  EXPECT_EQ(utlCloseFile(handle), 0);
  // Handle 0 counts as nothing to close and succeeds, whereas a real handle that is closed twice
  // gives an error.
  EXPECT_EQ(utlCloseFile(0), 0);
}

TEST_F(UtlFile, ReadOnlyOpenRefusesWritesAndExclusiveOpenRefusesOthers) {
  makeFile("r.dat", "abc");
  char name[kUtlPathSize] = "d:\\r.dat";
  dos::Handle reader = 0;
  ASSERT_EQ(utlOpenFile(name, 0, &reader), 0);
  // Opening with flags 0 gives read access only; the refusal comes at the write and not at the
  // open.
  EXPECT_EQ(utlWriteAt(reader, 0, "x", 1), kUtlMsgAccessDenied);
  EXPECT_EQ(utlCloseFile(reader), 0);

  dos::Handle exclusive = 0;
  ASSERT_EQ(utlOpenFile(name, kUtlOpenReadWrite | kUtlOpenExclusive, &exclusive), 0);
  dos::Handle other = 0;
  // Even a plain read open is refused while the exclusive handle exists; the same call succeeds
  // once it is closed.
  EXPECT_EQ(utlOpenFile(name, 0, &other), kUtlMsgCannotOpenFile);
  EXPECT_EQ(utlCloseFile(exclusive), 0);
  EXPECT_EQ(utlOpenFile(name, 0, &other), 0);
  EXPECT_EQ(utlCloseFile(other), 0);
}

TEST_F(UtlFile, WriteErrorsBecomeMessages) {
  char name[kUtlPathSize] = "D:\\FULL.DAT";
  dos::Handle handle = 0;
  ASSERT_EQ(utlOpenFile(name, kUtlOpenCreate, &handle), 0);
  // The failure is planted in the DOS layer, so the test sees how the library translates the error
  // without needing a full disk.
  dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrDiskFull);
  EXPECT_EQ(utlWriteAt(handle, 0, "abc", 3), kUtlMsgDiskFull);
  dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrAccessDenied);
  EXPECT_EQ(utlWriteAt(handle, 0, "abc", 3), kUtlMsgAccessDenied);
  dos::ClearFailuresForTesting();
  dos::SetFailureForTesting(dos::FailPoint::kRead, dos::kErrLockViolation);
  char buffer[4];
  // The count starts at 7 so that the 0 found below proves that a failed read resets it.
  uint16_t done = 7;
  EXPECT_EQ(utlReadAt(handle, 0, buffer, 3, &done), kUtlMsgRegionLocked);
  EXPECT_EQ(done, 0);
  // The planted failures are shared state and have to be cleared before other files are used.
  dos::ClearFailuresForTesting();
  EXPECT_EQ(utlCloseFile(handle), 0);
  EXPECT_EQ(utlCloseFile(handle), kUtlMsgInvalidHandle);
}

TEST_F(UtlFile, DeleteCountsAMissingFileAsDone) {
  makeFile("gone.dat", "x");
  makeDir("sub");
  EXPECT_EQ(utlDeleteFile("d:\\gone.dat"), 0);
  EXPECT_FALSE(std::filesystem::exists(onD("gone.dat")));
  // The file went with the call before, and deleting it again still succeeds. Only absence is
  // forgiven: the folder below gives an error.
  EXPECT_EQ(utlDeleteFile("D:\\GONE.DAT"), 0);
  EXPECT_EQ(utlDeleteFile("D:\\SUB"), kUtlMsgCannotDeleteFile);
}

TEST_F(UtlFile, PathSearchTriesEachEntryInOrder) {
  makeFile("p2/tool.ini", "second");
  makeFile("p3/tool.ini", "third");
  makeDir("here");
  ASSERT_EQ(dos::ChangeDirectory("D:\\HERE"), 0);
  // Drives count from 0 here, so 3 is D:, unlike the numbering of utlDosGetDirectory. The current
  // folder is empty, so the file can only come from PATH.
  ASSERT_EQ(dos::SetCurrentDrive(3), 0);
  // P1 does not exist and is passed over, and P2 comes before P3, so "second" is the text to
  // expect. The last entry already ends in a backslash.
  env_.set("PATH", "D:\\P1;D:\\P2;D:\\P3\\");
  char name[kUtlPathSize] = "TOOL.INI";
  dos::Handle handle = 0;
  ASSERT_EQ(utlOpenFile(name, kUtlOpenSearchPath, &handle), 0);
  char buffer[16] = {};
  uint16_t done = 0;
  EXPECT_EQ(utlReadAt(handle, 0, buffer, 15, &done), 0);
  EXPECT_EQ(std::string(buffer, done), "second");
  EXPECT_EQ(utlCloseFile(handle), 0);

  char missing[kUtlPathSize] = "NONE.INI";
  EXPECT_EQ(utlOpenFile(missing, kUtlOpenSearchPath, &handle), kUtlMsgCannotOpenFile);
  // The buffer still holds the bare name after the successful search; had the full path been
  // written back, this open would succeed.
  EXPECT_EQ(utlOpenFile(name, 0, &handle), kUtlMsgCannotOpenFile);  // no search without the flag

  env_.set("PATH", "D:\\P3");  // an entry without a trailing backslash gets one
  ASSERT_EQ(utlOpenFile(name, kUtlOpenSearchPath, &handle), 0);
  EXPECT_EQ(utlReadAt(handle, 0, buffer, 15, &done), 0);
  EXPECT_EQ(std::string(buffer, done), "third");
  EXPECT_EQ(utlCloseFile(handle), 0);
}

TEST_F(UtlFile, TemporaryNameIsMadeAbsoluteAndOpened) {
  // The name made here lies in a real folder of the host and has to pass the 8.3 check, which a
  // folder without short names could not do.
  if (!folderHasShortNames()) GTEST_SKIP() << "the temporary folder has no 8.3 name";
  std::filesystem::create_directories(folder_ / "t");
  env_.set("TMPDIR", (folder_ / "t").string());
  // With kUtlOpenTempName the text passed in is not used; the buffer receives the generated name.
  char name[kUtlPathSize] = "ignored";
  dos::Handle handle = 0;
  const uint16_t result = utlOpenFile(name, kUtlOpenTempName | kUtlOpenReadWrite, &handle);
  ASSERT_EQ(result, 0) << name;
  EXPECT_EQ(name[1], ':');
  EXPECT_EQ(name[2], '\\');
  EXPECT_NE(std::strstr(name, "ZB"), nullptr) << name;
  EXPECT_EQ(utlWriteAt(handle, 0, "x", 1), 0);
  EXPECT_EQ(utlCloseFile(handle), 0);
  // Closing does not remove a temporary file: it is still there under the name returned, and
  // deleting it is left to the caller.
  EXPECT_EQ(utlPathKind(name), kUtlPathFile);
  EXPECT_EQ(utlDeleteFile(name), 0);
}

TEST_F(UtlFile, TemporaryNameMovesToAnotherFixedDrive) {
  if (!folderHasShortNames()) GTEST_SKIP() << "the temporary folder has no 8.3 name";
  std::filesystem::create_directories(folder_ / "t");
  env_.set("TMPDIR", (folder_ / "t").string());
  char name[kUtlPathSize] = "";
  dos::Handle handle = 0;
  const uint16_t result =
      utlOpenFile(name, kUtlOpenTempName | kUtlOpenTempOtherDrive | kUtlOpenReadWrite, &handle);
  ASSERT_EQ(result, 0) << name;
  // The first name is made under TMPDIR on C:, and the flag for another drive then moves it to D:,
  // the other fixed drive here.
  EXPECT_EQ(std::string(name, 3), "D:\\") << name;  // C: holds the first name, D: is fixed
  EXPECT_EQ(utlCloseFile(handle), 0);
  // An empty folder shows that no file is left behind under the first name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "t"),
                          std::filesystem::directory_iterator()),
            0);  // the first name was given back
  EXPECT_EQ(utlDeleteFile(name), 0);
}

TEST(UtlFileMessages, DosErrorsMapToMessagesWithTexts) {
  struct Row {
    uint16_t dosError;
    uint16_t message;
    const char* text;
  };
  // Codes without a message of their own, here 32 and 0xFFFF, fall back to 30041. The texts are
  // compared exactly, so the blank at the end of some of them counts.
  constexpr Row kRows[] = {
      {1, 1511, "You must run SHARE when locking is enabled or you must set Locking=NONE in your "
                "zbx.ini file. "},
      {2, 1509, "File not found."},
      {3, 1510, "Path not found."},
      {4, 30045, "The maximum number of files are already open"},
      {5, 1508, "Access to file denied."},
      {6, 1507, "Invalid file handle."},
      {8, 1503, "Not enough memory for this command"},
      {33, 1512, "Whole or part of the region has already been locked. "},
      {36, 1514, "Lock failed!  SHARE buffers have been exceeded."},
      {32, 30041, "Error on input or output to a file"},
      {0xFFFF, 30041, "Error on input or output to a file"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.dosError);
    EXPECT_EQ(utlDosErrorToMessage(r.dosError), r.message);
    char text[kUtlStringBufferSize];
    // The length returned leaves out the terminator, so it equals strlen of the text.
    EXPECT_EQ(utlLoadString(text, r.message), std::strlen(r.text));
    EXPECT_STREQ(text, r.text);
  }
  char text[kUtlStringBufferSize];
  utlLoadString(text, kUtlMsgDiskFull);
  EXPECT_STREQ(text, "Insufficent disk space");
  utlLoadString(text, kUtlMsgReservedName);
  EXPECT_STREQ(text, "Reserved file name cannot be opened: ");
}

}  // namespace
