// Device-independent bitmaps: images of every bit count and header kind taken to a bitmap and
// back byte for byte, run-length images, and the bitmap files of the BMP suite read with the
// pixels that Python's PIL reads from them.
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "platform/gdi/dib_format.h"
#include "platform/tests/gdi_test_support.h"

namespace {

using gditest::Canvas;

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A packed DIB of random pixels with a random full colour table; rows padded with zeros.
struct Dib {
  std::vector<uint8_t> bytes;
  size_t bitsOffset = 0;
  const win::BITMAPINFOHEADER* header() const { return reinterpret_cast<const win::BITMAPINFOHEADER*>(bytes.data()); }
  const win::BITMAPINFO* info() const { return reinterpret_cast<const win::BITMAPINFO*>(bytes.data()); }
  const uint8_t* bits() const { return bytes.data() + bitsOffset; }
};

Dib randomDib(int width, int height, int bitCount, bool core, std::mt19937& rng) {
  const size_t colors = bitCount <= 8 ? size_t{1} << bitCount : 0;
  const size_t header = core ? 12 : 40;
  const size_t entry = core ? 3 : 4;
  const uint32_t rowBytes = win::DibRowBytes(width, static_cast<win::WORD>(bitCount));
  Dib d;
  d.bitsOffset = header + colors * entry;
  d.bytes.assign(d.bitsOffset + size_t{rowBytes} * static_cast<size_t>(height), 0);
  std::span<uint8_t> b(d.bytes);
  win::gdi::putLe32(b, 0, static_cast<uint32_t>(header));
  if (core) {
    win::gdi::putLe16(b, 4, static_cast<uint16_t>(width));
    win::gdi::putLe16(b, 6, static_cast<uint16_t>(height));
    win::gdi::putLe16(b, 8, 1);
    win::gdi::putLe16(b, 10, static_cast<uint16_t>(bitCount));
  } else {
    win::gdi::putLe32(b, 4, static_cast<uint32_t>(width));
    win::gdi::putLe32(b, 8, static_cast<uint32_t>(height));
    win::gdi::putLe16(b, 12, 1);
    win::gdi::putLe16(b, 14, static_cast<uint16_t>(bitCount));
  }
  for (size_t i = 0; i < colors * entry; ++i) {
    if (core || i % 4 != 3) b[header + i] = static_cast<uint8_t>(rng());
  }
  const int usedBits = width * bitCount;
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < (usedBits + 7) / 8; ++i) {
      uint8_t v = static_cast<uint8_t>(rng());
      const int left = usedBits - 8 * i;
      if (left < 8) v = static_cast<uint8_t>(v & (0xFF << (8 - left)));  // the row's padding stays 0
      b[d.bitsOffset + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(i)] = v;
    }
  }
  return d;
}

// The bits and colour table GetDIBits gives at a bit count.
struct Fetched {
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits;
  int lines = 0;
};

Fetched fetch(win::HBITMAP bitmap, int bitCount, int height, win::DWORD compression = win::BI_RGB) {
  Fetched f;
  f.info.assign(40 + 256 * 4, 0);
  auto* info = reinterpret_cast<win::BITMAPINFO*>(f.info.data());
  info->bmiHeader.biSize = 40;
  info->bmiHeader.biBitCount = static_cast<win::WORD>(bitCount);
  info->bmiHeader.biCompression = compression;
  info->bmiHeader.biHeight = height;
  if (win::GetDIBits(nullptr, bitmap, 0, 0xFFFF, nullptr, info, win::DIB_RGB_COLORS) == 0) return f;
  f.bits.assign(info->bmiHeader.biSizeImage, 0);
  f.lines = win::GetDIBits(nullptr, bitmap, 0, 0xFFFF, f.bits.data(), info, win::DIB_RGB_COLORS);
  return f;
}

TEST(GdiDib, BitmapsGiveTheirImageBackByteForByte) {
  std::mt19937 rng(1108);
  for (const int bitCount : {1, 4, 8, 24}) {
    for (const bool core : {false, true}) {
      for (const int width : {1, 3, 7, 8, 13, 33}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bits, " << (core ? "core" : "info") << " header, width " << width);
        const int height = 5;
        const Dib dib = randomDib(width, height, bitCount, core, rng);
        const win::HBITMAP bitmap =
            win::CreateDIBitmap(nullptr, dib.header(), win::CBM_INIT, dib.bits(), dib.info(), win::DIB_RGB_COLORS);
        ASSERT_NE(bitmap, 0);
        win::BITMAP bm{};
        win::GetObject(bitmap, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, width);
        EXPECT_EQ(bm.bmBitsPixel, bitCount);
        const Fetched back = fetch(bitmap, bitCount, height);
        EXPECT_EQ(back.lines, height);
        EXPECT_EQ(back.bits, std::vector<uint8_t>(dib.bytes.begin() + static_cast<ptrdiff_t>(dib.bitsOffset), dib.bytes.end()));
        const size_t colors = bitCount <= 8 ? size_t{1} << bitCount : 0;
        for (size_t i = 0; i < colors; ++i) {
          const uint8_t* want = dib.bytes.data() + (core ? 12 + 3 * i : 40 + 4 * i);
          const uint8_t* got = back.info.data() + 40 + 4 * i;
          EXPECT_TRUE(want[0] == got[0] && want[1] == got[1] && want[2] == got[2] && got[3] == 0) << i;
        }
        win::DeleteObject(bitmap);
      }
    }
  }
}

// Run-length images made by GetDIBits read back to the same pixels; a bitmap drawn on after it
// was made gives the nearest colours of its table for the new pixels.
TEST(GdiDib, RunLengthImagesAndDrawnBitmaps) {
  std::mt19937 rng(4);
  for (const int bitCount : {4, 8}) {
    SCOPED_TRACE(bitCount);
    Dib dib = randomDib(20, 6, bitCount, false, rng);
    // Runs: half of each row one colour.
    const uint32_t rowBytes = win::DibRowBytes(20, static_cast<win::WORD>(bitCount));
    for (int y = 0; y < 6; ++y) {
      for (uint32_t i = 0; i < rowBytes / 2; ++i) dib.bytes[dib.bitsOffset + y * rowBytes + i] = 0x11;
    }
    const win::HBITMAP bitmap = win::CreateDIBitmap(nullptr, dib.header(), win::CBM_INIT, dib.bits(), dib.info(), win::DIB_RGB_COLORS);
    const Fetched rle = fetch(bitmap, bitCount, 6, bitCount == 8 ? win::BI_RLE8 : win::BI_RLE4);
    ASSERT_EQ(rle.lines, 6);
    const Fetched plain = fetch(bitmap, bitCount, 6);
    std::vector<uint8_t> info = rle.info;
    const win::HBITMAP copy = win::CreateDIBitmap(nullptr, reinterpret_cast<const win::BITMAPINFOHEADER*>(info.data()), win::CBM_INIT,
                                                  rle.bits.data(), reinterpret_cast<const win::BITMAPINFO*>(info.data()), win::DIB_RGB_COLORS);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(fetch(copy, bitCount, 6).bits, plain.bits);
    win::DeleteObject(copy);
    // Drawing on the bitmap: a black pixel becomes the table's nearest colour to black.
    const win::HDC dc = win::CreateCompatibleDC(nullptr);
    const win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    win::SetPixel(dc, 0, 0, win::RGB(0, 0, 0));
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    const Fetched drawn = fetch(bitmap, 24, -6);
    EXPECT_EQ(drawn.bits[0] | drawn.bits[1] | drawn.bits[2], 0);
    win::DeleteObject(bitmap);
  }
}

// Runs the PIL reader over the files and gives each file's pixels as RGB rows, top-down.
struct PilImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

std::map<std::string, PilImage> readWithPil(const std::vector<std::filesystem::path>& files) {
  const auto dir = gditest::pictureDir() / "pil";
  std::filesystem::create_directories(dir);
  std::string command = "/usr/bin/python3 - <<'PY' 2>/dev/null\n"
                        "import sys\nfrom PIL import Image\n";
  for (const auto& f : files) {
    command += "try:\n  im = Image.open('" + f.string() + "').convert('RGB')\n  open('" + (dir / f.filename()).string() +
               ".rgb', 'wb').write(b'%d %d\\n' % im.size + im.tobytes())\nexcept Exception:\n  pass\n";
  }
  command += "PY\n";
  std::map<std::string, PilImage> out;
  if (std::system(command.c_str()) != 0) return out;
  for (const auto& f : files) {
    std::ifstream in(dir / (f.filename().string() + ".rgb"), std::ios::binary);
    PilImage im;
    if (!(in >> im.width >> im.height)) continue;
    in.get();
    im.rgb.assign(static_cast<size_t>(im.width) * static_cast<size_t>(im.height) * 3, 0);
    in.read(reinterpret_cast<char*>(im.rgb.data()), static_cast<std::streamsize>(im.rgb.size()));
    out[f.filename().string()] = std::move(im);
  }
  return out;
}

// A bitmap file's image as a bitmap: the header sits behind the 14-byte file header and the bits
// at the offset the file header gives. Null when the file does not hold what its headers say.
win::HBITMAP loadBitmapFile(const std::vector<uint8_t>& file) {
  if (file.size() < 18 || file[0] != 'B' || file[1] != 'M') return 0;
  const uint32_t offset = win::gdi::le32(file, 10);
  if (offset > file.size() || !win::PackedDibFits(file.data() + 14, static_cast<win::DWORD>(file.size() - 14), win::DIB_RGB_COLORS)) return 0;
  // The bits may lie further on than the table's end; they must fit there too.
  std::vector<uint8_t> packed(file.begin() + 14, file.end());
  const auto* info = reinterpret_cast<const win::BITMAPINFO*>(packed.data());
  const auto h = win::gdi::decodeDibHeader(packed, win::DIB_RGB_COLORS);
  const uint64_t need = (h->compression == win::BI_RLE8 || h->compression == win::BI_RLE4) ? h->imageSize : h->bitsBytes(h->height);
  if (offset < 14 + h->infoBytes() || offset + need > file.size()) return 0;
  return win::CreateDIBitmap(nullptr, &info->bmiHeader, win::CBM_INIT, file.data() + offset, info, win::DIB_RGB_COLORS);
}

TEST(GdiDib, SuiteBitmapsReadAsPilReadsThem) {
  const auto dir = gditest::fixtures() / "bmpsuite" / "g";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no fixtures";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  const auto pil = readWithPil(files);
  if (pil.empty()) GTEST_SKIP() << "Python's PIL is not available";
  // The PIL of Debian 12 misreads the absolute runs of RLE4 images; the suite has the same
  // picture uncompressed, which it reads right.
  const std::map<std::string, std::string> sameAs = {{"pal4rle.bmp", "pal4.bmp"}};
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const auto it = pil.find(sameAs.count(name) ? sameAs.at(name) : name);
    if (it == pil.end()) continue;  // a layout PIL does not read (32-bit fields)
    const win::HBITMAP bitmap = loadBitmapFile(readFile(path));
    ASSERT_NE(bitmap, 0);
    const PilImage& want = it->second;
    const Fetched got = fetch(bitmap, 24, -want.height);
    ASSERT_EQ(got.lines, want.height);
    const uint32_t rowBytes = win::DibRowBytes(want.width, 24);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < want.height; ++y) {
      for (int x = 0; x < want.width; ++x) {
        const uint8_t* g = got.bits.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3;
        const uint8_t* w = want.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(want.width) + static_cast<size_t>(x)) * 3;
        const bool differs = g[2] != w[0] || g[1] != w[1] || g[0] != w[2];
        if (differs && wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;
    win::SaveBitmapAsPng(bitmap, (gditest::pictureDir() / (name + ".png")).c_str());
    win::DeleteObject(bitmap);
  }
}

// Damaged and questionable files are refused or read, never read past: the sanitizer build
// watches every byte.
TEST(GdiDib, DamagedBitmapFilesAreNeverReadPast) {
  for (const char* folder : {"b", "q"}) {
    const auto dir = gditest::fixtures() / "bmpsuite" / folder;
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no fixtures";
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      SCOPED_TRACE(e.path().filename().string());
      // Each file in a block of exactly its size, so a read past it is caught.
      const std::vector<uint8_t> file = readFile(e.path());
      const win::HBITMAP bitmap = loadBitmapFile(file);
      if (bitmap != 0) win::DeleteObject(bitmap);
    }
  }
  for (const char* refused : {"badbitcount.bmp", "badheadersize.bmp", "badplanes.bmp", "reallybig.bmp", "shortfile.bmp", "rletopdown.bmp", "badwidth.bmp"}) {
    const auto path = gditest::fixtures() / "bmpsuite" / "b" / refused;
    EXPECT_EQ(loadBitmapFile(readFile(path)), 0) << refused;
  }
}

// A seeded fuzz of packed DIBs: random bytes in the headers and bits of valid images.
TEST(GdiDib, DamagedHeadersAndBitsNeverReadPast) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 400; ++round) {
    const int bitCount = std::array{1, 4, 8, 16, 24, 32}[static_cast<size_t>(round % 6)];
    Dib dib = randomDib(1 + static_cast<int>(rng() % 20), 1 + static_cast<int>(rng() % 6), bitCount, round % 7 == 0, rng);
    // The compression of an information header (a core header has none)
    if (round % 3 == 0 && dib.bytes.size() >= 20) win::gdi::putLe32(dib.bytes, 16, static_cast<uint32_t>(rng() % 4));
    for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k) dib.bytes[rng() % std::min<size_t>(dib.bytes.size(), 64)] = static_cast<uint8_t>(rng());
    dib.bytes.resize(dib.bytes.size() - rng() % 4);
    std::vector<uint8_t> exact(dib.bytes);  // an allocation of exactly the DIB's size
    if (!win::PackedDibFits(exact.data(), static_cast<win::DWORD>(exact.size()), win::DIB_RGB_COLORS)) continue;
    const auto h = win::gdi::decodeDibHeader(exact, win::DIB_RGB_COLORS);
    const auto* info = reinterpret_cast<const win::BITMAPINFO*>(exact.data());
    const win::HBITMAP bitmap = win::CreateDIBitmap(nullptr, &info->bmiHeader, win::CBM_INIT, exact.data() + h->infoBytes(), info, win::DIB_RGB_COLORS);
    if (bitmap != 0) win::DeleteObject(bitmap);
    Canvas canvas(8, 8);
    win::StretchDIBits(canvas.dc(), 0, 0, 8, 8, 0, 0, h->width, h->height, exact.data() + h->infoBytes(), info,
                       win::DIB_RGB_COLORS, win::SRCCOPY);
  }
}

TEST(GdiDib, StretchDIBitsScalesAndSetsByBands) {
  // A 2 x 2 image, bottom-up: bottom row red, blue; top row green, white.
  std::vector<uint8_t> dib(40 + 2 * 8, 0);
  std::span<uint8_t> b(dib);
  win::gdi::putLe32(b, 0, 40);
  win::gdi::putLe32(b, 4, 2);
  win::gdi::putLe32(b, 8, 2);
  win::gdi::putLe16(b, 12, 1);
  win::gdi::putLe16(b, 14, 24);
  const uint8_t rows[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
  std::copy(std::begin(rows), std::end(rows), dib.begin() + 40);
  const auto* info = reinterpret_cast<const win::BITMAPINFO*>(dib.data());
  Canvas canvas(8, 8);
  EXPECT_EQ(win::StretchDIBits(canvas.dc(), 0, 0, 8, 8, 0, 0, 2, 2, dib.data() + 40, info, win::DIB_RGB_COLORS, win::SRCCOPY), 2);
  EXPECT_EQ(canvas.at(0, 0), 0x00FF00u);
  EXPECT_EQ(canvas.at(7, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(0, 7), 0xFF0000u);
  EXPECT_EQ(canvas.at(7, 7), 0x0000FFu);
  EXPECT_EQ(canvas.count(0xFF0000), 16);
  // Mirrored by a negative width.
  win::StretchDIBits(canvas.dc(), 8, 0, -8, 8, 0, 0, 2, 2, dib.data() + 40, info, win::DIB_RGB_COLORS, win::SRCCOPY);
  EXPECT_EQ(canvas.at(0, 7), 0x0000FFu);
  // One band of one line (the bottom one) lands on the bottom row of the destination.
  canvas.surface().fill(gditest::kWhite);
  EXPECT_EQ(win::SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 1, dib.data() + 40, info, win::DIB_RGB_COLORS), 1);
  EXPECT_EQ(canvas.at(0, 1), 0xFF0000u);
  EXPECT_EQ(canvas.at(0, 0), gditest::kWhite);
}

}  // namespace
