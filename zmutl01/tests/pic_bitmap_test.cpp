// Bitmap files into device bitmaps and images in memory, and back: pixels as Python's PIL reads the
// same files, images that come back byte for byte, the palettes chosen, the image layout, and
// damaged files and images refused without a leak.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "zmutl01/foundation/pic_format.h"
#include "zmutl01/foundation/pic_read.h"
#include "zmutl01/include/zb_pic.h"
#include "zmutl01/tests/pic_test_support.h"

namespace {

using pictest::Header;

// Pixels top-down as 0x00RRGGBB.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  bool operator==(const Pixels&) const = default;
};

Pixels pixelsOfBitmap(win::HBITMAP bitmap) {
  Pixels p;
  const auto surface = win::SurfaceOfBitmap(bitmap);
  if (!surface) return p;
  p.width = surface->width();
  p.height = surface->height();
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) p.rgb.push_back(surface->pixel(x, y) & 0xFFFFFF);
  }
  return p;
}

// What PIL reads: nullopt when PIL refuses the file; the test is skipped when PIL is missing.
enum class Pil { Read, Refused, Missing };
Pil pilPixels(const std::filesystem::path& file, Pixels* out) {
  const auto script = std::filesystem::path(__FILE__).parent_path() / "pic_pil_pixels.py";
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' 2>/dev/null";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return Pil::Missing;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
  std::istringstream in(text);
  std::string first;
  in >> first;
  if (first.empty()) return Pil::Missing;
  if (first == "refused:") return Pil::Refused;
  out->width = std::stoi(first);
  in >> out->height;
  std::string row;
  while (in >> row) {
    for (size_t i = 0; i + 6 <= row.size(); i += 6) out->rgb.push_back(std::stoul(row.substr(i, 6), nullptr, 16));
  }
  return Pil::Read;
}

struct Loaded {
  win::HBITMAP bitmap = 0;
  win::HPALETTE palette = 0;
  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() {
    if (bitmap != 0) win::DeleteObject(bitmap);
    if (palette != 0) win::DeleteObject(palette);
  }
};

void load(const std::filesystem::path& path, Loaded* out, int32_t offset = 0) {
  pictest::OpenFile file(path);
  uint32_t position = 0;
  dos::Seek(file.handle(), offset, dos::kSeekSet, &position);
  out->palette = 0x7777;
  out->bitmap = PICLOADBMP(&out->palette, file.handle());
}

std::vector<win::PALETTEENTRY> paletteEntries(win::HPALETTE palette) {
  uint16_t count = 0;
  win::GetObject(palette, sizeof count, &count);
  std::vector<win::PALETTEENTRY> entries(count);
  win::GetPaletteEntries(palette, 0, count, entries.data());
  return entries;
}

// An image freed with its pool.
struct ImageDeleter {
  void operator()(BmpImage* image) const { MEMFREE(nullptr, image); }
};
using ImagePtr = std::unique_ptr<BmpImage, ImageDeleter>;

std::vector<uint8_t> bytesOf(const BmpImage* image) {
  return {image, image + picLe32({image, kBmpFileHeaderSize}, 2)};
}

// Where two byte strings or pixel lists first differ, for a readable failure.
template <class T>
std::string firstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  if (a == b) return "same";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::ostringstream out;
  out << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i;
  if (i < a.size() && i < b.size()) out << std::hex << ": " << uint32_t{a[i]} << " against " << uint32_t{b[i]};
  return out.str();
}

// Leaves no bitmap, palette or global block behind.
class NoLeaks {
 public:
  NoLeaks() : objects_(win::GdiObjectCountForTesting()), blocks_(win::GlobalBlockCountForTesting()) {}
  ~NoLeaks() {
    EXPECT_EQ(win::GdiObjectCountForTesting(), objects_);
    EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks_);
  }

 private:
  size_t objects_, blocks_;
};

class PicBitmap : public pictest::PicFolderTest {};

// Files whose picture PIL misreads, with another form of the same picture to compare with: PIL's
// RLE4 reader loses every other pixel.
struct Reference {
  const char* file;
  const char* reference;  // below the suite's folder
};
constexpr Reference kReferences[] = {
    {"bmpsuite/g/pal4rle.bmp", "g/pal4.bmp"},
};

// Every file of a kind this system reads gives the pixels PIL reads from it (or from the same
// picture in another form, above). Files PIL refuses (bit-field layouts it does not know) must still
// load; damaged files are the reader's tests.
TEST(PicBitmapFixtures, FilesLoadWithThePixelsPilReads) {
  if (!pictest::haveFixtures()) GTEST_SKIP() << "no shared picture fixtures beside the project";
  Pixels probe;
  if (pilPixels(pictest::fixtures() / "bmpsuite/g/pal1.bmp", &probe) == Pil::Missing) {
    GTEST_SKIP() << "Python's PIL (python3-pil) is not installed";
  }
  std::map<std::string, std::string> references;
  for (const Reference& r : kReferences) references[r.file] = r.reference;
  const NoLeaks noLeaks;
  int compared = 0;
  for (const char* folder : {"bmpsuite/g", "bmpsuite/q", "other"}) {
    for (const auto& entry : std::filesystem::directory_iterator(pictest::fixtures() / folder)) {
      const std::string name = std::string(folder) + "/" + entry.path().filename().string();
      SCOPED_TRACE(name);
      pictest::OpenFile file(entry.path());
      const MemPool pool = MEMINIT(0);
      uint8_t* image = nullptr;
      const bool readable = picReadBmpFile(pool, file.handle(), &image) == 0;
      MEMTERM(pool);
      // Runs past the end of a row, and pixels that delta codes skip, are left to each reader.
      if (!readable || name.find("row_overflow") != std::string::npos || name.find("rletrns") != std::string::npos) {
        continue;
      }
      Loaded loaded;
      load(entry.path(), &loaded);
      ASSERT_NE(loaded.bitmap, 0);
      const auto other = references.find(name);
      const auto reference = other != references.end() ? pictest::fixtures() / "bmpsuite" / other->second
                                                       : entry.path();
      Pixels expected;
      if (pilPixels(reference, &expected) != Pil::Read) continue;
      const Pixels actual = pixelsOfBitmap(loaded.bitmap);
      EXPECT_EQ(actual.width, expected.width);
      EXPECT_EQ(firstDifference(actual.rgb, expected.rgb), "same");
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// Bitmaps of 1, 4, 8 and 24 bits with each header kind: loaded, turned into an image at their own
// bit count, that image into a bitmap and an image again. Both images are the same bytes, and hold
// the file's colours and bits.
TEST_F(PicBitmap, ImagesComeBackByteForByte) {
  const NoLeaks noLeaks;
  const MemPool pool = MEMINIT(0);
  for (const pictest::KindAndBits& c : pictest::kKindsAndBits) {
    SCOPED_TRACE(testing::Message() << "header " << static_cast<int>(c.kind) << ", bits " << c.bits);
    const std::vector<uint8_t> file = pictest::bitmapFile(c.kind, 21, 7, c.bits);
    const auto path = write("a.bmp", file);
    Loaded loaded;
    load(path, &loaded);
    ASSERT_NE(loaded.bitmap, 0);
    const ImagePtr first(PICDIBFROMBITMAP(nullptr, loaded.bitmap, win::BI_RGB, c.bits, loaded.palette));
    ASSERT_NE(first, nullptr);
    // Made into a bitmap, the image's header is completed in place: compare what was made.
    const std::vector<uint8_t> firstBytes = bytesOf(first.get());
    Loaded again;
    again.bitmap = PICBITMAPFROMDIB(&again.palette, first.get());
    ASSERT_NE(again.bitmap, 0);
    // The second in a pool of its own, which MEMTERM ends with it.
    BmpImage* second = PICDIBFROMBITMAP(pool, again.bitmap, win::BI_RGB, c.bits, again.palette);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(firstDifference(firstBytes, bytesOf(second)), "same");

    // The file's own colours and bits, as the reader lays them out.
    pictest::OpenFile opened(path);
    uint8_t* read = nullptr;
    ASSERT_EQ(picReadBmpFile(pool, opened.handle(), &read), 0);
    const std::vector<uint8_t> readBytes = bytesOf(read);
    const auto expected = picViewImage(readBytes);
    const auto actual = picViewImage(firstBytes);
    ASSERT_TRUE(expected && actual);
    EXPECT_TRUE(std::ranges::equal(actual->table, expected->table));
    EXPECT_TRUE(std::ranges::equal(actual->bits, expected->bits));
    MEMFREE(pool, read);
  }
  MEMTERM(pool);
}

// The palette follows the colour table; 24 bits without one get the fixed palette; OS/2 headers
// without a table, and files that are no bitmap, load nothing.
TEST_F(PicBitmap, PalettesFollowTheColourTable) {
  const NoLeaks noLeaks;
  for (uint16_t bits : {1, 4, 8}) {
    Loaded loaded;
    load(write("p.bmp", pictest::bitmapFile(Header::Windows, 3, 3, bits)), &loaded);
    ASSERT_NE(loaded.bitmap, 0);
    const auto entries = paletteEntries(loaded.palette);
    ASSERT_EQ(entries.size(), 1u << bits);
    // The builder's last colour: blue 255, green 0, red 127.
    EXPECT_EQ(entries.back().peBlue, 255);
    EXPECT_EQ(entries.back().peGreen, 0);
    EXPECT_EQ(entries.back().peRed, 127);
  }
  Loaded rgb;
  load(write("t.bmp", pictest::bitmapFile(Header::Windows, 3, 3, 24)), &rgb);
  ASSERT_NE(rgb.bitmap, 0);
  const auto fixed = paletteEntries(rgb.palette);
  ASSERT_EQ(fixed.size(), 256u);
  EXPECT_EQ((std::array{fixed[9].peRed, fixed[9].peGreen, fixed[9].peBlue}), (std::array<uint8_t, 3>{32, 32, 0}));
  EXPECT_EQ((std::array{fixed[255].peRed, fixed[255].peGreen, fixed[255].peBlue}),
            (std::array<uint8_t, 3>{224, 224, 192}));
  for (Header kind : {Header::Core, Header::Os2v2}) {
    Loaded none;
    load(write("o.bmp", pictest::bitmapFile(kind, 3, 3, 24)), &none);
    EXPECT_EQ(none.bitmap, 0);
    EXPECT_EQ(none.palette, 0);
  }
  Loaded other;
  load(write("x.bmp", {'G', 'I', 'F', '8', '9', 'a'}), &other);
  EXPECT_EQ(other.bitmap, 0);
  EXPECT_EQ(other.palette, 0);
}

// An 8-bit image of a 10 x 3 bitmap: rows of 12 bytes, 36 bytes of bits behind 1024 of colours.
TEST_F(PicBitmap, ImageLayoutOfAnEightBitBitmap) {
  const NoLeaks noLeaks;
  const win::HBITMAP bitmap = win::CreateBitmap(10, 3, 1, 8, nullptr);
  ASSERT_NE(bitmap, 0);
  const MemPool pool = MEMINIT(0);
  BmpImage* image = PICDIBFROMBITMAP(pool, bitmap, win::BI_RGB, 8, 0);
  ASSERT_NE(image, nullptr);
  const std::vector<uint8_t> bytes = bytesOf(image);
  EXPECT_EQ(picLe16(bytes, 0), kBmpTypeBitmap);
  EXPECT_EQ(picLe32(bytes, 10), 1078u);
  EXPECT_EQ(picLe32(bytes, 2), 1078u + 36u);
  EXPECT_EQ(picLe32(bytes, 14), 40u);
  EXPECT_EQ(picLe32(bytes, 14 + 20), 36u);
  EXPECT_EQ(MEMSIZE(pool, image), 1078u + 36u);
  MEMTERM(pool);
  win::DeleteObject(bitmap);
  EXPECT_EQ(PICDIBFROMBITMAP(nullptr, 0, win::BI_RGB, 8, 0), nullptr);
}

// A bitmap written into a file after other data loads again from there with the same pixels, and
// PIL reads the written file alike.
TEST_F(PicBitmap, WrittenFilesLoadAgain) {
  const NoLeaks noLeaks;
  Loaded source;
  load(write("s.bmp", pictest::bitmapFile(Header::Windows, 17, 9, 8)), &source);
  ASSERT_NE(source.bitmap, 0);
  const auto path = write("w.bin", {'h', 'e', 'a', 'd'});
  uint32_t size = 0;
  {
    dos::Handle file = 0;
    ASSERT_EQ(dos::Open(pictest::dosPath(path).c_str(), dos::kOpenReadWrite, &file), 0);
    uint32_t position = 0;
    dos::Seek(file, 0, dos::kSeekEnd, &position);
    size = PICWRITEBMP(file, source.bitmap, source.palette);
    dos::Close(file);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 4 + size);
  Loaded again;
  load(path, &again, 4);
  ASSERT_NE(again.bitmap, 0);
  EXPECT_EQ(pixelsOfBitmap(again.bitmap), pixelsOfBitmap(source.bitmap));
  std::vector<uint8_t> alone = pictest::readFile(path);
  alone.erase(alone.begin(), alone.begin() + 4);
  Pixels pil;
  if (pilPixels(write("alone.bmp", alone), &pil) == Pil::Read) {
    EXPECT_EQ(pil, pixelsOfBitmap(source.bitmap));
  }
}

// Damaged images of callers are refused before any part is used: no bitmap, no palette.
TEST_F(PicBitmap, DamagedImagesMakeNoBitmap) {
  const NoLeaks noLeaks;
  Loaded source;
  load(write("s.bmp", pictest::bitmapFile(Header::Windows, 5, 5, 8)), &source);
  const ImagePtr image(PICDIBFROMBITMAP(nullptr, source.bitmap, win::BI_RGB, 8, source.palette));
  ASSERT_NE(image, nullptr);
  const std::vector<uint8_t> good = bytesOf(image.get());
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  constexpr Case kCases[] = {
      {"total below the bits", 2, 1000},   {"bits offset past the total", 10, 5000},
      {"header of 12 bytes", 14, 12},      {"negative width", 18, 0xFFFFFFFB},
      {"bit count 3", 28, 3},              {"colours past the table", 46, 300},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    picPutLe32(bytes, c.at, c.value);
    if (c.at == 28) picPutLe16(bytes, c.at, static_cast<uint16_t>(c.value));
    Loaded made;
    made.palette = 0x7777;
    made.bitmap = PICBITMAPFROMDIB(&made.palette, bytes.data());
    EXPECT_EQ(made.bitmap, 0);
    EXPECT_EQ(made.palette, 0);
  }
  Loaded none;
  EXPECT_EQ(PICBITMAPFROMDIB(&none.palette, nullptr), 0);
}

// Drawing a bitmap: copied at its own size, or stretched; copied, or combined with AND.
TEST_F(PicBitmap, DrawCopiesOrStretchesWithCopyOrAnd) {
  const NoLeaks noLeaks;
  Loaded source;
  load(write("s.bmp", pictest::bitmapFile(Header::Windows, 2, 2, 24)), &source);
  ASSERT_NE(source.bitmap, 0);
  const Pixels sourcePixels = pixelsOfBitmap(source.bitmap);
  struct Case {
    uint16_t flags;
    int coveredWidth;  // how far the picture reaches from x = 1
    uint32_t background;
  };
  constexpr Case kCases[] = {{0, 2, 0xFFFFFF}, {1, 6, 0xFFFFFF}, {2, 2, 0x0F0F0F}, {3, 6, 0x0F0F0F}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    const win::HDC dc = win::CreateCompatibleDC(nullptr);
    const win::HBITMAP target = win::CreateBitmap(10, 10, 1, 24, nullptr);
    win::SelectObject(dc, target);
    const win::HBRUSH brush = win::CreateSolidBrush(win::ColorOfPixel(c.background));
    const win::RECT all{0, 0, 10, 10};
    win::FillRect(dc, &all, brush);
    EXPECT_EQ(PICDRAWBMP(dc, source.bitmap, 1, 1, 6, 6, c.flags), win::TRUE);
    const Pixels drawn = pixelsOfBitmap(target);
    // The top row: the first pixel, the last one covered, the first one past.
    EXPECT_EQ(drawn.rgb[1 * 10 + 1], sourcePixels.rgb[0] & c.background);
    EXPECT_EQ(drawn.rgb[1 * 10 + c.coveredWidth], sourcePixels.rgb[1] & c.background);
    EXPECT_EQ(drawn.rgb[1 * 10 + 1 + c.coveredWidth], c.background);
    win::DeleteDC(dc);
    win::DeleteObject(target);
    win::DeleteObject(brush);
  }
}

// An image stretched onto a context covers the rectangle with its pixels scaled.
TEST_F(PicBitmap, PrintStretchesTheImage) {
  const NoLeaks noLeaks;
  Loaded source;
  load(write("s.bmp", pictest::bitmapFile(Header::Windows, 2, 2, 24)), &source);
  const ImagePtr image(PICDIBFROMBITMAP(nullptr, source.bitmap, win::BI_RGB, 24, 0));
  ASSERT_NE(image, nullptr);
  const win::HDC dc = win::CreateCompatibleDC(nullptr);
  const win::HBITMAP target = win::CreateBitmap(8, 8, 1, 24, nullptr);
  win::SelectObject(dc, target);
  PICPRINTDIB(dc, image.get(), 2, 2, 4, 4);
  const Pixels drawn = pixelsOfBitmap(target);
  const Pixels original = pixelsOfBitmap(source.bitmap);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(drawn.rgb[(2 + y) * 8 + 2 + x], original.rgb[(y / 2) * 2 + x / 2]) << x << "," << y;
    }
  }
  win::DeleteDC(dc);
  win::DeleteObject(target);
}

}  // namespace
