// The DBF table file, dBASE II and dBASE III/IV forms. Integers are little-endian (dbf_bytes.h).
//
// dBASE II header (521 bytes; record 1 at offset 521):
//   offset size meaning
//   0      1    version, 0x02
//   1      2    record count, unsigned (the form cannot count past 65535)
//   3      1    month of the last update
//   4      1    day of the last update
//   5      1    year of the last update - 1900
//   6      2    record length (deletion flag included)
//   8      16×n field descriptors, at most 32; then 0x0D (at 520 when there are 32), zeros to 520
// dBASE II descriptor (16 bytes): 0-10 name (NUL-padded), 11 type (C L N), 12 width, 13-14 zero,
//   15 decimals.
//
// dBASE III/IV header (32 bytes, then descriptors):
//   0  1  version: written 0x03, or 0x83 with a memo field; read: (v & 3) == 3, or 0xF5 (FPT memo)
//   1  1  year - 1900 (writers disagree: any value is accepted)
//   2  1  month
//   3  1  day
//   4  4  record count, unsigned
//   8  2  header length (offset of record 1)
//   10 2  record length (deletion flag included)
//   15 1  1 = encrypted (refused)
//   28 1  1 = a production MDX exists
//   32 32×n field descriptors, then 0x0D
// dBASE III/IV descriptor (32 bytes): 0-10 name, 11 type (C L N D F M; P read as N), 16 width,
//   17 decimals; bytes 12-15 hold writer-specific offsets and are ignored.
//
// Records: record n (from 1) at headerLength + (n - 1) × recordLength; byte 0 is the deletion
// flag (' ' live, '*' deleted); fields follow in descriptor order. 0x1A follows the last record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dbf {

constexpr uint8_t kVersionDbase2 = 0x02;
constexpr uint8_t kVersionDbase3 = 0x03;
constexpr uint8_t kVersionDbase3Memo = 0x83;
constexpr uint8_t kVersionFoxMemo = 0xF5;

constexpr size_t kDbf2HeadSize = 8;
constexpr size_t kDbf2DescriptorSize = 16;
constexpr size_t kDbf2MaxFields = 32;
constexpr uint16_t kDbf2HeaderLength = 521;
constexpr uint32_t kDbf2MaxRecords = 0xFFFF;
constexpr size_t kDbf3HeadSize = 32;
constexpr size_t kDbf3DescriptorSize = 32;
constexpr uint8_t kHeaderEnd = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr char kLiveFlag = ' ';
constexpr char kDeletedFlag = '*';
constexpr size_t kFieldNameSize = 11;  // 10 characters and a NUL

struct Dbf2Head {
  uint16_t recordCount = 0;
  uint8_t month = 0, day = 0, year = 0;
  uint16_t recordLength = 0;

  static constexpr size_t kSize = kDbf2HeadSize;
  static std::optional<Dbf2Head> decode(std::span<const uint8_t> bytes);
  void encode(std::span<uint8_t> bytes) const;
};

struct Dbf3Head {
  uint8_t version = kVersionDbase3;
  uint8_t year = 0, month = 0, day = 0;
  uint32_t recordCount = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint8_t encrypted = 0;
  uint8_t mdxFlag = 0;

  static constexpr size_t kSize = kDbf3HeadSize;
  static std::optional<Dbf3Head> decode(std::span<const uint8_t> bytes);
  void encode(std::span<uint8_t> bytes) const;
};

// Where each form keeps a descriptor's width and decimals (name and type sit alike in both).
struct DescriptorLayout {
  size_t size;
  size_t widthAt;
  size_t decimalsAt;
};
constexpr DescriptorLayout kDbf2Descriptor{kDbf2DescriptorSize, 12, 15};
constexpr DescriptorLayout kDbf3Descriptor{kDbf3DescriptorSize, 16, 17};

// One field descriptor in either form. decode answers nothing for a short span.
struct FieldDescriptor {
  char name[kFieldNameSize] = {};
  char type = 'C';
  uint8_t width = 0;
  uint8_t decimals = 0;

  static std::optional<FieldDescriptor> decode(const DescriptorLayout& layout,
                                               std::span<const uint8_t> bytes);
  void encode(const DescriptorLayout& layout, std::span<uint8_t> bytes) const;
};

// Whether a version byte opens as dBASE II, dBASE III/IV, or not at all.
enum class DbfForm { kDbase2, kDbase3, kUnknown };
DbfForm formOfVersion(uint8_t version);

// Field types by form: the type a descriptor reads as ('P' reads as 'N'), or 0 when refused.
char acceptedFieldType(DbfForm form, char type);

// Days in a month of the Gregorian calendar (month 1-12; 0 for any other month).
int daysInMonth(unsigned year, unsigned month);

// A date field's text YYYYMMDD as numbers; nothing unless all eight are digits, the month is 1-12
// and the day lies in that month (so no caller indexes a month table with a bad month, nor reads
// 31 April as 1 May).
struct FieldDate {
  uint16_t year;
  uint8_t month, day;
};
std::optional<FieldDate> decodeDateField(std::span<const char> text);

}  // namespace dbf
