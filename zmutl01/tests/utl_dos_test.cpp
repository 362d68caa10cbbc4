// The DOS primitives on real files: create and share modes, positions, region locks between two
// handles, attributes and the current directory.
#include "zmutl01/foundation/utl_dos.h"

#include <gtest/gtest.h>

#include <string>

#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/tests/utl_test_folder.h"

namespace {

using UtlDos = UtlFolderTest;

TEST_F(UtlDos, CreateWriteSeekRead) {
  dos::Handle handle = 0;
  ASSERT_EQ(utlDosOpen("D:\\P.DAT", kUtlDosCreate, 0, &handle), 0);
  uint16_t done = 0;
  ASSERT_EQ(utlDosWrite(handle, "abcdef", 6, &done), 0);
  EXPECT_EQ(done, 6);
  // Origin 2 counts from the end, which gives the size 6. Origin 1 counts from the current
  // position, so 6 - 4 is 2.
  EXPECT_EQ(utlDosSeek(handle, 0, 2), 6);
  EXPECT_EQ(utlDosSeek(handle, -4, 1), 2);
  EXPECT_EQ(utlSeek(handle, 1, 0), 1);
  char buffer[8] = {};
  ASSERT_EQ(utlDosRead(handle, buffer, 8, &done), 0);
  // Eight bytes are asked for from position 1 but five remain; the count, not a terminator, tells
  // how many are valid.
  EXPECT_EQ(std::string(buffer, done), "bcdef");
  EXPECT_EQ(utlDosSeek(handle, 0, 7), -1);  // no such origin
  EXPECT_EQ(utlDosCommit(handle), 0);
  utlDosResetDisk();
  EXPECT_EQ(utlDosClose(handle), 0);
  EXPECT_EQ(utlDosClose(handle), dos::kErrInvalidHandle);
}

TEST_F(UtlDos, ShareModesAndRegionLocks) {
  makeFile("s.dat", "0123456789");
  dos::Handle first = 0;
  dos::Handle second = 0;
  ASSERT_EQ(utlDosOpen("D:\\S.DAT", kUtlDosReadWrite, kUtlShareDenyNone, &first), 0);
  ASSERT_EQ(utlDosOpen("D:\\S.DAT", kUtlDosRead, kUtlShareDenyNone, &second), 0);
  // A second argument of 0 locks and 1 unlocks. Offset 2 with length 3 covers bytes 2 to 4, so the
  // other handle's request for byte 4 overlaps the last of them.
  EXPECT_EQ(utlDosLock(first, 0, 2, 3), 0);
  EXPECT_EQ(utlDosLock(second, 0, 4, 1), dos::kErrLockViolation);
  EXPECT_EQ(utlDosLock(first, 1, 2, 3), 0);
  EXPECT_EQ(utlDosLock(second, 0, 4, 1), 0);
  EXPECT_EQ(utlDosLock(second, 1, 4, 1), 0);
  dos::Handle third = 0;
  EXPECT_NE(utlDosOpen("D:\\S.DAT", kUtlDosRead, kUtlShareExclusive, &third), 0);
  EXPECT_EQ(utlDosClose(first), 0);
  EXPECT_EQ(utlDosClose(second), 0);
  ASSERT_EQ(utlDosOpen("D:\\S.DAT", kUtlDosRead, kUtlShareExclusive, &third), 0);
  // Exclusion works both ways: an exclusive open fails while others hold the file, and while it
  // lasts it keeps out even readers that deny nothing.
  EXPECT_NE(utlDosOpen("D:\\S.DAT", kUtlDosRead, kUtlShareDenyNone, &first), 0);
  EXPECT_EQ(utlDosClose(third), 0);
}

TEST_F(UtlDos, AttributesAndDirectory) {
  makeFile("SUB/f.dat", "x");
  uint16_t attributes = 0xFFFF;
  EXPECT_EQ(utlDosGetAttributes("D:\\SUB", &attributes), 0);
  EXPECT_NE(attributes & dos::kAttrDirectory, 0);
  EXPECT_EQ(utlDosGetAttributes("D:\\SUB\\F.DAT", &attributes), 0);
  // The variable still held the directory bit from the call before, so its absence shows that new
  // attributes were stored.
  EXPECT_EQ(attributes & dos::kAttrDirectory, 0);
  EXPECT_EQ(utlDosGetAttributes("D:\\SUB\\NONE.DAT", &attributes), -1);
  ASSERT_EQ(dos::ChangeDirectory("D:\\SUB"), 0);
  char buffer[kUtlPathSize];
  // Drives count from 1 here, so 4 is D:. The directory comes back without the drive and the
  // leading backslash.
  EXPECT_EQ(utlDosGetDirectory(4, buffer), 0);
  EXPECT_STREQ(buffer, "SUB");
  EXPECT_NE(utlDosGetDirectory(17, buffer), 0);  // Q: is not mapped
}

}  // namespace
