// DOS file handles: read, write, seek, truncation by a write of 0 bytes, duplicates, access,
// attributes, rename and replacement, and the failure and fault seams.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/tests/dos_test_folder.h"

namespace {

using DosFile = DosFolderTest;

TEST_F(DosFile, WritesReadsAndSeeksAsDosDoes) {
  dos::Handle h = 0;
  ASSERT_EQ(dos::Create("D:\\T.DAT", dos::kAttrNormal, &h), 0);
  EXPECT_GE(h, 5);
  uint32_t done = 0;
  ASSERT_EQ(dos::Write(h, "abcdefghij", 10, &done), 0);
  EXPECT_EQ(done, 10u);
  uint32_t position = 99;
  ASSERT_EQ(dos::Seek(h, -4, dos::kSeekEnd, &position), 0);
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  ASSERT_EQ(dos::Read(h, buffer, sizeof buffer, &done), 0);
  EXPECT_EQ(done, 4u);  // a short read at the end is no error
  EXPECT_EQ(std::string(buffer, done), "ghij");
  ASSERT_EQ(dos::Seek(h, 3, dos::kSeekSet, &position), 0);
  ASSERT_EQ(dos::Seek(h, 2, dos::kSeekCur, &position), 0);
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(dos::Seek(h, -6, dos::kSeekCur, &position), dos::kErrInvalidFunction);

  // A write of 0 bytes cuts the file at the position, and lengthens it as well.
  ASSERT_EQ(dos::Write(h, nullptr, 0, &done), 0);
  uint32_t size = 0;
  ASSERT_EQ(dos::FileSize(h, &size), 0);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(dos::Seek(h, 8, dos::kSeekSet, &position), 0);
  ASSERT_EQ(dos::Write(h, nullptr, 0, &done), 0);
  ASSERT_EQ(dos::FileSize(h, &size), 0);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(dos::Commit(h), 0);
  EXPECT_EQ(dos::Close(h), 0);
  EXPECT_EQ(readFile("T.DAT"), std::string("abcde\0\0\0", 8));
  EXPECT_EQ(dos::Close(h), dos::kErrInvalidHandle);
  EXPECT_EQ(dos::Read(h, buffer, 1, &done), dos::kErrInvalidHandle);

  // Create empties an existing file.
  ASSERT_EQ(dos::Create("D:\\t.dat", dos::kAttrNormal, &h), 0);
  ASSERT_EQ(dos::FileSize(h, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(dos::Close(h), 0);
}

TEST_F(DosFile, DuplicateSharesThePositionAndOutlivesTheOriginal) {
  writeFile("d.dat", "0123456789");
  dos::Handle h = 0, copy = 0;
  ASSERT_EQ(dos::Open("D:\\D.DAT", dos::kOpenReadWrite, &h), 0);
  ASSERT_EQ(dos::Duplicate(h, &copy), 0);
  EXPECT_NE(copy, h);
  uint32_t position = 0, done = 0;
  ASSERT_EQ(dos::Seek(h, 7, dos::kSeekSet, &position), 0);
  char c = 0;
  ASSERT_EQ(dos::Read(copy, &c, 1, &done), 0);
  EXPECT_EQ(c, '7');
  // The read through the copy moved the original too: a seek back to 7 must really go there.
  ASSERT_EQ(dos::Seek(h, 7, dos::kSeekSet, &position), 0);
  ASSERT_EQ(dos::Read(h, &c, 1, &done), 0);
  EXPECT_EQ(c, '7');
  EXPECT_EQ(dos::Close(h), 0);
  ASSERT_EQ(dos::Read(copy, &c, 1, &done), 0);
  EXPECT_EQ(c, '8');
  EXPECT_EQ(dos::Close(copy), 0);
}

size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A discarded file's handle and descriptor are free when the call returns, with no thread left to
// finish the release (a thread still releasing a large file holds up the process's exit). A
// duplicate keeps the file open and usable.
TEST_F(DosFile, CloseDiscardedReleasesTheFileAtOnceWithoutAThread) {
  const size_t before = openDescriptors();
  const auto threads = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  const size_t threadsBefore = threads();
  dos::Handle h = 0, copy = 0;
  ASSERT_EQ(dos::Create("D:\\W.DAT", dos::kAttrNormal, &h), 0);
  const std::string block(2 << 20, 'w');  // a large file
  uint32_t done = 0;
  ASSERT_EQ(dos::Write(h, block.data(), static_cast<uint32_t>(block.size()), &done), 0);
  ASSERT_EQ(dos::Delete("D:\\W.DAT"), 0);
  ASSERT_EQ(dos::Duplicate(h, &copy), 0);
  EXPECT_EQ(dos::CloseDiscarded(h), 0);
  EXPECT_EQ(dos::Close(h), dos::kErrInvalidHandle);
  uint32_t position = 0;
  char c = 0;
  ASSERT_EQ(dos::Seek(copy, 5, dos::kSeekSet, &position), 0);
  ASSERT_EQ(dos::Read(copy, &c, 1, &done), 0);
  EXPECT_EQ(c, 'w');
  EXPECT_EQ(dos::CloseDiscarded(copy), 0);
  EXPECT_EQ(threads(), threadsBefore);
  EXPECT_EQ(dos::CloseDiscarded(copy), dos::kErrInvalidHandle);
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(DosFile, AccessAskedForIsEnforced) {
  writeFile("a.dat", "abc");
  dos::Handle reader = 0, writer = 0;
  uint32_t done = 0;
  char c;
  ASSERT_EQ(dos::Open("D:\\A.DAT", dos::kOpenRead, &reader), 0);
  EXPECT_EQ(dos::Write(reader, "x", 1, &done), dos::kErrAccessDenied);
  ASSERT_EQ(dos::Open("D:\\A.DAT", dos::kOpenWrite, &writer), 0);
  EXPECT_EQ(dos::Read(writer, &c, 1, &done), dos::kErrAccessDenied);
  EXPECT_EQ(dos::Open("D:\\A.DAT", 0x03, &writer), dos::kErrInvalidFunction);
  dos::Close(reader);
  dos::Close(writer);
}

TEST_F(DosFile, ReadOnlyAttributeIsTheAbsenceOfWritePermission) {
  writeFile("r.dat", "abc");
  uint8_t attributes = 0;
  ASSERT_EQ(dos::GetAttributes("D:\\R.DAT", &attributes), 0);
  EXPECT_EQ(attributes, dos::kAttrArchive);
  ASSERT_EQ(dos::SetAttributes("D:\\R.DAT", dos::kAttrReadOnly | dos::kAttrArchive), 0);
  ASSERT_EQ(dos::GetAttributes("D:\\R.DAT", &attributes), 0);
  EXPECT_EQ(attributes, dos::kAttrReadOnly | dos::kAttrArchive);

  dos::Handle h = 0;
  EXPECT_EQ(dos::Open("D:\\R.DAT", dos::kOpenReadWrite, &h), dos::kErrAccessDenied);
  EXPECT_EQ(dos::Open("D:\\R.DAT", dos::kOpenWrite, &h), dos::kErrAccessDenied);
  EXPECT_EQ(dos::Create("D:\\R.DAT", dos::kAttrNormal, &h), dos::kErrAccessDenied);
  EXPECT_EQ(readFile("r.dat"), "abc");
  ASSERT_EQ(dos::Open("D:\\R.DAT", dos::kOpenRead, &h), 0);
  EXPECT_EQ(dos::LockRegion(h, 0, 1), 0);  // a read-only file still locks
  dos::Close(h);
  EXPECT_EQ(dos::Delete("D:\\R.DAT"), dos::kErrAccessDenied);
  ASSERT_EQ(dos::SetAttributes("D:\\R.DAT", dos::kAttrNormal), 0);
  ASSERT_EQ(dos::GetAttributes("D:\\R.DAT", &attributes), 0);
  EXPECT_EQ(attributes, dos::kAttrArchive);
  EXPECT_EQ(dos::Delete("D:\\r.dat"), 0);

  // A file created read-only is still written through the handle that created it.
  ASSERT_EQ(dos::Create("D:\\NEW.DAT", dos::kAttrReadOnly, &h), 0);
  uint32_t done = 0;
  EXPECT_EQ(dos::Write(h, "x", 1, &done), 0);
  EXPECT_EQ(done, 1u);
  dos::Close(h);
  ASSERT_EQ(dos::GetAttributes("D:\\NEW.DAT", &attributes), 0);
  EXPECT_EQ(attributes, dos::kAttrReadOnly | dos::kAttrArchive);

  std::filesystem::create_directory(at("Sub"));
  ASSERT_EQ(dos::GetAttributes("D:\\SUB", &attributes), 0);
  EXPECT_EQ(attributes, dos::kAttrDirectory);
  EXPECT_EQ(dos::Delete("D:\\SUB"), dos::kErrAccessDenied);
  EXPECT_EQ(dos::GetAttributes("D:\\NONE", &attributes), dos::kErrFileNotFound);
}

TEST_F(DosFile, RenameNeverReplacesAnExistingName) {
  writeFile("a.dat", "a");
  writeFile("b.dat", "b");
  EXPECT_EQ(dos::Rename("D:\\A.DAT", "D:\\B.DAT"), dos::kErrAccessDenied);
  EXPECT_EQ(readFile("b.dat"), "b");
  EXPECT_EQ(dos::Rename("D:\\A.DAT", "D:\\C.DAT"), 0);
  EXPECT_EQ(readFile("C.DAT"), "a");
  EXPECT_EQ(dos::Rename("D:\\A.DAT", "D:\\E.DAT"), dos::kErrFileNotFound);
  EXPECT_EQ(dos::Rename("D:\\C.DAT", "D:\\NONE\\E.DAT"), dos::kErrPathNotFound);
  EXPECT_EQ(dos::Rename("D:\\C.DAT", "C:\\E.DAT"), dos::kErrNotSameDevice);
}

TEST_F(DosFile, FailureSeamFailsTheNamedCallsAfterTheGivenCount) {
  dos::Handle h = 0;
  ASSERT_EQ(dos::Create("D:\\F.DAT", dos::kAttrNormal, &h), 0);
  uint32_t done = 0;
  dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrGeneralFailure, 1);
  EXPECT_EQ(dos::Write(h, "ab", 2, &done), 0);
  EXPECT_EQ(dos::Write(h, "cd", 2, &done), dos::kErrGeneralFailure);
  EXPECT_EQ(done, 0u);
  dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrDiskFull);
  EXPECT_EQ(dos::Write(h, "cd", 2, &done), 0);  // a full disk is a short write, as in DOS
  EXPECT_EQ(done, 0u);
  dos::SetFailureForTesting(dos::FailPoint::kCommit, dos::kErrWriteProtect);
  EXPECT_EQ(dos::Commit(h), dos::kErrWriteProtect);
  dos::SetFailureForTesting(dos::FailPoint::kLock, dos::kErrSharingBufferExceeded);
  EXPECT_EQ(dos::LockRegion(h, 0, 1), dos::kErrSharingBufferExceeded);
  dos::ClearFailuresForTesting();
  EXPECT_EQ(dos::Write(h, "cd", 2, &done), 0);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(dos::Commit(h), 0);
  dos::Close(h);
  EXPECT_EQ(readFile("F.DAT"), "abcd");
}

// A replacement puts the new file under the old name in one step; the old one may keep a second
// name. A handle open on the old file still reads it, and no longer names the file at the path.
TEST_F(DosFile, ReplaceFilePutsTheNewFileInPlaceKeepingTheOldAside) {
  writeFile("OLD.DAT", "old");
  writeFile("NEW.DAT", "new");
  dos::Handle h = 0;
  ASSERT_EQ(dos::Open("D:\\OLD.DAT", dos::kOpenRead, &h), 0);
  EXPECT_TRUE(dos::SameFile(h, "D:\\OLD.DAT"));
  ASSERT_EQ(dos::ReplaceFile("D:\\NEW.DAT", "D:\\OLD.DAT", "D:\\OLD.DA~"), 0);
  EXPECT_FALSE(dos::SameFile(h, "D:\\OLD.DAT"));
  EXPECT_TRUE(dos::SameFile(h, "D:\\OLD.DA~"));
  dos::Close(h);
  EXPECT_EQ(readFile("OLD.DAT"), "new");
  EXPECT_EQ(readFile("OLD.DA~"), "old");
  EXPECT_EQ(dos::Rename("D:\\NEW.DAT", "D:\\X.DAT"), dos::kErrFileNotFound);
  // The second name must be free; a missing target is simply taken.
  writeFile("NEW.DAT", "newer");
  EXPECT_EQ(dos::ReplaceFile("D:\\NEW.DAT", "D:\\OLD.DAT", "D:\\OLD.DA~"), dos::kErrAccessDenied);
  EXPECT_EQ(readFile("OLD.DAT"), "new");
  ASSERT_EQ(dos::ReplaceFile("D:\\NEW.DAT", "D:\\FRESH.DAT", "D:\\FRESH.DA~"), 0);
  EXPECT_EQ(readFile("FRESH.DAT"), "newer");
}

// The crash and full-disk seam counts every call that changes a disk; a full disk refuses only
// the writes that would grow a file.
TEST_F(DosFile, FaultSeamCountsChangingCallsAndFillsTheDisk) {
  dos::Handle h = 0;
  ASSERT_EQ(dos::Create("D:\\G.DAT", dos::kAttrNormal, &h), 0);
  dos::ResetChangingCallsForTesting();
  uint32_t done = 0, position = 0;
  ASSERT_EQ(dos::Write(h, "abcd", 4, &done), 0);
  ASSERT_EQ(dos::Commit(h), 0);
  EXPECT_EQ(dos::ChangingCallsForTesting(), 2);
  dos::SetFaultForTesting(dos::Fault::kDiskFull, 3);
  ASSERT_EQ(dos::Seek(h, 1, dos::kSeekSet, &position), 0);
  EXPECT_EQ(dos::Write(h, "XY", 2, &done), 0);
  EXPECT_EQ(done, 2u);  // inside the file: still written
  EXPECT_EQ(dos::Write(h, "ZZZ", 3, &done), 0);
  EXPECT_EQ(done, 0u);  // past its end: the disk is full
  ASSERT_EQ(dos::Seek(h, 2, dos::kSeekSet, &position), 0);
  EXPECT_EQ(dos::Write(h, nullptr, 0, &done), 0);  // a truncation frees space
  dos::SetFaultForTesting(dos::Fault::kNone, 0);
  EXPECT_EQ(dos::ChangingCallsForTesting(), 5);
  dos::Close(h);
  EXPECT_EQ(readFile("G.DAT"), "aX");
}

TEST(DosErrors, ErrnoValuesMapToDosCodes) {
  EXPECT_EQ(dos::ErrorFromErrno(ENOENT), dos::kErrFileNotFound);
  EXPECT_EQ(dos::ErrorFromErrno(EACCES), dos::kErrAccessDenied);
  EXPECT_EQ(dos::ErrorFromErrno(EMFILE), dos::kErrTooManyOpenFiles);
  EXPECT_EQ(dos::ErrorFromErrno(ENOSPC), dos::kErrDiskFull);
  EXPECT_EQ(dos::ErrorFromErrno(EEXIST), dos::kErrFileExists);
  EXPECT_EQ(dos::ErrorFromErrno(EBADF), dos::kErrInvalidHandle);
  EXPECT_EQ(dos::ErrorFromErrno(12345), dos::kErrGeneralFailure);
}

}  // namespace
