// Pictures as column values: bitmaps and metafiles stored as hex digits or bytes and read back, the
// size limits of a character column, metafile extents that survive zero bytes, damaged values, and
// picture files found along pFilePath.
#include "zblink/controls/ctl_picture_codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "zblink/controls/ctl_messages.h"
#include "zmutl01/include/zb_pic.h"
#include "zmutl01/tests/pic_test_support.h"

namespace ctl_picture_test {

using pictest::Header;

// Each test takes raw bytes through the picture codec to a stored column value and back, and then
// on to GDI handles. Decoding checks a value and returns the image bytes, and a separate step
// makes the bitmap or metafile from them, so damage can show up at either point. Calls return 0 or
// a message id. Handles made on the way are deleted by the test that made them. The last test
// looks for files in real directories.
std::string asText(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A metafile that fills a rectangle of its window.
std::vector<uint8_t> metafileBits() {
  // Metafile records put the vertical value before the horizontal one, so {100, 200} is a window
  // 200 wide and 100 high, the same extents the round trip below passes as x and y.
  return pictest::metafileBytes({{0x020B, {0, 0}}, {0x020C, {100, 200}}, {0x041B, {90, 180, 10, 20}}}, nullptr);
}

TEST(PictureValue, BitmapsComeBackFromCharacterAndBinaryColumns) {
  const std::vector<uint8_t> file = pictest::bitmapFile(Header::Windows, 7, 5, 8);
  for (bool character : {true, false}) {
    SCOPED_TRACE(character ? "character" : "long binary");
    std::string stored;
    ASSERT_EQ(vbcEncodeBitmapValue(file.data(), static_cast<uint32_t>(file.size()), character, &stored), 0);
    EXPECT_EQ(stored.size(), character ? 2 * file.size() : file.size());
    if (character) {
      EXPECT_EQ(stored.substr(0, 4), "424D");  // "BM", in upper-case digits throughout
      EXPECT_EQ(stored.find_first_of("abcdef"), std::string::npos);
    }
    std::vector<uint8_t> image;
    ASSERT_EQ(vbcDecodeBitmapValue(stored, character, &image), 0);
    EXPECT_EQ(image, file);
    win::HBITMAP bitmap = 0;
    win::HPALETTE palette = 0;
    ASSERT_EQ(vbcBitmapOfImage(image, &bitmap, &palette), 0);
    // The device bitmap stored again gives an image of the same pixels.
    std::string again;
    ASSERT_EQ(vbcStoredBitmap(bitmap, character, &again), 0);
    std::vector<uint8_t> second;
    ASSERT_EQ(vbcDecodeBitmapValue(again, character, &second), 0);
    win::HBITMAP bitmap2 = 0;
    win::HPALETTE palette2 = 0;
    ASSERT_EQ(vbcBitmapOfImage(second, &bitmap2, &palette2), 0);
    win::BITMAP a{}, b{};
    win::GetObject(bitmap, sizeof a, &a);
    win::GetObject(bitmap2, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 7);
    EXPECT_EQ(b.bmHeight, 5);
    for (win::HGDIOBJ o : {win::HGDIOBJ(bitmap), win::HGDIOBJ(bitmap2), win::HGDIOBJ(palette), win::HGDIOBJ(palette2)})
      if (o) win::DeleteObject(o);
  }
}

// The limit counts image bytes, not stored characters: 31995 bytes give 63990 digits, and one byte
// more is refused. Metafiles share it, although eight extent digits bring their text to 63998. The
// filler is no picture, so encoding must not depend on the content.
TEST(PictureValue, CharacterColumnsHoldImagesUpTo31995Bytes) {
  const std::vector<uint8_t> bytes(31996, 0xA5);
  std::string stored;
  EXPECT_EQ(vbcEncodeBitmapValue(bytes.data(), 31995, true, &stored), 0);
  EXPECT_EQ(stored.size(), 63990u);
  EXPECT_EQ(vbcEncodeBitmapValue(bytes.data(), 31996, true, &stored), kMsgBitmapTooLarge);
  EXPECT_EQ(vbcEncodeBitmapValue(bytes.data(), 31996, false, &stored), 0);  // long binary has no such limit
  EXPECT_EQ(vbcEncodeMetafileValue(bytes.data(), 31995, 1, 1, true, &stored), 0);
  EXPECT_EQ(stored.size(), 8u + 63990u);
  EXPECT_EQ(vbcEncodeMetafileValue(bytes.data(), 31996, 1, 1, true, &stored), kMsgMetafileTooLarge);
}

// Extents are 16-bit numbers stored low byte first, so one below 256 has a zero high byte. As a
// raw byte that zero could end the text early; as the digits 00 it is harmless.
TEST(PictureValue, MetafileExtentsSurviveZeroBytes) {
  const std::vector<uint8_t> bits = metafileBits();
  std::string stored;
  ASSERT_EQ(vbcEncodeMetafileValue(bits.data(), static_cast<uint32_t>(bits.size()), 200, 100, true, &stored), 0);
  // 200 is 0x00C8 and gives C800, 100 is 0x0064 and gives 6400.
  EXPECT_EQ(stored.substr(0, 16), "C800640001000900");  // 200 and 100 as digits, then the header
  EXPECT_EQ(stored.find('\0'), std::string::npos);
  std::vector<uint8_t> back;
  int16_t x = 0, y = 0;
  ASSERT_EQ(vbcDecodeMetafileValue(stored, true, &back, &x, &y), 0);
  EXPECT_EQ(back, bits);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  win::HMETAFILE metafile = 0;
  ASSERT_EQ(vbcMetafileOfBits(back, &metafile), 0);
  std::string again;
  // The handle goes in by address, so the call can change it; the value left in it afterwards is
  // the one to delete.
  ASSERT_EQ(vbcStoredMetafile(&metafile, x, y, true, &again), 0);
  EXPECT_EQ(again, stored);
  EXPECT_NE(metafile, 0u);  // the bits went back to the picture
  win::DeleteMetaFile(metafile);

  // The old form, with the extents' raw bytes in front: read when whole (257 x 514 has no zero
  // byte), refused when a zero byte cut it (200 is C8 00).
  std::string hex;
  // The bitmap encoder serves here because it writes plain digits with no extents in front, and
  // the old form needs its own four bytes there.
  ASSERT_EQ(vbcEncodeBitmapValue(bits.data(), static_cast<uint32_t>(bits.size()), true, &hex), 0);
  ASSERT_EQ(vbcDecodeMetafileValue(std::string("\x01\x01\x02\x02", 4) + hex, true, &back, &x, &y), 0);
  EXPECT_EQ(back, bits);
  EXPECT_EQ(x, 257);
  EXPECT_EQ(y, 514);
  EXPECT_EQ(vbcDecodeMetafileValue("\xC8", true, &back, &x, &y), kMsgBadMetafileHex);
}

TEST(PictureValue, DamagedValuesGiveMessageIds) {
  const std::vector<uint8_t> file = pictest::bitmapFile(Header::Windows, 4, 4, 24);
  std::string good;
  ASSERT_EQ(vbcEncodeBitmapValue(file.data(), static_cast<uint32_t>(file.size()), true, &good), 0);
  std::vector<uint8_t> overstated = file;
  // These are the low two bytes of the file header's total size, stored low byte first, so the
  // stated size becomes at least 65535.
  overstated[2] = 0xFF, overstated[3] = 0xFF;  // a total size past the data
  std::vector<uint8_t> badHeader = file;
  badHeader[14] = 99;  // no header has 99 bytes
  std::string overstatedHex, badHeaderHex;
  vbcEncodeBitmapValue(overstated.data(), static_cast<uint32_t>(overstated.size()), true, &overstatedHex);
  vbcEncodeBitmapValue(badHeader.data(), static_cast<uint32_t>(badHeader.size()), true, &badHeaderHex);
  // The rows are damaged in different ways. Dropping one digit leaves half a byte, while dropping
  // 20 removes ten whole bytes and leaves valid hex that is shorter than the size in its header.
  // Sixty zeros are 30 valid bytes without BM in front.
  const struct {
    const char* name;
    std::string value;
    bool character;
    uint16_t id;
  } cases[] = {
      {"27 digits", std::string(27, 'A'), true, kMsgBadBitmapHex},
      {"a file name", "PHOTO.BMP", true, kMsgBadBitmapHex},
      {"not hex", "ZZ" + good.substr(2), true, kMsgBadBitmapHex},
      {"odd digits", good.substr(0, good.size() - 1), true, kMsgBadBitmapHex},
      {"cut image", good.substr(0, good.size() - 20), true, kMsgBadBitmapHex},
      {"cut binary image", asText(file).substr(0, 60), false, kMsgBadBitmapHex},
      {"size past the data", overstatedHex, true, kMsgBadBitmapHex},
      {"not a bitmap", std::string(60, '0'), true, kMsgBadBitmapHex},
      {"unknown header", badHeaderHex, true, kMsgBitmapFromData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image;
    uint16_t rc = vbcDecodeBitmapValue(c.value, c.character, &image);
    // A value can pass decoding and still make no bitmap, so the second step runs only after the
    // first succeeds, and rc ends up with the id of whichever step refused.
    if (rc == 0) {
      win::HBITMAP bitmap = 0;
      win::HPALETTE palette = 0;
      rc = vbcBitmapOfImage(image, &bitmap, &palette);
      EXPECT_EQ(bitmap, 0u);
    }
    EXPECT_EQ(rc, c.id);
  }
  // The second value has good extents, C800 and 6400, but no metafile header after them; the third
  // starts its header correctly and fails on the letters ZZ.
  const struct {
    const char* name;
    std::string value;
  } metafiles[] = {{"a file name", "CHART.WMF"}, {"no header", "C800640041424344"}, {"not hex", "C80064000100090041ZZ"}};
  for (const auto& c : metafiles) {
    std::vector<uint8_t> bits;
    int16_t x = 0, y = 0;
    EXPECT_EQ(vbcDecodeMetafileValue(c.value, true, &bits, &x, &y), kMsgBadMetafileHex) << c.name;
  }
  win::HMETAFILE metafile = 0;
  EXPECT_EQ(vbcMetafileOfBits(std::vector<uint8_t>(18, 0x41), &metafile), kMsgMetafileFromData);
}

class PictureFiles : public pictest::PicFolderTest {};

TEST_F(PictureFiles, NamesAreSearchedAlongThePath) {
  // The name as given comes first, then each path entry in order. A backslash is added only where
  // the entry lacks one, and the empty entry between two semicolons is skipped. A bitmap name with
  // a drive letter is tried alone, while such a metafile name is still joined to each entry.
  const struct {
    const char* name;
    const char* path;
    bool bitmap;
    std::vector<std::string> tried;
  } cases[] = {
      {"A.BMP", "C:\\PICS;D:\\ART\\", true, {"A.BMP", "C:\\PICS\\A.BMP", "D:\\ART\\A.BMP"}},
      {"C:A.BMP", "C:\\PICS", true, {"C:A.BMP"}},
      {"C:A.WMF", "C:\\PICS;;X", false, {"C:A.WMF", "C:\\PICS\\C:A.WMF", "X\\C:A.WMF"}},
      {"A.BMP", nullptr, true, {"A.BMP"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vbcPictureFileCandidates(c.name, c.path, c.bitmap), c.tried) << c.name;

  // The extension must suit the kind of picture, in upper or lower case, and needs a name before
  // it.
  const struct {
    const char* name;
    bool bitmap;
    uint16_t id;
  } names[] = {{".BMP", true, kMsgBitmapFileName}, {"A.BMP", true, 0},          {"a.bmp", true, 0},
               {"A.WMF", true, kMsgBitmapFileName}, {"A.WMF", false, 0},        {"A.BMP", false, kMsgMetafileFileName}};
  for (const auto& n : names) EXPECT_EQ(vbcCheckPictureFileName(n.name, n.bitmap), n.id) << n.name;
  EXPECT_EQ(vbcCheckPictureFileName(std::string(77, 'x') + ".BMP", true), kMsgBitmapFileName);

  // A directory whose path is far longer than 128 characters, after one that does not exist.
  const std::filesystem::path deep = folder_ / std::string(60, 'd') / std::string(60, 'e') / std::string(40, 'f');
  std::filesystem::create_directories(deep);
  write((deep / "PIC.BMP").lexically_relative(folder_).string(), pictest::bitmapFile(Header::Windows, 2, 2, 8));
  const std::string dir = pictest::dosPath(deep);
  ASSERT_GT(dir.size(), 128u);
  // The missing directory comes first, so the search has to go on past an entry that fails.
  const std::string filePath = pictest::dosPath(folder_) + "\\none;" + dir;
  dos::Handle file = 0;
  ASSERT_EQ(vbcOpenPictureOnPath("PIC.BMP", filePath.c_str(), true, &file), 0);
  win::HPALETTE palette = 0;
  // Loading reads from the open handle but does not close it; that is left to the caller.
  const win::HBITMAP bitmap = PICLOADBMP(&palette, file);
  EXPECT_NE(bitmap, 0u);
  dos::Close(file);
  if (bitmap) win::DeleteObject(bitmap);
  if (palette) win::DeleteObject(palette);
  EXPECT_EQ(vbcOpenPictureOnPath("MISSING.BMP", filePath.c_str(), true, &file), kMsgOpenBitmapFile);
  EXPECT_EQ(vbcOpenPictureOnPath("MISSING.WMF", filePath.c_str(), false, &file), kMsgOpenMetafile);
}

}  // namespace ctl_picture_test
