// Metafile playback: the drawing programs' files play into a context (and are saved as PNG for a
// person to look at), hand-made records draw what they say, and damaged records are skipped
// without a read past the data.
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "platform/gdi/dib_format.h"
#include "platform/kernel/memory.h"
#include "platform/tests/gdi_test_support.h"

namespace gdi_metafile_test {

using gditest::Canvas;
using gditest::kWhite;

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

win::HMETAFILE metafileOf(std::span<const uint8_t> bytes) {
  const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, static_cast<win::DWORD>(bytes.size()));
  void* p = win::GlobalLock(block);
  if (p == nullptr) return 0;
  std::memcpy(p, bytes.data(), bytes.size());
  win::GlobalUnlock(block);
  const win::HMETAFILE mf = win::SetMetaFileBits(block);
  if (mf == 0) win::GlobalFree(block);
  return mf;
}

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeader = 22;

// Plays a metafile file into the whole canvas as the picture routines do: anisotropic mapping,
// the placeable bounding box (or the canvas for a plain file) as the window extent.
bool playFile(const std::vector<uint8_t>& file, Canvas& canvas, int width, int height) {
  const bool placeable = file.size() >= kPlaceableHeader && win::gdi::le32(file, 0) == kPlaceableKey;
  const std::span<const uint8_t> records = std::span<const uint8_t>(file).subspan(placeable ? kPlaceableHeader : 0);
  const win::HMETAFILE mf = metafileOf(records);
  if (mf == 0) return false;
  int xExt = width, yExt = height;
  if (placeable) {
    xExt = std::abs(static_cast<int16_t>(win::gdi::le16(file, 6))) + std::abs(static_cast<int16_t>(win::gdi::le16(file, 10)));
    yExt = std::abs(static_cast<int16_t>(win::gdi::le16(file, 8))) + std::abs(static_cast<int16_t>(win::gdi::le16(file, 12)));
  }
  const win::HDC dc = canvas.dc();
  const int saved = win::SaveDC(dc);
  win::SetMapMode(dc, win::MM_ANISOTROPIC);
  win::SetWindowExt(dc, xExt, yExt);
  win::SetViewportExt(dc, width, height);
  const bool played = win::PlayMetaFile(dc, mf) == win::TRUE;
  win::RestoreDC(dc, saved);
  win::DeleteMetaFile(mf);
  return played;
}

TEST(GdiMetafile, DrawingProgramsFilesPlay) {
  const auto dir = gditest::fixtures();
  if (!std::filesystem::exists(dir / "wmf")) GTEST_SKIP() << "no fixtures";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir / "wmf")) files.push_back(e.path());
  files.push_back(dir / "other" / "drawing.wmf");
  files.push_back(dir / "wmf-rogue" / "test11.wmf");
  const size_t objects = win::GdiObjectCountForTesting();
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    Canvas canvas(320, 240);
    EXPECT_TRUE(playFile(readFile(path), canvas, 320, 240));
    EXPECT_LT(canvas.count(kWhite), 320 * 240);  // something was drawn
    win::SaveBitmapAsPng(canvas.bitmap(), (gditest::pictureDir() / (path.filename().string() + ".png")).c_str());
  }
  EXPECT_EQ(win::GdiObjectCountForTesting(), objects);  // every object the records made is gone
  // An enhanced metafile is another format: refused.
  Canvas canvas(10, 10);
  EXPECT_FALSE(playFile(readFile(dir / "other" / "drawing.emf"), canvas, 10, 10));
}

TEST(GdiMetafile, PlainFilesLoadByNameAndHandsGoBack) {
  const auto dir = gditest::fixtures() / "wmf";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no fixtures";
  const win::HMETAFILE mf = win::GetMetaFile((dir / "text.wmf").c_str());
  ASSERT_NE(mf, 0);
  EXPECT_EQ(win::GetMetaFile((dir / "2doorvan.wmf").c_str()), 0);  // placeable: not by name
  EXPECT_EQ(win::GetMetaFile((dir / "no such.wmf").c_str()), 0);
  Canvas canvas(100, 100);
  EXPECT_EQ(win::PlayMetaFile(canvas.dc(), mf), win::TRUE);
  const win::HGLOBAL bits = win::GetMetaFileBits(mf);
  EXPECT_EQ(bits, mf);
  EXPECT_EQ(win::PlayMetaFile(canvas.dc(), mf), win::FALSE);  // no longer a metafile
  EXPECT_EQ(win::DeleteMetaFile(mf), win::FALSE);
  win::GlobalFree(bits);
}

// A metafile built record by record.
class Records {
 public:
  Records& add(uint16_t function, std::initializer_list<int> params) {
    const size_t start = bytes_.size();
    bytes_.resize(start + 6 + 2 * params.size());
    win::gdi::putLe32(bytes_, start, static_cast<uint32_t>(3 + params.size()));
    win::gdi::putLe16(bytes_, start + 4, function);
    size_t at = start + 6;
    for (int p : params) win::gdi::putLe16(bytes_, (at += 2) - 2, static_cast<uint16_t>(p));
    return *this;
  }
  Records& raw(std::initializer_list<uint8_t> b) {
    bytes_.insert(bytes_.end(), b);
    return *this;
  }
  // Header (slots objects) and the records, with the end record.
  std::vector<uint8_t> build(uint16_t slots = 4) const {
    std::vector<uint8_t> out(18, 0);
    std::vector<uint8_t> body = bytes_;
    body.insert(body.end(), {3, 0, 0, 0, 0, 0});
    win::gdi::putLe16(out, 0, 1);
    win::gdi::putLe16(out, 2, 9);
    win::gdi::putLe16(out, 4, 0x300);
    win::gdi::putLe32(out, 6, static_cast<uint32_t>((18 + body.size()) / 2));
    win::gdi::putLe16(out, 10, slots);
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
};

constexpr uint16_t kCreateBrush = 0x02FC, kSelect = 0x012D, kRectangle = 0x041B, kDelete = 0x01F0;
constexpr uint16_t kPolygon = 0x0324, kTextOut = 0x0521, kSave = 0x001E, kRestore = 0x0127, kSetTextColor = 0x0209;

// A red brush in slot 0, selected, and a rectangle: the start of every case below.
Records redRectangle() {
  Records r;
  r.add(kCreateBrush, {win::BS_SOLID, 0x00FF, 0x0000, 0}).add(kSelect, {0}).add(kRectangle, {6, 6, 2, 2});
  return r;
}

TEST(GdiMetafile, RecordsDrawWhatTheySay) {
  Canvas canvas(8, 8);
  const win::HMETAFILE mf = metafileOf(redRectangle().build());
  ASSERT_NE(mf, 0);
  win::SetTextColor(canvas.dc(), win::RGB(1, 2, 3));
  const win::HGDIOBJ brush = win::GetCurrentObject(canvas.dc(), win::OBJ_BRUSH);
  EXPECT_EQ(win::PlayMetaFile(canvas.dc(), mf), win::TRUE);
  EXPECT_EQ(canvas.at(3, 3), 0xFF0000u);
  EXPECT_EQ(canvas.at(6, 6), kWhite);
  // The context comes back as it was.
  EXPECT_EQ(win::GetCurrentObject(canvas.dc(), win::OBJ_BRUSH), brush);
  EXPECT_EQ(win::GetTextColor(canvas.dc()), win::RGB(1, 2, 3));
  win::DeleteMetaFile(mf);
}

// Damaged records: each case follows the red rectangle, which must still be drawn, with records
// that lie about their lengths, counts and slots.
TEST(GdiMetafile, DamagedRecordsAreSkippedNeverReadPast) {
  struct Case {
    const char* name;
    std::function<void(Records&)> damage;
  };
  const Case cases[] = {
      {"polygon count past its record", [](Records& r) { r.add(kPolygon, {500, 1, 1, 2, 2}); }},
      {"text count past its record", [](Records& r) { r.add(kTextOut, {300, 0x4141, 1, 1}); }},
      {"rectangle without its corners", [](Records& r) { r.add(kRectangle, {7}); }},
      {"selecting an empty slot", [](Records& r) { r.add(kSelect, {3}).add(kSelect, {40000}); }},
      {"deleting a slot twice", [](Records& r) { r.add(kDelete, {0}).add(kDelete, {0}).add(kDelete, {9}); }},
      {"restoring past its own saves", [](Records& r) { r.add(kSave, {}).add(kRestore, {-5}).add(kRestore, {-1}).add(kRestore, {-1}); }},
      {"unknown record", [](Records& r) { r.add(0x0ABC, {1, 2, 3}); }},
      {"record longer than the file", [](Records& r) { r.raw({0xFF, 0xFF, 0, 0, 0x1B, 0x04, 1, 2}); }},
      {"record of length 0", [](Records& r) { r.raw({0, 0, 0, 0, 0x1B, 0x04}); }},
      {"DIB whose header lies",
       [](Records& r) {
         // STRETCHDIB with a 40-byte header claiming 1000 x 1000 pixels and no bits behind it.
         r.add(0x0F43, {0x0020, 0x00CC, 0, 4, 4, 0, 0, 4, 4, 0, 0, 40, 0, 1000, 0, 1000, 0, 1, 24, 0, 0});
       }},
      {"too many objects for the slots",
       [](Records& r) {
         for (int i = 0; i < 10; ++i) r.add(kCreateBrush, {win::BS_SOLID, 0, 0, 0});
       }},
      {"text colour cut short", [](Records& r) { r.add(kSetTextColor, {1}); }},
  };
  const size_t objects = win::GdiObjectCountForTesting();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records records = redRectangle();
    c.damage(records);
    std::vector<uint8_t> bytes = records.build();
    Canvas canvas(8, 8);
    const int saved = win::SaveDC(canvas.dc());
    const win::HMETAFILE mf = metafileOf(bytes);
    ASSERT_NE(mf, 0);
    EXPECT_EQ(win::PlayMetaFile(canvas.dc(), mf), win::TRUE);
    EXPECT_EQ(canvas.at(3, 3), 0xFF0000u);
    EXPECT_EQ(win::RestoreDC(canvas.dc(), saved), win::TRUE);  // the caller's save survived
    win::DeleteMetaFile(mf);
  }
  EXPECT_EQ(win::GdiObjectCountForTesting(), objects);
  // Headers that do not fit are not metafiles at all.
  std::vector<uint8_t> header = redRectangle().build();
  header[2] = 200;  // header size past the block
  EXPECT_EQ(metafileOf(header), 0);
  EXPECT_EQ(metafileOf(std::span<const uint8_t>(header).first(10)), 0);
}

// A seeded fuzz over the fixture metafiles: random bytes changed, the result played.
TEST(GdiMetafile, MutatedFilesPlayWithoutReadingPast) {
  const auto dir = gditest::fixtures() / "wmf";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no fixtures";
  std::vector<std::vector<uint8_t>> files;
  for (const char* name : {"text.wmf", "p0000001.wmf", "sample.wmf", "fjftest.wmf", "anim0002.wmf"}) files.push_back(readFile(dir / name));
  std::mt19937 rng(108);
  Canvas canvas(64, 48);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> f = files[static_cast<size_t>(round) % files.size()];
    const size_t start = win::gdi::le32(f, 0) == kPlaceableKey ? kPlaceableHeader + 18 : 18;
    for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k) f[start + rng() % (f.size() - start)] = static_cast<uint8_t>(rng());
    if (round % 5 == 0) f.resize(start + rng() % (f.size() - start));
    playFile(f, canvas, 64, 48);
  }
  SUCCEED();
}

}  // namespace
