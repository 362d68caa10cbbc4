// Reading bitmap files into images: every header kind read into the one in-memory layout, real
// files of every kind answered as a reader of this system must, and damaged or hostile files refused
// with a message id and no read past their data.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "zmutl01/foundation/pic_format.h"
#include "zmutl01/foundation/pic_read.h"
#include "zmutl01/tests/pic_test_support.h"

namespace {

using pictest::Header;

// A pool for the images of one test, ended with it.
class Pool {
 public:
  Pool() : pool_(MEMINIT(0)) {}
  ~Pool() { MEMTERM(pool_); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  operator MemPool() const { return pool_; }

 private:
  MemPool pool_;
};

struct ReadResult {
  uint16_t code = 0;
  std::vector<uint8_t> image;  // empty when refused
};

ReadResult readAt(const std::filesystem::path& path, int32_t offset = 0) {
  pictest::OpenFile file(path);
  EXPECT_NE(file.handle(), 0) << path;
  uint32_t position = 0;
  dos::Seek(file.handle(), offset, dos::kSeekSet, &position);
  Pool pool;
  uint8_t* image = nullptr;
  ReadResult r;
  r.code = picReadBmpFile(pool, file.handle(), &image);
  if (r.code == 0) {
    const uint32_t size = picLe32({image, 6}, 2);
    EXPECT_EQ(size, MEMSIZE(pool, image));
    r.image.assign(image, image + size);
  }
  return r;
}

class PicRead : public pictest::PicFolderTest {};

// Each header kind and bit count comes out as a 40-byte header with 4-byte colour entries and the
// file's own bits.
TEST_F(PicRead, EveryHeaderKindBecomesTheOneLayout) {
  for (const pictest::KindAndBits& c : pictest::kKindsAndBits) {
    SCOPED_TRACE(testing::Message() << "header " << static_cast<int>(c.kind) << ", bits " << c.bits);
    const std::vector<uint8_t> file = pictest::bitmapFile(c.kind, 13, 5, c.bits);
    const ReadResult r = readAt(write("a.bmp", file));
    ASSERT_EQ(r.code, 0);
    const auto view = picViewImage(r.image);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->header.biSize, kBmpInfoHeaderSize);
    EXPECT_EQ(view->header.biWidth, 13);
    EXPECT_EQ(view->header.biHeight, 5);
    EXPECT_EQ(view->header.biBitCount, c.bits);
    const uint32_t colors = c.bits <= 8 ? 1u << c.bits : 0;
    EXPECT_EQ(view->header.biClrUsed, colors);
    EXPECT_EQ(view->header.biSizeImage, picRowLength(13, c.bits) * 5);
    const uint32_t headerSize = picLe32(file, 14), entry = c.kind == Header::Core ? 3 : 4;
    ASSERT_EQ(view->table.size(), colors * 4);
    for (uint32_t i = 0; i < colors; ++i) {
      for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(view->table[i * 4 + k], file[14 + headerSize + i * entry + k]);
      EXPECT_EQ(view->table[i * 4 + 3], 0);
    }
    EXPECT_TRUE(std::equal(view->bits.begin(), view->bits.end(), file.end() - view->bits.size()));
  }
}

// Without a colour table an OS/2 header is refused, as the Windows one is not.
TEST_F(PicRead, Os2HeadersWithoutAColourTableAreRefused) {
  for (Header kind : {Header::Core, Header::Os2v2}) {
    EXPECT_EQ(readAt(write("a.bmp", pictest::bitmapFile(kind, 4, 4, 24))).code, kPicMsgNotPicture);
  }
}

// An image inside a larger file is read from the current position; a bitmap array from the first
// image after its 14-byte header.
TEST_F(PicRead, ImagesInsideLargerFilesAndArrays) {
  const std::vector<uint8_t> bmp = pictest::bitmapFile(Header::Windows, 7, 3, 8);
  std::vector<uint8_t> inside(100, 'x');
  inside.insert(inside.end(), bmp.begin(), bmp.end());
  inside.resize(inside.size() + 50, 'y');
  const ReadResult atOffset = readAt(write("in.bin", inside), 100);
  ASSERT_EQ(atOffset.code, 0);
  const ReadResult plain = readAt(write("a.bmp", bmp));
  EXPECT_EQ(atOffset.image, plain.image);

  std::vector<uint8_t> array{'B', 'A'};
  array.resize(14, 0);
  array.insert(array.end(), bmp.begin(), bmp.end());
  // The bits offset of the array's image counts from the start of the file.
  picPutLe32(std::span(array).subspan(14), 10, picLe32(bmp, 10) + 14);
  const ReadResult fromArray = readAt(write("ba.bmp", array));
  ASSERT_EQ(fromArray.code, 0);
  EXPECT_EQ(fromArray.image, plain.image);

  EXPECT_EQ(readAt(write("x.bmp", {'X', 'X', 0, 0})).code, kPicMsgNotPicture);
  EXPECT_EQ(readAt(write("e.bmp", {})).code, kPicMsgUnreadable);
}

// Hostile values in the headers of a valid file: each is refused before anything is sized by it.
TEST_F(PicRead, HostileHeaderValuesAreRefused) {
  struct Case {
    const char* name;
    size_t at;
    int width;  // 2 or 4 bytes
    uint32_t value;
    uint16_t expected;
  };
  constexpr Case kCases[] = {
      {"bits offset past the end", 10, 4, 0x7FFFFFF0, kPicMsgUnreadable},
      {"bits offset inside the table", 10, 4, 60, kPicMsgNotPicture},
      {"header size 0", 14, 4, 0, kPicMsgNotPicture},
      {"header size 41", 14, 4, 41, kPicMsgNotPicture},
      {"header size huge", 14, 4, 0xFFFFFFFF, kPicMsgNotPicture},
      {"width 0", 18, 4, 0, kPicMsgNotPicture},
      {"negative width", 18, 4, 0xFFFFFFFF, kPicMsgNotPicture},
      {"width x height overflows", 18, 4, 0x7FFFFFFF, kPicMsgNotPicture},
      {"height 0", 22, 4, 0, kPicMsgNotPicture},
      {"lowest height", 22, 4, 0x80000000, kPicMsgNotPicture},
      {"huge height", 22, 4, 0x40000000, kPicMsgNotPicture},
      {"two planes", 26, 2, 2, kPicMsgNotPicture},
      {"bit count 0", 28, 2, 0, kPicMsgNotPicture},
      {"bit count 2", 28, 2, 2, kPicMsgNotPicture},
      {"bit count 30000", 28, 2, 30000, kPicMsgNotPicture},
      {"unknown compression", 30, 4, 7, kPicMsgNotPicture},
      {"compression for other bits", 30, 4, win::BI_RLE4, kPicMsgNotPicture},
      {"more colours than the bits index", 46, 4, 257, kPicMsgNotPicture},
      {"colour count huge", 46, 4, 0xFFFFFFFF, kPicMsgNotPicture},
      {"cut short", 0, 0, 0, kPicMsgUnreadable},
  };
  const std::vector<uint8_t> valid = pictest::bitmapFile(Header::Windows, 9, 4, 8);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = valid;
    if (c.width == 4) picPutLe32(bytes, c.at, c.value);
    if (c.width == 2) picPutLe16(bytes, c.at, static_cast<uint16_t>(c.value));
    if (c.width == 0) bytes.resize(bytes.size() - 1);
    EXPECT_EQ(readAt(write("h.bmp", bytes)).code, c.expected);
  }
  // Compressed bits run to the image size the header gives, which must lie in the file.
  std::vector<uint8_t> rle = valid;
  picPutLe32(rle, 30, win::BI_RLE8);
  picPutLe32(rle, 34, 0xFFFFFF00);
  EXPECT_EQ(readAt(write("r.bmp", rle)).code, kPicMsgUnreadable);
}

// Cut at every length and with bytes flipped at seeded places, a file is read or refused with a
// message id; what is read always holds together.
TEST_F(PicRead, DamagedFilesAreReadOrRefusedNeverOverrun) {
  for (Header kind : {Header::Core, Header::Windows, Header::Os2v2}) {
    const std::vector<uint8_t> valid = pictest::bitmapFile(kind, 11, 6, kind == Header::Windows ? 24 : 4);
    for (size_t n = 0; n < valid.size(); ++n) {
      const std::vector<uint8_t> cut(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(n));
      EXPECT_NE(readAt(write("c.bmp", cut)).code, 0) << "cut at " << n;
    }
    const uint32_t seed = 1234 + static_cast<uint32_t>(kind);
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> bytes = valid;
      for (int flips = 1 + round % 4; flips > 0; --flips) {
        bytes[random() % std::min<size_t>(bytes.size(), 120)] = static_cast<uint8_t>(random());
      }
      const ReadResult r = readAt(write("f.bmp", bytes));
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
      EXPECT_TRUE(r.code == 0 || r.code == kPicMsgUnreadable || r.code == kPicMsgNotPicture) << r.code;
      if (r.code == 0) {
        EXPECT_TRUE(picViewImage(r.image).has_value());
      }
    }
  }
}

// The BMP Suite and other programs' files: the kinds this system reads (12, 40 and 64-byte headers,
// 1 to 32 bits, RLE and bit fields) are read; other header kinds, and damaged files, are refused.
// Fields that no reader uses (resolutions, the file size, an uncompressed image's size) are not
// damage; neither are pixel values, which the bitmap routines answer for.
TEST(PicReadFixtures, EachFileIsReadOrRefusedAsItsKindRequires) {
  if (!pictest::haveFixtures()) GTEST_SKIP() << "no shared picture fixtures beside the project";
  struct Case {
    const char* file;
    uint16_t expected;
  };
  constexpr Case kRefused[] = {
      {"bmpsuite/g/pal8v4.bmp", kPicMsgNotPicture},       {"bmpsuite/g/pal8v5.bmp", kPicMsgNotPicture},
      {"bmpsuite/q/pal2.bmp", kPicMsgNotPicture},         {"bmpsuite/q/pal8os2v2-16.bmp", kPicMsgNotPicture},
      {"bmpsuite/q/pal8oversizepal.bmp", kPicMsgNotPicture}, {"bmpsuite/q/rgb24jpeg.bmp", kPicMsgNotPicture},
      {"bmpsuite/q/rgb24png.bmp", kPicMsgNotPicture},     {"bmpsuite/q/rgb24largepal.bmp", kPicMsgNotPicture},     {"bmpsuite/q/rgb24lprof.bmp", kPicMsgNotPicture},
      {"bmpsuite/q/rgb24prof.bmp", kPicMsgNotPicture},    {"bmpsuite/q/rgb32bf-xbgr.bmp", kPicMsgNotPicture},
      {"bmpsuite/q/rgb32h52.bmp", kPicMsgNotPicture},     {"bmpsuite/q/rgba16-4444.bmp", kPicMsgNotPicture},
      {"bmpsuite/q/rgba32.bmp", kPicMsgNotPicture},       {"bmpsuite/q/rgba32abf.bmp", kPicMsgNotPicture},
      {"bmpsuite/q/rgba32h56.bmp", kPicMsgNotPicture},    {"bmpsuite/b/badbitcount.bmp", kPicMsgNotPicture},
      {"bmpsuite/b/badheadersize.bmp", kPicMsgNotPicture}, {"bmpsuite/b/badpalettesize.bmp", kPicMsgNotPicture},
      {"bmpsuite/b/badplanes.bmp", kPicMsgNotPicture},    {"bmpsuite/b/badwidth.bmp", kPicMsgNotPicture},
      {"bmpsuite/b/reallybig.bmp", kPicMsgNotPicture},    {"bmpsuite/b/rletopdown.bmp", kPicMsgNotPicture},
      {"bmpsuite/b/shortfile.bmp", kPicMsgUnreadable},    {"other/hopper.bmp", kPicMsgNotPicture},
      {"other/l2rgb_read.bmp", kPicMsgNotPicture},
  };
  std::map<std::string, uint16_t> expected;
  for (const Case& c : kRefused) expected[c.file] = c.expected;
  for (const char* folder : {"bmpsuite/g", "bmpsuite/q", "bmpsuite/b", "other"}) {
    for (const auto& entry : std::filesystem::directory_iterator(pictest::fixtures() / folder)) {
      if (entry.path().extension() != ".bmp") continue;
      const std::string name = std::string(folder) + "/" + entry.path().filename().string();
      SCOPED_TRACE(name);
      const ReadResult r = readAt(entry.path());
      EXPECT_EQ(r.code, expected.count(name) != 0 ? expected[name] : 0);
      if (r.code == 0) {
        EXPECT_TRUE(picViewImage(r.image).has_value());
      }
    }
  }
}

}  // namespace
