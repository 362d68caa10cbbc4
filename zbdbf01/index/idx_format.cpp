// Index file headers (see idx_format.h for the layouts).
#include "zbdbf01/index/idx_format.h"

#include <algorithm>
#include <cstring>

#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/storage/dbf_bytes.h"

namespace idx {

using dbf::readLe16;
using dbf::readLe32;
using dbf::writeLe16;
using dbf::writeLe32;

// Turns the headers of index files into structs and back. Each KeyHeader decoder tests the span's
// length once, reads fixed offsets and hands the result to checkKeyHeader, so a caller gets a
// geometry that fits its page or nothing. The page encoders clear the whole page before placing
// values, so a field they skip is zero; they check nothing, and entrySizeFor followed by
// maxKeysFor gives the geometry of a new index. Text is read by textAt, which stops at a NUL or
// the end of the span, and written by putText, which leaves room for a NUL.
std::string textAt(std::span<const uint8_t> b, size_t at, size_t n) {
  if (at >= b.size()) return {};
  n = std::min(n, b.size() - at);
  const auto* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, n));
}

namespace {

// Keeps at most n - 1 characters and zero-fills the rest, so the 11-byte tag name holds 10. n must
// be at least 1, since n - 1 is unsigned, and the field must lie inside b.
void putText(std::span<uint8_t> b, size_t at, size_t n, const std::string& text) {
  std::fill_n(b.begin() + at, n, 0);
  std::copy_n(text.begin(), std::min(text.size(), n - 1), b.begin() + at);
}

// Page and block numbers stay below 2^25 (16 GB of blocks is far past any 32-bit offset).
bool pageNumberFits(uint32_t n) { return (n >> 16) < 0x200; }

}  // namespace

uint16_t entrySizeFor(Kind kind, uint16_t keyLength) {
  switch (kind) {
    case Kind::kNdx2: return static_cast<uint16_t>(keyLength + 4);
    // Room for two 4-byte numbers and the key, rounded up to a multiple of 4: a 10-byte key needs
    // 18 and gets 21 & ~3 = 20.
    case Kind::kNdx3: return static_cast<uint16_t>((keyLength + 11) & ~3);
    // Room for one 4-byte number only: 10 + 4 = 14 rounds up to 16 (17 & ~3).
    case Kind::kMdx: return static_cast<uint16_t>((keyLength + 7) & ~3);
    case Kind::kNtx: return static_cast<uint16_t>(keyLength + 8);
  }
  return 0;
}

uint16_t maxKeysFor(Kind kind, uint16_t entrySize) {
  // Guards the divisions below; entrySizeFor gives 0 for a kind outside the enum.
  if (entrySize == 0) return 0;
  switch (kind) {
    case Kind::kNdx2: return static_cast<uint16_t>(509 / entrySize);
    case Kind::kNdx3: return static_cast<uint16_t>(504 / entrySize);
    // A 12-byte number key has 16-byte entries, so 1012 / 16 gives 63 keys and the remainder is
    // dropped.
    case Kind::kMdx: return static_cast<uint16_t>((kMdxPageSize - 12) / entrySize);
    case Kind::kNtx: return 0;
  }
  return 0;
}

bool checkKeyHeader(Kind kind, const KeyHeader& h, uint16_t pageSize) {
  const uint16_t limit = kind == Kind::kNtx ? kNtxMaxKeyLength : kMaxKeyLength;
  // Root 0 passes: idxInsertEntry takes a tag with that root for an empty tree.
  if (!pageNumberFits(h.nextFree) || !pageNumberFits(h.root)) return false;
  if (h.keyLength == 0 || h.keyLength > limit) return false;
  // The first test keeps the difference from going negative. Rounding reaches 11 at most: a 9-byte
  // key in the dBASE III form takes 20 bytes.
  if (h.entrySize < h.keyLength || h.entrySize - h.keyLength > 11) return false;
  // Three keys at least, so that a split inner page keeps a key in either half; the entries and
  // the trailing child of an inner page must lie inside the page.
  if (h.maxKeys < 3) return false;
  const PageLayout& layout = layoutOf(kind);
  // A key must end inside its own entry, or it would run into the next one.
  if (h.entrySize < layout.keyOffset + h.keyLength) return false;
  return pageFits(layout, h.maxKeys, h.entrySize, pageSize);
}

std::optional<KeyHeader> decodeNdx3Header(std::span<const uint8_t> b) {
  // This one test covers the reads below: the last field, the expression, ends at 24 + 220 = 244.
  if (b.size() < kNdx3HeaderRead) return std::nullopt;
  KeyHeader h;
  h.root = readLe32(b, 0);
  h.nextFree = readLe32(b, 4);
  h.keyLength = readLe16(b, 12);
  h.maxKeys = readLe16(b, 14);
  h.keyType = readLe16(b, 16) == 0 ? 'C' : 'F';
  h.entrySize = readLe16(b, 18);
  // The value at 20 chooses which byte holds the flags. In the first case other bits are dropped,
  // so a stored 0x58 gives 0x48; in the second only uniqueness can be told.
  h.flags = readLe16(b, 20) == 2 ? static_cast<uint8_t>(b[8] & (kKeyDescending | kKeyUnique))
                                 : static_cast<uint8_t>(b[23] != 0 ? kKeyUnique : 0);
  h.expression = textAt(b, 24, kExpressionSize);
  if (!checkKeyHeader(Kind::kNdx3, h, kNdxPageSize)) return std::nullopt;
  return h;
}

std::optional<KeyHeader> decodeNdx2Header(std::span<const uint8_t> b) {
  if (b.size() < kNdx2HeaderRead) return std::nullopt;
  // Below 2 the key length would wrap around; exactly 2 gives length 0, which checkKeyHeader
  // refuses. The sum is an int, so 254 or 255 in byte 6 can never match.
  if (b[6] < 2 || b[7] != b[6] + 2) return std::nullopt;
  KeyHeader h;
  h.root = readLe16(b, 2);
  h.nextFree = readLe16(b, 4);
  h.keyLength = static_cast<uint16_t>(b[6] - 2);
  h.entrySize = b[7];
  h.maxKeys = b[8];
  h.keyType = b[9] == 0 ? 'C' : 'F';
  h.expression = textAt(b, 10, kExpressionSize);
  if (!checkKeyHeader(Kind::kNdx2, h, kNdxPageSize)) return std::nullopt;
  return h;
}

std::optional<KeyHeader> decodeNtxHeader(std::span<const uint8_t> b) {
  if (b.size() < kNtxHeaderRead) return std::nullopt;
  // keyType keeps its default C, as no type is read from this header.
  KeyHeader h;
  h.root = readLe32(b, 4);
  h.nextFree = readLe32(b, 8);
  h.entrySize = readLe16(b, 12);
  h.keyLength = readLe16(b, 14);
  h.decimals = readLe16(b, 16);
  h.maxKeys = readLe16(b, 18);
  // Only the value 1 means unique here, unlike byte 23 of an NDX header, where any non-zero byte
  // does.
  h.flags = readLe16(b, 278) == 1 ? kKeyUnique : 0;
  h.expression = textAt(b, 22, kNtxExpressionSize - 1);
  // Roots are byte offsets of whole pages past the header page.
  if (h.root < kNtxPageSize || h.root % kNtxPageSize != 0) return std::nullopt;
  if (!checkKeyHeader(Kind::kNtx, h, kNtxPageSize)) return std::nullopt;
  return h;
}

std::optional<KeyHeader> decodeTagHeader(std::span<const uint8_t> b) {
  if (b.size() < kTagHeaderRead) return std::nullopt;
  // nextFree stays 0, because the next free block belongs to the whole MDX file and is read by
  // MdxFileHeader::decode.
  KeyHeader h;
  h.root = readLe32(b, 0);
  h.flags = static_cast<uint8_t>(b[8] & (kKeyDescending | kKeySingleField | kKeyUnique));
  h.keyType = static_cast<char>(b[9]);
  h.keyLength = readLe16(b, 12);
  h.maxKeys = readLe16(b, 14);
  h.entrySize = readLe16(b, 18);
  h.expression = textAt(b, 24, kExpressionSize);
  // compareKeys picks its method by this letter and would read an unknown one as a double.
  if (h.keyType != 'C' && h.keyType != 'N' && h.keyType != 'D') return std::nullopt;
  if (!checkKeyHeader(Kind::kMdx, h, kMdxPageSize)) return std::nullopt;
  return h;
}

void encodeNdx3Header(const KeyHeader& h, std::span<uint8_t> page) {
  std::fill(page.begin(), page.end(), 0);
  writeLe32(page, 0, h.root);
  writeLe32(page, 4, h.nextFree);
  writeLe16(page, 12, h.keyLength);
  writeLe16(page, 14, h.maxKeys);
  writeLe16(page, 16, h.keyType == 'C' ? 0 : 1);
  writeLe16(page, 18, h.entrySize);
  // The key type letter as other writers put it at 9 (readers that take the type from there
  // compare keys by it); the value at 20 stays 0, so the flags at 8 stay unread.
  page[9] = h.keyType == 'C' ? 'C' : 'N';
  page[23] = (h.flags & kKeyUnique) ? 1 : 0;
  putText(page, 24, kExpressionSize, h.expression);
}

void encodeNdx2Header(const KeyHeader& h, std::span<uint8_t> page) {
  std::fill(page.begin(), page.end(), 0);
  writeLe16(page, 2, static_cast<uint16_t>(h.root));
  writeLe16(page, 4, static_cast<uint16_t>(h.nextFree));
  // Both sizes come from keyLength, not from h.entrySize, so they pass the decoder's test of byte
  // 7 against byte 6: a 10-byte key writes 12 and 14.
  page[6] = static_cast<uint8_t>(h.keyLength + 2);
  page[7] = static_cast<uint8_t>(h.keyLength + 4);
  page[8] = static_cast<uint8_t>(h.maxKeys);
  page[9] = h.keyType == 'C' ? 0 : 1;
  putText(page, 10, kExpressionSize, h.expression);
}

void encodeTagHeader(const KeyHeader& h, std::span<uint8_t> page) {
  std::fill(page.begin(), page.end(), 0);
  writeLe32(page, 0, h.root);
  page[8] = h.flags;
  page[9] = static_cast<uint8_t>(h.keyType);
  writeLe16(page, 12, h.keyLength);
  writeLe16(page, 14, h.maxKeys);
  writeLe16(page, 16, h.keyType == 'D' ? 1 : 0);
  writeLe16(page, 18, h.entrySize);
  writeLe16(page, 20, 2);
  putText(page, 24, kExpressionSize, h.expression);
}

std::optional<MdxFileHeader> MdxFileHeader::decode(std::span<const uint8_t> b) {
  if (b.size() < kMdxHeaderRead) return std::nullopt;
  MdxFileHeader h;
  h.version = b[0];
  h.dbfName = textAt(b, 4, 16);
  h.blocksPerPage = readLe16(b, 20);
  // Other writers keep data of their own in bytes 30-31: the count is the 16-bit value.
  h.tagsInUse = readLe16(b, 28);
  h.nextFreeBlock = readLe32(b, 32);
  // Pages are 1024 bytes: any other block count would misplace every page.
  if (h.blocksPerPage != kMdxPageSize / kBlockSize) return std::nullopt;
  if (h.tagsInUse > kMdxMaxTags || !pageNumberFits(h.nextFreeBlock)) return std::nullopt;
  // A lower number would hand out blocks of the file header or the tag table as new pages.
  if (h.nextFreeBlock < kMdxFirstTagBlock) return std::nullopt;
  return h;
}

void MdxFileHeader::encodeCounts(std::span<uint8_t> b) const {
  // Writes two bytes only, so what other writers keep in bytes 30-31 survives.
  writeLe16(b, 28, static_cast<uint16_t>(tagsInUse));
  writeLe32(b, 32, nextFreeBlock);
}

void encodeNewMdxHeader(std::span<uint8_t> page, const std::string& dbfName, uint8_t year,
                        uint8_t month, uint8_t day) {
  // Also leaves the tag count at 28 zero, as a new file has no tags.
  std::fill(page.begin(), page.end(), 0);
  page[0] = 2;
  page[1] = year;
  page[2] = month;
  page[3] = day;
  putText(page, 4, 16, dbfName);
  writeLe16(page, 20, kMdxPageSize / kBlockSize);
  writeLe16(page, 22, kMdxPageSize);
  page[24] = 1;
  page[25] = kMdxTagSlots;
  page[26] = kMdxTagEntrySize;
  writeLe32(page, 32, kMdxFirstTagBlock);
  page[44] = year;
  page[45] = month;
  page[46] = day;
}

std::optional<MdxTagEntry> MdxTagEntry::decode(std::span<const uint8_t> b) {
  if (b.size() < kMdxTagEntrySize) return std::nullopt;
  MdxTagEntry e;
  e.headerBlock = readLe32(b, 0);
  e.name = textAt(b, 4, 11);
  e.singleField = b[15];
  e.left = b[16];
  e.right = b[17];
  e.parent = b[18];
  e.keyType = static_cast<char>(b[20]);
  return e;
}

void MdxTagEntry::encode(std::span<uint8_t> b) const {
  // Clears one entry, not the whole span, so entries after it in a larger buffer are kept.
  std::fill_n(b.begin(), kMdxTagEntrySize, 0);
  writeLe32(b, 0, headerBlock);
  putText(b, 4, 11, name);
  b[15] = singleField;
  b[16] = left;
  b[17] = right;
  b[18] = parent;
  b[19] = 2;
  b[20] = static_cast<uint8_t>(keyType);
}

}  // namespace idx
