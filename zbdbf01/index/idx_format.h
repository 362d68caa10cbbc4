// The index files of dBASE tables: NDX (dBASE II and dBASE III forms), MDX and NTX headers.
// Integers are little-endian (dbf_bytes.h). Pages are in idx_page.h.
//
// NDX, dBASE III form (512-byte pages; page n at n × 512; page 0 is this header):
//   offset size meaning
//   0      4    root page
//   4      4    next free page (the page count)
//   8      4    the key's flags (0x08 descending, 0x40 unique) when the value at 20 is 2; we write
//                0 there but the key type letter (C, or N for doubles) at 9, as other writers do
//   12     2    key length
//   14     2    keys per page: 504 / entry size
//   16     2    key type: 0 character, 1 numeric or date (an 8-byte double)
//   18     2    entry size: (key length + 11) rounded down to a multiple of 4
//   20     2    0 as we write it (other writers put 2 there and flags at 8)
//   23     1    1 = unique (read when the value at 20 is not 2: any non-zero byte)
//   24     220  key expression, NUL-terminated
//
// NDX, dBASE II form (512-byte pages):
//   0 2 zero; 2 2 root page; 4 2 next free page; 6 1 key length + 2; 7 1 entry size (key length
//   + 4, always byte 6 + 2); 8 1 keys per page: 509 / entry size; 9 1 key type (0 character,
//   1 numeric); 10 220 key expression.
//
// MDX file header (512-byte blocks, 1024-byte pages of 2 blocks):
//   0 1 version 2; 1 3 creation date (year - 1900, month, day); 4 16 base name of the DBF file;
//   20 2 blocks per page (2); 22 2 page size (1024); 24 1 production flag (1); 25 1 tag slots
//   (48); 26 1 tag entry length (32); 28 4 tags in use (read as
//   16 bits: other writers keep their own data in bytes 30-31); 32 4 next free block; 44 3 last update.
// The tag table: the 32 bytes at 512 are the anchor of the tag-name tree (byte 17: the root
// entry); entry k (from 1) at 512 + 32 × k:
//   0 4 block of the tag header; 4 11 tag name (NUL-padded); 15 1 0x10 single-field key;
//   16 1 left child; 17 1 right child; 18 1 parent; 19 1 2; 20 1 key type C, N or D.
// Names lower in plain byte order go left. Other writers do not always keep the tree, so a
// lookup falls back to the entries in order.
// Tag header (one page at its block):
//   0 4 root page (block); 4 4 blocks taken by the tag's pages; 8 1 flags (0x08 descending,
//   0x10 single field, 0x40 unique); 9 1 key type; 12 2 key length (12 for N); 14 2 keys per
//   page: (1024 - 12) / entry size; 16 2 1 for a D key; 18 2 entry size: (key length + 7)
//   rounded down to a multiple of 4; 20 2 2; 24 220 key expression.
//
// NTX header (1024-byte pages at byte offsets; read only):
//   4 4 offset of the root page; 8 4 offset of the first free page; 12 2 item size;
//   14 2 key length; 16 2 decimals of a numeric key; 18 2 items per page; 22 256 key expression;
//   278 2 1 = unique.
//
// Every value decoded here is checked before anything uses it: a header that fails a check is
// the file's "not a valid index" message, never a read outside a page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace idx {

enum class Kind : uint8_t { kNdx2 = 0, kNdx3 = 1, kMdx = 2, kNtx = 3 };

constexpr uint32_t kBlockSize = 512;        // page numbers count 512-byte blocks
constexpr uint16_t kNdxPageSize = 512;
constexpr uint16_t kMdxPageSize = 1024;
constexpr uint16_t kNtxPageSize = 1024;
constexpr uint16_t kMaxKeyLength = 100;
constexpr uint16_t kNtxMaxKeyLength = 250;
constexpr size_t kExpressionSize = 220;     // NDX and MDX key expressions
constexpr size_t kNtxExpressionSize = 256;  // read up to 255 characters

constexpr size_t kNdx3HeaderRead = 245;
constexpr size_t kNdx2HeaderRead = 231;
constexpr size_t kMdxHeaderRead = 47;
constexpr size_t kNtxHeaderRead = 280;
constexpr size_t kTagHeaderRead = 245;
constexpr size_t kMdxFileHeaderSize = 512;

constexpr uint32_t kMdxTagTable = 512;
constexpr uint32_t kMdxTagEntrySize = 32;
constexpr uint8_t kMdxMaxTags = 47;
constexpr uint8_t kMdxTagSlots = 48;
constexpr uint32_t kMdxFirstTagBlock = 4;   // blocks 0-3: file header and tag table

// Flags of a key as files store them.
constexpr uint8_t kKeyDescending = 0x08;
constexpr uint8_t kKeySingleField = 0x10;
constexpr uint8_t kKeyUnique = 0x40;

// The header values every kind shares, as the open takes them.
struct KeyHeader {
  uint32_t root = 0;
  uint32_t nextFree = 0;       // NDX: pages; MDX: blocks (file header); NTX: first free page
  uint16_t keyLength = 0;
  uint16_t entrySize = 0;
  uint16_t maxKeys = 0;
  uint16_t decimals = 0;       // NTX numeric keys
  char keyType = 'C';          // C, F (NDX and NTX numbers), N (MDX numbers), D
  uint8_t flags = 0;           // kKey...
  std::string expression;
};

// Header checks shared by every kind: page numbers within 2^25 blocks, entries fit the page,
// key length within its limit, entry size at most 11 bytes past the key.
bool checkKeyHeader(Kind kind, const KeyHeader& h, uint16_t pageSize);

// Decoders answer nothing for a span too short or values that fail the checks.
std::optional<KeyHeader> decodeNdx3Header(std::span<const uint8_t> b);
std::optional<KeyHeader> decodeNdx2Header(std::span<const uint8_t> b);
std::optional<KeyHeader> decodeNtxHeader(std::span<const uint8_t> b);
// An MDX tag header: root, flags, key type, key length, keys per page, entry size, expression.
std::optional<KeyHeader> decodeTagHeader(std::span<const uint8_t> b);

// Encoders write a whole header page (zero-filled first) of a new index.
void encodeNdx3Header(const KeyHeader& h, std::span<uint8_t> page);
void encodeNdx2Header(const KeyHeader& h, std::span<uint8_t> page);
void encodeTagHeader(const KeyHeader& h, std::span<uint8_t> page);

// The entry geometry of a key length by kind.
uint16_t entrySizeFor(Kind kind, uint16_t keyLength);
uint16_t maxKeysFor(Kind kind, uint16_t entrySize);

struct MdxFileHeader {
  uint8_t version = 2;
  std::string dbfName;         // as stored (OEM for an IBM PC table)
  uint16_t blocksPerPage = 2;
  uint32_t tagsInUse = 0;
  uint32_t nextFreeBlock = kMdxFirstTagBlock;

  // Needs kMdxHeaderRead bytes; checks blocks per page and the tag count.
  static std::optional<MdxFileHeader> decode(std::span<const uint8_t> b);
  // Fields into an existing header image (at least kMdxHeaderRead bytes).
  void encodeCounts(std::span<uint8_t> b) const;
};

// A fresh MDX file header for a table's base name, dated.
void encodeNewMdxHeader(std::span<uint8_t> page, const std::string& dbfName, uint8_t year,
                        uint8_t month, uint8_t day);

struct MdxTagEntry {
  uint32_t headerBlock = 0;
  std::string name;            // at most 10 characters
  uint8_t singleField = 0;
  uint8_t left = 0, right = 0, parent = 0;
  char keyType = 'C';

  static std::optional<MdxTagEntry> decode(std::span<const uint8_t> b);
  void encode(std::span<uint8_t> b) const;
};

inline uint32_t mdxTagEntryOffset(uint32_t entry) { return kMdxTagTable + kMdxTagEntrySize * entry; }

// A NUL-terminated text of at most n bytes of b.
std::string textAt(std::span<const uint8_t> b, size_t at, size_t n);

}  // namespace idx
