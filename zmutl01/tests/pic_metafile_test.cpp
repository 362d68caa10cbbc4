// Loading and playing metafiles: placeable ones with the extents of their bounding box, plain ones
// by name, damaged ones refused with their message id, the file closed on every path, and every
// metafile of the drawing programs played without a fault (each saved as a PNG under the build
// folder, to look at).
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/user/window.h"
#include "zmutl01/foundation/pic_format.h"
#include "zmutl01/include/zb_pic.h"
#include "zmutl01/tests/pic_test_support.h"

namespace pic_metafile_test {

// A metafile that fills a rectangle of its 200 x 100 window extent with a red brush, placeable when
// a box is given.
std::vector<uint8_t> metafile(bool placeable, int16_t left = -100, int16_t top = -50, int16_t right = 100,
                              int16_t bottom = 50) {
  const pictest::Box box{left, top, right, bottom};
  return pictest::metafileBytes({{0x020B, {0, 0}},               // window origin
                                 {0x020C, {100, 200}},           // window extent: height, width
                                 {0x02FC, {0, 0x00FF, 0, 0}},    // a solid red brush
                                 {0x012D, {0}},                  // selected
                                 {0x03FC, {}},                   // a record no one knows: skipped
                                 {0x041B, {100, 100, 0, 0}}},    // rectangle bottom, right, top, left
                                placeable ? &box : nullptr);
}

// A borderless window whose client area is width x height, destroyed with the object.
class Window {
 public:
  Window(int width, int height)
      : window_(win::CreateWindow("STATIC", "", win::WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                                  nullptr)) {}
  ~Window() { win::DestroyWindow(window_); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  win::HWND get() const { return window_; }

 private:
  win::HWND window_;
};

struct Processed {
  uint16_t result = 0;
  win::HMETAFILE metafile = 0;
  int16_t width = -1, height = -1;
  bool closed = false;  // the routine closed the file
};

Processed process(const std::filesystem::path& path, win::HWND window = nullptr) {
  pictest::OpenFile file(path);
  Processed p;
  const dos::Handle handle = file.release();
  p.result = PICPROCESSMETAFILE(window, pictest::dosPath(path).c_str(), handle, &p.metafile, &p.width,
                                &p.height);
  p.closed = dos::Close(handle) != 0;
  return p;
}

// Plays for a window into a memory context of a bitmap of its client size; the bitmap is the
// caller's to delete.
win::HBITMAP play(win::HWND window, win::HMETAFILE metafile, int16_t xExtent, int16_t yExtent) {
  win::RECT all{0, 0, 0, 0};
  win::GetClientRect(window, &all);
  const win::HDC dc = win::CreateCompatibleDC(nullptr);
  const win::HBITMAP bitmap = win::CreateBitmap(all.right, all.bottom, 1, 24, nullptr);
  win::SelectObject(dc, bitmap);
  win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  EXPECT_EQ(PICDRAWMETAFILE(window, dc, metafile, xExtent, yExtent), 1);
  // The context's own state is back as it was.
  EXPECT_EQ(win::GetMapMode(dc), win::MM_TEXT);
  win::DeleteDC(dc);
  return bitmap;
}

class PicMetafile : public pictest::PicFolderTest {};

TEST_F(PicMetafile, PlaceableExtentsComeFromTheBoundingBox) {
  struct Case {
    int16_t left, top, right, bottom;
    int16_t width, height;
  };
  constexpr Case kCases[] = {{-100, -50, 100, 50, 200, 100}, {0, 0, 300, 40, 300, 40},
                             {-32768, -32768, 32767, 32767, 32767, 32767}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    const Processed p = process(write("m.wmf", metafile(true, c.left, c.top, c.right, c.bottom)));
    ASSERT_EQ(p.result, 0);
    EXPECT_NE(p.metafile, 0);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_TRUE(p.closed);
    win::DeleteMetaFile(p.metafile);
  }
}

// Damaged and foreign files give their ids; the file is closed and no memory is kept.
TEST_F(PicMetafile, DamagedFilesGiveTheirIds) {
  std::vector<uint8_t> unknownType = metafile(true);
  picPutLe16(unknownType, 22, 7);
  std::vector<uint8_t> badRecord = metafile(true);
  picPutLe32(badRecord, 40, 0xFFFF);
  std::vector<uint8_t> plainBadRecord = metafile(false);
  picPutLe32(plainBadRecord, 18, 1);
  std::vector<uint8_t> overstated = metafile(true);
  picPutLe32(overstated, 28, picLe32(overstated, 28) + 11);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint16_t expected;
  };
  const Case kCases[] = {
      {"empty", {}, kPicMsgUnreadable},
      {"three bytes", {0xD7, 0xCD, 0xC6}, kPicMsgUnreadable},
      {"placeable key only", {0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, kPicMsgUnreadable},
      {"size past the end", overstated, kPicMsgUnreadable},
      {"unknown type", unknownType, kPicMsgNotPicture},
      {"record past the end", badRecord, kPicMsgBadRecords},
      {"plain, record too short", plainBadRecord, kPicMsgNotPicture},
      {"a bitmap", pictest::bitmapFile(pictest::Header::Windows, 2, 2, 8), kPicMsgNotPicture},
  };
  const size_t blocks = win::GlobalBlockCountForTesting();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Processed p = process(write("d.wmf", c.bytes));
    EXPECT_EQ(p.result, c.expected);
    EXPECT_EQ(p.metafile, 0);
    EXPECT_TRUE(p.closed);
  }
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
}

// The picture's extents fill the client area: the rectangle over the left half of a 200 x 100
// window extent covers the left half of the client area, whatever its shape.
TEST_F(PicMetafile, PlayingScalesTheExtentsToTheClientArea) {
  const Processed p = process(write("m.wmf", metafile(true)));
  ASSERT_EQ(p.result, 0);
  const Window window(40, 40);
  const win::HBITMAP bitmap = play(window.get(), p.metafile, p.width, p.height);
  const auto surface = win::SurfaceOfBitmap(bitmap);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(surface->pixel(18, 38), 0xFF0000u);
  EXPECT_EQ(surface->pixel(22, 2), 0xFFFFFFu);
  win::DeleteObject(bitmap);
  win::DeleteMetaFile(p.metafile);
  EXPECT_EQ(PICDRAWMETAFILE(window.get(), nullptr, p.metafile, 1, 1), 0);
}

// A plain metafile is loaded by its name and takes the window's client size as its extents.
TEST_F(PicMetafile, PlainMetafilesTakeTheClientSize) {
  const Window window(64, 48);
  const Processed p = process(write("plain.wmf", metafile(false)), window.get());
  ASSERT_EQ(p.result, 0);
  EXPECT_NE(p.metafile, 0);
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 48);
  EXPECT_TRUE(p.closed);
  win::DeleteMetaFile(p.metafile);
}

// Every metafile of the drawing programs loads or is refused with an id, and plays without a fault.
TEST(PicMetafileFixtures, DrawingProgramsMetafilesPlay) {
  if (!pictest::haveFixtures()) GTEST_SKIP() << "no shared picture fixtures beside the project";
  const auto pngs = std::filesystem::path(ZB_LIB_DIR).parent_path() / "pictures";
  std::filesystem::create_directories(pngs);
  std::vector<std::filesystem::path> files{pictest::fixtures() / "other/drawing.wmf",
                                           pictest::fixtures() / "other/drawing.emf",
                                           pictest::fixtures() / "wmf-rogue/test11.wmf"};
  for (const auto& entry : std::filesystem::directory_iterator(pictest::fixtures() / "wmf")) {
    files.push_back(entry.path());
  }
  const size_t objects = win::GdiObjectCountForTesting();
  const Window window(320, 240);
  int played = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const Processed p = process(path, window.get());
    EXPECT_TRUE(p.closed);
    if (p.result != 0) {
      EXPECT_TRUE(p.result == kPicMsgUnreadable || p.result == kPicMsgNotPicture) << p.result;
      continue;
    }
    const win::HBITMAP bitmap = play(window.get(), p.metafile, p.width, p.height);
    win::SaveBitmapAsPng(bitmap, (pngs / (path.stem().string() + ".png")).c_str());
    win::DeleteObject(bitmap);
    win::DeleteMetaFile(p.metafile);
    ++played;
  }
  EXPECT_GE(played, 17);
  EXPECT_EQ(win::GdiObjectCountForTesting(), objects);
}

}  // namespace
