// Record bytes of the row log, and moving them through the page cache. Every number is
// little-endian; records and values may cross page boundaries.
//
// Row record:
//   2 bytes  header: bits 0-14 the number of items that follow (aggregate items, then column
//            items); bit 15 set when the row was locked as it was written (ignored when reading)
//   ...      aggregate items (group records of break levels only)
//   ...      column items in result order; columns beyond the count read as NULL
//
// Item: a tag byte, bits 0-6 its kind; bit 7 marks a column changed in that row (ignored when
// reading). Then:
//   0x00-0x79  n bytes, n = the tag               a value of 0 to 121 bytes
//   0x7A       4-byte position                    continuation: the record goes on there
//   0x7B       2-byte length n, n bytes           aggregate value
//   0x7C       4-byte length n, n bytes           a value of any length (long, from the driver)
//   0x7D       2-byte length n, n bytes           a value of 122 to 255 bytes; a changed long value
//   0x7E       4-byte position                    the value stands at that position (which may hold
//                                                 another 0x7E: pointers chain)
//   0x7F       none                               NULL
//
// A long-value record is a free-standing 0x7C or 0x7D item referred to by a 0x7E column item.
// Continuations and pointers always lead to earlier positions (records are only appended), which
// the reader checks, so a damaged log cannot send it round in circles.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

constexpr uint8_t kLogTagShortMax = 0x79;
constexpr uint8_t kLogTagContinue = 0x7A;
constexpr uint8_t kLogTagAggregate = 0x7B;
constexpr uint8_t kLogTagLong = 0x7C;
constexpr uint8_t kLogTagMedium = 0x7D;
constexpr uint8_t kLogTagPointer = 0x7E;
constexpr uint8_t kLogTagNull = 0x7F;
constexpr uint8_t kLogTagKind = 0x7F;        // bits of the kind
constexpr uint8_t kLogTagChanged = 0x80;
constexpr uint16_t kLogHeaderCount = 0x7FFF;
constexpr uint16_t kLogHeaderLocked = 0x8000;
constexpr uint32_t kLogHeaderSize = 2;

// What a tag says about the bytes after it.
enum class LogItemKind : uint8_t { kValue, kContinue, kAggregate, kPointer, kNull };
struct LogTagForm {
  LogItemKind kind;
  uint8_t fieldBytes;  // length or position bytes after the tag
};
// The form of a tag's kind (bits 0-6).
LogTagForm logTagForm(uint8_t tag);

// One item as found in the log.
struct LogItem {
  uint8_t tag;        // bits 0-6
  LogItemKind kind;
  uint32_t at;        // position of the tag
  uint32_t field;     // the length of a value or aggregate, the position of a continuation/pointer
  uint32_t value;     // position of the first value byte
  uint32_t end;       // position after the item
};

// Moving bytes through the page cache, page by page; *position advances. Raise file errors.
void sqlLogPutBytes(TmpFile* log, uint32_t* position, const void* bytes, uint32_t n);
void sqlLogGetBytes(TmpFile* log, uint32_t* position, void* bytes, uint32_t n);

// The item at position.
LogItem logReadItem(TmpFile* log, uint32_t position);
// Follows 0x7E pointers from an item to the item they end at.
LogItem logResolve(TmpFile* log, LogItem item);

// Reads a record's column items in order: the header is read and the aggregate items skipped
// on construction; each next() gives the following column's item with continuations followed,
// or a NULL item once the record's items are used up.
class LogRecordReader {
 public:
  LogRecordReader(TmpFile* log, uint32_t position);
  LogItem next();
  bool locked() const { return locked_; }

 private:
  TmpFile* log_;
  uint32_t at_;
  uint32_t left_;  // column items not yet read
  bool locked_;
};

// How a column is written with the write flag (see sqlLogWriteRow).
enum class LogColumnForm : uint8_t { kNull, kPointer, kShort, kMedium };
LogColumnForm logColumnForm(const SqlColumn& column, uint16_t flag);
// Value bytes a column holds in its buffer (its length, within the buffer's width).
uint32_t logBufferBytes(const SqlColumn& column);
// Bytes of the column's item.
uint32_t logColumnSize(const SqlColumn& column, uint16_t flag);

// Takes count bytes at the end of the log for a long value (kTmpOpenEnded: the rest of the
// file); never position 0, which longPos reads as "none". The position.
uint32_t logReserveValue(TmpFile* log, uint32_t count);
