// Reading metafile files: placeable ones into a block of their records with their bounding box,
// plain ones checked; sizes and record lengths that do not fit the file are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/pic_meta_read.h"
#include "zmutl01/tests/pic_test_support.h"

namespace {

// A metafile of a window extent, a rectangle and the end record, placeable or not.
std::vector<uint8_t> metafile(bool placeable) {
  const pictest::Box box;
  return pictest::metafileBytes({{0x020C, {100, 200}}, {0x041B, {90, 190, 10, 10}}}, placeable ? &box : nullptr);
}

class PicMetaRead : public pictest::PicFolderTest {
 protected:
  uint16_t readPlaceable(const std::vector<uint8_t>& bytes, PicPlaceableRead* out) {
    pictest::OpenFile file(write("m.wmf", bytes));
    return picReadPlaceableMetafile(file.handle(), out);
  }
  uint16_t checkPlain(const std::vector<uint8_t>& bytes) {
    pictest::OpenFile file(write("p.wmf", bytes));
    return picCheckPlainMetafile(file.handle());
  }
};

TEST_F(PicMetaRead, PlaceableRecordsComeInABlockWithTheBox) {
  const std::vector<uint8_t> bytes = metafile(true);
  const size_t blocks = win::GlobalBlockCountForTesting();
  PicPlaceableRead read;
  ASSERT_EQ(readPlaceable(bytes, &read), 0);
  EXPECT_EQ(read.box.left, -100);
  EXPECT_EQ(read.box.bottom, 50);
  ASSERT_EQ(win::GlobalSize(read.block), bytes.size() - 22);
  const auto* records = static_cast<const uint8_t*>(win::GlobalLock(read.block));
  EXPECT_EQ(std::memcmp(records, bytes.data() + 22, bytes.size() - 22), 0);
  win::GlobalUnlock(read.block);
  win::GlobalFree(read.block);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
}

// Each damage is refused with its id, and no block is left behind.
TEST_F(PicMetaRead, DamagedMetafilesAreRefused) {
  struct Case {
    const char* name;
    size_t at;  // in the placeable file; the plain file's offsets are 22 less
    uint32_t value;
    int width;  // bytes written; 0 cuts the file at `at`
    uint16_t placeable;
    uint16_t plain;
  };
  constexpr Case kCases[] = {
      {"size in words past the end", 28, 0x7FFFFFFF, 4, kPicMsgUnreadable, kPicMsgNotPicture},
      {"size in words below the header", 28, 4, 4, kPicMsgUnreadable, kPicMsgNotPicture},
      {"size in words 0", 28, 0, 4, kPicMsgUnreadable, kPicMsgNotPicture},
      {"unknown type", 22, 3, 2, kPicMsgNotPicture, kPicMsgNotPicture},
      {"header words 0", 24, 0, 2, kPicMsgBadRecords, kPicMsgNotPicture},
      {"header words past the end", 24, 0xFFFF, 2, kPicMsgBadRecords, kPicMsgNotPicture},
      {"record of 0 words", 40, 0, 4, kPicMsgBadRecords, kPicMsgNotPicture},
      {"record of 2 words", 40, 2, 4, kPicMsgBadRecords, kPicMsgNotPicture},
      {"record past the end", 40, 0xFFFFFFF0, 4, kPicMsgBadRecords, kPicMsgNotPicture},
      {"no end record", 68, 0x20C, 2, kPicMsgBadRecords, kPicMsgNotPicture},
      {"cut inside the records", 50, 0, 0, kPicMsgUnreadable, kPicMsgNotPicture},
      {"cut inside the header", 30, 0, 0, kPicMsgUnreadable, kPicMsgNotPicture},
  };
  const size_t blocks = win::GlobalBlockCountForTesting();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool placeable : {true, false}) {
      std::vector<uint8_t> bytes = metafile(placeable);
      const size_t at = placeable ? c.at : c.at - 22;
      if (c.width == 4) picPutLe32(bytes, at, c.value);
      if (c.width == 2) picPutLe16(bytes, at, static_cast<uint16_t>(c.value));
      if (c.width == 0) bytes.resize(at);
      PicPlaceableRead read;
      if (placeable) {
        EXPECT_EQ(readPlaceable(bytes, &read), c.placeable);
        EXPECT_EQ(read.block, 0);
      } else {
        EXPECT_EQ(checkPlain(bytes), c.plain);
      }
    }
  }
  EXPECT_EQ(checkPlain(metafile(false)), 0);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
}

// Every metafile of the drawing programs reads; the enhanced (32-bit) one is not a metafile here,
// and one whose size in words counts 22 bytes more than the file holds is too short.
TEST(PicMetaReadFixtures, DrawingProgramsMetafilesRead) {
  if (!pictest::haveFixtures()) GTEST_SKIP() << "no shared picture fixtures beside the project";
  std::vector<std::filesystem::path> files{pictest::fixtures() / "wmf-rogue/test11.wmf"};
  for (const auto& entry : std::filesystem::directory_iterator(pictest::fixtures() / "wmf")) {
    files.push_back(entry.path());
  }
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    pictest::OpenFile file(path);
    const std::vector<uint8_t> bytes = pictest::readFile(path);
    if (picLe32(bytes, 0) == kPicPlaceableKey) {
      PicPlaceableRead read;
      ASSERT_EQ(picReadPlaceableMetafile(file.handle(), &read), 0);
      win::GlobalFree(read.block);
    } else {
      EXPECT_EQ(picCheckPlainMetafile(file.handle()), 0);
    }
  }
  pictest::OpenFile emf(pictest::fixtures() / "other/drawing.emf");
  EXPECT_EQ(picCheckPlainMetafile(emf.handle()), kPicMsgNotPicture);
  pictest::OpenFile overstated(pictest::fixtures() / "other/drawing.wmf");
  PicPlaceableRead read;
  EXPECT_EQ(picReadPlaceableMetafile(overstated.handle(), &read), kPicMsgUnreadable);
}

}  // namespace
