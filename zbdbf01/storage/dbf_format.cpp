// Decoding and encoding of the DBF header records (layout in dbf_format.h).
#include "zbdbf01/storage/dbf_format.h"

#include <algorithm>

#include "zbdbf01/storage/dbf_bytes.h"

namespace dbf {

// Turns DBF header and descriptor bytes into structs and back, and holds the rules for version
// bytes, field types and date text. The decoders refuse a span that is too short but pass on the
// values as found, so callers judge them through formOfVersion and acceptedFieldType. The encoders
// only assert the size and write in place. No state is kept between calls.
std::optional<Dbf2Head> Dbf2Head::decode(std::span<const uint8_t> b) {
  if (b.size() < kSize) return std::nullopt;
  Dbf2Head h;
  h.recordCount = readLe16(b, 1);
  h.month = b[3];
  h.day = b[4];
  h.year = b[5];
  h.recordLength = readLe16(b, 6);
  return h;
}

void Dbf2Head::encode(std::span<uint8_t> b) const {
  assert(b.size() >= kSize);
  b[0] = kVersionDbase2;
  writeLe16(b, 1, recordCount);
  b[3] = month;
  b[4] = day;
  b[5] = year;
  writeLe16(b, 6, recordLength);
}

std::optional<Dbf3Head> Dbf3Head::decode(std::span<const uint8_t> b) {
  if (b.size() < kSize) return std::nullopt;
  Dbf3Head h;
  h.version = b[0];
  h.year = b[1];
  h.month = b[2];
  h.day = b[3];
  h.recordCount = readLe32(b, 4);
  h.headerLength = readLe16(b, 8);
  h.recordLength = readLe16(b, 10);
  h.encrypted = b[15];
  h.mdxFlag = b[28];
  return h;
}

void Dbf3Head::encode(std::span<uint8_t> b) const {
  assert(b.size() >= kSize);
  // Bytes without a member go out as zero, whatever an earlier header held there. Only the first
  // 32 bytes are cleared, so descriptors behind them in a longer span survive.
  std::fill(b.begin(), b.begin() + kSize, uint8_t{0});
  b[0] = version;
  b[1] = year;
  b[2] = month;
  b[3] = day;
  writeLe32(b, 4, recordCount);
  writeLe16(b, 8, headerLength);
  writeLe16(b, 10, recordLength);
  b[15] = encrypted;
  b[28] = mdxFlag;
}

namespace {

void copyName(char (&out)[kFieldNameSize], std::span<const uint8_t> b) {
  size_t n = 0;
  // At most 10 characters are taken, so a name filling all 11 bytes on disk still ends in a NUL.
  while (n < kFieldNameSize - 1 && b[n] != 0) {
    out[n] = static_cast<char>(b[n]);
    ++n;
  }
  std::fill(out + n, out + kFieldNameSize, '\0');
}

// Writes no padding of its own: it relies on encode having zeroed the descriptor first.
void putName(std::span<uint8_t> b, const char (&name)[kFieldNameSize]) {
  size_t n = 0;
  while (n < kFieldNameSize - 1 && name[n] != 0) {
    b[n] = static_cast<uint8_t>(name[n]);
    ++n;
  }
}

}  // namespace

std::optional<FieldDescriptor> FieldDescriptor::decode(const DescriptorLayout& layout,
                                                       std::span<const uint8_t> b) {
  if (b.size() < layout.size) return std::nullopt;
  FieldDescriptor f;
  copyName(f.name, b);
  f.type = static_cast<char>(b[11]);
  f.width = b[layout.widthAt];
  f.decimals = b[layout.decimalsAt];
  return f;
}

void FieldDescriptor::encode(const DescriptorLayout& layout, std::span<uint8_t> b) const {
  assert(b.size() >= layout.size);
  std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(layout.size), uint8_t{0});
  putName(b, name);
  b[11] = static_cast<uint8_t>(type);
  b[layout.widthAt] = width;
  b[layout.decimalsAt] = decimals;
}

DbfForm formOfVersion(uint8_t version) {
  if (version == kVersionDbase2) return DbfForm::kDbase2;
  // 0x83 & 3 is 3 and passes the mask, but 0xF5 & 3 is 1, hence its own test.
  if (version == kVersionFoxMemo || (version & 3) == 3) return DbfForm::kDbase3;
  return DbfForm::kUnknown;
}

namespace {

struct TypeRow {
  char type;     // as written
  char readAs;   // as the driver reads it
  bool dbase2;   // allowed in the dBASE II form
};
constexpr TypeRow kFieldTypes[] = {
    {'C', 'C', true},  {'L', 'L', true},  {'N', 'N', true},  {'D', 'D', false},
    {'F', 'F', false}, {'M', 'M', false}, {'P', 'N', false},
};

}  // namespace

char acceptedFieldType(DbfForm form, char type) {
  for (const TypeRow& row : kFieldTypes) {
    // Only kDbase2 narrows the table: 'D' gives 0 there but 'D' in any other form, kUnknown
    // included.
    if (row.type == type && (form != DbfForm::kDbase2 || row.dbase2)) return row.readAs;
  }
  return 0;
}

int daysInMonth(unsigned year, unsigned month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // 2000 is a leap year (divisible by 400), 1900 is not.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<FieldDate> decodeDateField(std::span<const char> text) {
  if (text.size() < 8) return std::nullopt;
  unsigned v[8];
  for (size_t i = 0; i < 8; ++i) {
    // A blank date field ends here at its first space.
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v[i] = static_cast<unsigned>(text[i] - '0');
  }
  FieldDate d{static_cast<uint16_t>(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3]),
              static_cast<uint8_t>(v[4] * 10 + v[5]), static_cast<uint8_t>(v[6] * 10 + v[7])};
  // A bad month needs no test of its own: month 13 has 0 days, so every day exceeds it. 20230229
  // fails as 29 > 28.
  if (d.day < 1 || d.day > daysInMonth(d.year, d.month)) return std::nullopt;
  return d;
}

}  // namespace dbf
