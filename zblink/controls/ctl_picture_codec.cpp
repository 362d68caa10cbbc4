// Stored forms of pictures and picture files (see ctl_picture_codec.h).
#include "zblink/controls/ctl_picture_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/metafile.h"
#include "platform/kernel/memory.h"
#include "platform/keyboard/keyboard.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_messages.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_pic.h"

namespace {

// Turns pictures into column values and back, and looks for picture files along a directory list.
// When a value is read, a decoder yields the bytes and a second function builds the device object
// from them. Storing runs the other way, from device object to bytes to the matching encoder. Long
// binary columns carry the bytes themselves, while character columns carry hex digits that pass
// through one pair of chunking helpers. Functions that can fail return 0 or a message id, and
// decoded bytes are meaningful only after 0.
constexpr uint32_t kPicReserve = 5;           // bytes of room a stored character value keeps
constexpr size_t kPicMinBitmapDigits = 28;    // a file header
constexpr size_t kPicNameLengthMax = 80;
constexpr size_t kPicBmpFileHeader = 14, kPicBmpHeads = 54;
constexpr uint32_t kPicHexChunk = 0x7FFF;     // bytes per hexify call (its count is 16 bits)
constexpr std::string_view kPicMetaHeaders[] = {"01000900", "02000900"};

bool picIsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool picAllHex(std::string_view s) { return std::all_of(s.begin(), s.end(), picIsHexDigit); }

// Only s is upper-cased for the comparison, so tail must be given in capitals.
bool picEndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (win::AnsiUpperChar(s[s.size() - tail.size() + i]) != tail[i]) return false;
  return true;
}

// Appends after whatever out already holds, which lets the metafile encoder write extents and bits
// in two calls. A size of 70000 would go as chunks of 32767, 32767 and 4466 bytes.
void picAppendHex(std::string* out, const uint8_t* bytes, uint32_t size) {
  const size_t start = out->size();
  out->resize(start + 2 * size_t{size});
  for (uint32_t done = 0; done < size;) {
    const uint32_t n = std::min(size - done, kPicHexChunk);
    BCVHEXIFY(out->data() + start + 2 * size_t{done}, bytes + done, static_cast<uint16_t>(n));
    done += n;
  }
}

// Even-length hex digits into bytes; false for anything else.
bool picDecodeHex(std::string_view digits, std::vector<uint8_t>* bytes) {
  // An empty text passes both tests and gives an empty vector. On failure bytes is left as it was.
  if (digits.size() % 2 != 0 || !picAllHex(digits)) return false;
  bytes->resize(digits.size() / 2);
  for (size_t done = 0; done < digits.size();) {
    // This count is in digits, at most 65534: it fits 16 bits and stays even, which keeps done / 2
    // exact.
    const size_t n = std::min<size_t>(digits.size() - done, 2 * size_t{kPicHexChunk});
    BCVDEHEXIFY(bytes->data() + done / 2, digits.data() + done, static_cast<uint16_t>(n));
    done += n;
  }
  return true;
}

// The caller must make sure that at + 3 lies inside b. The top byte is widened before its shift
// because 0x80 or more shifted by 24 does not fit a signed int.
uint32_t picLe32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A whole .BMP image: its file header's total size and bits offset lie within the bytes.
bool picIsWholeImage(std::vector<uint8_t>& image) {
  // The size test has to come first, since it covers the header reads below, up to offset 13.
  if (image.size() < kPicBmpHeads || image[0] != 'B' || image[1] != 'M') return false;
  const uint32_t total = picLe32(image, 2), bitsOffset = picLe32(image, 10);
  if (total < kPicBmpHeads || total > image.size() || bitsOffset < kPicBmpHeads || bitsOffset > total) return false;
  // Bytes after the stated total are dropped: a 100-byte value whose header says 90 becomes 90
  // bytes.
  image.resize(total);
  return true;
}

bool picHasMetaHeaderAt(std::string_view value, size_t at) {
  // Keeps substr in range, and a match also proves to the caller that the characters in front of
  // the header exist.
  if (value.size() < at + 8) return false;
  const std::string_view head = value.substr(at, 8);
  return std::any_of(std::begin(kPicMetaHeaders), std::end(kPicMetaHeaders),
                     [head](std::string_view h) { return head == h; });
}

// The cast restores the sign: bytes 0x18 0xFC make 0xFC18, which is -1000.
int16_t picExtentOf(const uint8_t* b) { return static_cast<int16_t>(b[0] | b[1] << 8); }

}  // namespace

bool vbcIsLongBinaryType(uint16_t nativeType) { return nativeType >= 101 && nativeType <= 103; }

uint16_t vbcEncodeBitmapValue(const uint8_t* image, uint32_t size, bool character, std::string* out) {
  out->clear();
  if (!character) {
    out->assign(reinterpret_cast<const char*>(image), size);
    return 0;
  }
  // Widened to 64 bits so that a size near the 32-bit limit cannot wrap round and pass the test.
  if ((uint64_t{size} + kPicReserve) * 2 > kPicMaxCharacterValue) return kMsgBitmapTooLarge;
  picAppendHex(out, image, size);
  return 0;
}

uint16_t vbcEncodeMetafileValue(const uint8_t* bits, uint32_t size, int16_t xExt, int16_t yExt, bool character,
                                std::string* out) {
  out->clear();
  if (!character) {
    out->assign(reinterpret_cast<const char*>(bits), size);
    return 0;
  }
  // The 4 extent bytes are paid for by the reserve: at the largest size, 31995, the text has 8 +
  // 63990 = 63998 digits.
  if ((uint64_t{size} + kPicReserve) * 2 > kPicMaxCharacterValue) return kMsgMetafileTooLarge;
  const uint8_t extents[4] = {static_cast<uint8_t>(xExt), static_cast<uint8_t>(static_cast<uint16_t>(xExt) >> 8),
                              static_cast<uint8_t>(yExt), static_cast<uint8_t>(static_cast<uint16_t>(yExt) >> 8)};
  picAppendHex(out, extents, 4);
  picAppendHex(out, bits, size);
  return 0;
}

uint16_t vbcDecodeBitmapValue(std::string_view value, bool character, std::vector<uint8_t>* image) {
  image->clear();
  if (!character) {
    image->assign(value.begin(), value.end());
  } else {
    const bool fileName = value.size() <= kPicNameLengthMax && picEndsWithNoCase(value, ".BMP");
    if (value.size() < kPicMinBitmapDigits || fileName || !picDecodeHex(value, image)) return kMsgBadBitmapHex;
  }
  // Both column kinds end here, so long binary bytes get the same header check as decoded digits.
  return picIsWholeImage(*image) ? 0 : kMsgBadBitmapHex;
}

uint16_t vbcDecodeMetafileValue(std::string_view value, bool character, std::vector<uint8_t>* bits, int16_t* xExt,
                                int16_t* yExt) {
  bits->clear();
  *xExt = *yExt = 0;
  if (!character) {
    // Copied as they are, even when empty. The extents stay 0 because this form carries none.
    bits->assign(value.begin(), value.end());
    return 0;
  }
  if (value.size() <= kPicNameLengthMax && picEndsWithNoCase(value, ".WMF")) return kMsgBadMetafileHex;
  std::vector<uint8_t> extents;
  // The two forms cannot both match: a header 4 characters in puts "0900" at position 8, where the
  // hex form needs "0100" or "0200".
  if (picHasMetaHeaderAt(value, 8) && picDecodeHex(value.substr(0, 8), &extents)) {
    if (!picDecodeHex(value.substr(8), bits)) return kMsgBadMetafileHex;
  } else if (picHasMetaHeaderAt(value, 4)) {  // the old form: the extents' raw bytes
    extents.assign(value.begin(), value.begin() + 4);
    if (!picDecodeHex(value.substr(4), bits)) return kMsgBadMetafileHex;
  } else {
    return kMsgBadMetafileHex;
  }
  *xExt = picExtentOf(extents.data());
  *yExt = picExtentOf(extents.data() + 2);
  return 0;
}

uint16_t vbcBitmapOfImage(std::vector<uint8_t>& image, win::HBITMAP* bitmap, win::HPALETTE* palette) {
  *palette = 0;
  *bitmap = image.empty() ? 0 : PICBITMAPFROMDIB(palette, image.data());
  return *bitmap ? 0 : kMsgBitmapFromData;
}

uint16_t vbcMetafileOfBits(const std::vector<uint8_t>& bits, win::HMETAFILE* metafile) {
  *metafile = 0;
  // A movable block of 0 bytes would have no memory to lock, so at least 1 byte is requested.
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, std::max<size_t>(bits.size(), 1));
  if (!block) return kMsgNoMemory;
  if (void* p = win::GlobalLock(block)) {
    if (!bits.empty()) std::memcpy(p, bits.data(), bits.size());
    win::GlobalUnlock(block);
  }
  *metafile = win::SetMetaFileBits(block);
  if (*metafile) return 0;
  // On success the block belongs to the metafile and must not be freed, so only a failure releases
  // it here.
  win::GlobalFree(block);
  return kMsgMetafileFromData;
}

uint16_t vbcStoredBitmap(win::HBITMAP bitmap, bool character, std::string* out) {
  out->clear();
  BmpImage* image = PICDIBFROMBITMAP(nullptr, bitmap, 0, 0, 0);
  if (!image) return kMsgDibFromPicture;
  // The image's length is read from its own file header, low byte first: 0x36 0x10 0 0 means 4150
  // bytes.
  const uint32_t size = static_cast<uint32_t>(image[2] | image[3] << 8 | image[4] << 16) |
                        static_cast<uint32_t>(image[5]) << 24;
  const uint16_t rc = vbcEncodeBitmapValue(image, size, character, out);
  // The encoder has copied what it needs into out, so the image is released whether or not it
  // fitted.
  MEMFREE(nullptr, image);
  return rc;
}

uint16_t vbcStoredMetafile(win::HMETAFILE* metafile, int16_t xExt, int16_t yExt, bool character, std::string* out) {
  out->clear();
  // This call turns the metafile into a memory block and ends the old handle, which is why the
  // caller's handle is passed by pointer and replaced below.
  win::HGLOBAL bits = win::GetMetaFileBits(*metafile);
  if (!bits) return kMsgMetafileBits;
  const auto* p = static_cast<const uint8_t*>(win::GlobalLock(bits));
  uint16_t rc = kMsgMetafileBits;
  if (p) rc = vbcEncodeMetafileValue(p, static_cast<uint32_t>(win::GlobalSize(bits)), xExt, yExt, character, out);
  win::GlobalUnlock(bits);
  *metafile = win::SetMetaFileBits(bits);  // the bits go back to the picture in every case
  return rc;
}

uint16_t vbcCheckPictureFileName(std::string_view name, bool bitmap) {
  const bool valid = name.size() >= 5 && name.size() <= kPicNameLengthMax &&
                     picEndsWithNoCase(name, bitmap ? ".BMP" : ".WMF");
  if (valid) return 0;
  return bitmap ? kMsgBitmapFileName : kMsgMetafileFileName;
}

std::vector<std::string> vbcPictureFileCandidates(std::string_view name, const char* filePath, bool bitmap) {
  std::vector<std::string> paths{std::string(name)};
  if ((bitmap && name.size() > 1 && name[1] == ':') || !filePath) return paths;
  std::string_view list = filePath;
  // For A.BMP and the list "C:\PIX;;D:\" this adds C:\PIX\A.BMP and D:\A.BMP; the empty entry is
  // skipped and no second backslash is added.
  while (!list.empty()) {
    const size_t end = std::min(list.find(';'), list.size());
    const std::string_view dir = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    if (dir.empty()) continue;
    std::string path(dir);
    if (path.back() != '\\') path += '\\';
    paths.push_back(path.append(name));
  }
  return paths;
}

uint16_t vbcOpenPictureOnPath(std::string_view name, const char* filePath, bool bitmap, dos::Handle* file) {
  *file = 0;
  // The first path that opens wins, and its handle is left open for the caller to close.
  for (const std::string& path : vbcPictureFileCandidates(name, filePath, bitmap))
    if (dos::Open(path.c_str(), dos::kOpenRead | dos::kShareDenyNone, file) == 0) return 0;
  vbcSetErrorDetail(std::string(name).c_str());
  return bitmap ? kMsgOpenBitmapFile : kMsgOpenMetafile;
}
