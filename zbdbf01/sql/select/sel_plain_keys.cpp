// Sort keys of plain fields (see sel_plain_keys.h).
#include "zbdbf01/sql/select/sel_plain_keys.h"

#include <algorithm>
#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_context.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"

namespace {

// Turns key code that is only field loads, each followed by a key segment, into a list of fields
// and byte ranges, and writes those ranges directly from the record buffers. The list from
// selPlainSegments drives selFillPlainKeys, which looks up each table use and has selPlainKey
// encode one field as text or number. A false result can come after earlier segments were written,
// so the record's bytes count only when the whole fill returns true.
constexpr size_t kFieldOpSize = 5;    // EXOP_FIELD, use, field
constexpr size_t kKeySegOpSize = 3;   // EXOP_KEYSEG, width

// A text segment: its bytes up to a NUL, zero-padded; all blanks is the empty key.
void textKey(const char* text, size_t width, uint8_t* segment, size_t room) {
  const void* nul = std::memchr(text, 0, width);
  const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : width;
  const size_t n = std::min(length, room);
  // Only the bytes that fit are tested, and zero bytes count as blank, so a text that begins with
  // NUL gets the same all-zero key as a blank one.
  const bool blanks = std::all_of(text, text + n, [](char c) { return c == ' '; });
  if (blanks) {
    std::memset(segment, 0, room);
    return;
  }
  std::memcpy(segment, text, n);
  std::memset(segment + n, 0, room - n);
}

void numberKey(double value, uint8_t* segment, size_t room) {
  uint8_t key[8];
  const double number = value == 0 ? 0.0 : value;  // -0.0 is the value 0 too
  std::memcpy(key, &number, 8);
  exprDoubleToKey(key);
  const size_t n = std::min<size_t>(room, 8);
  std::memcpy(segment, key, n);
  std::memset(segment + n, 0, room - n);
}

}  // namespace

std::vector<SelPlainSegment> selPlainSegments(std::span<const uint8_t> code) {
  std::vector<SelPlainSegment> segments;
  uint16_t start = 0;
  size_t at = 0;
  // The strict bound leaves a byte after each eight-byte pair, so the end code can still be read.
  while (at + kFieldOpSize + kKeySegOpSize < code.size() && code[at] == EXOP_FIELD &&
         code[at + kFieldOpSize] == EXOP_KEYSEG) {
    // The operand serves as the segment's end offset, not its length: operands 10 and 18 give
    // bytes 0 to 9 and 10 to 17. An end below the start would wrap to a huge room when subtracted.
    const uint16_t end = exprWord(&code[at + kFieldOpSize + 1]);
    if (end < start) return {};
    segments.push_back({exprWord(&code[at + 1]), exprWord(&code[at + 3]), start, end});
    start = end;
    at += kFieldOpSize + kKeySegOpSize;
  }
  // One unknown operation voids the whole list, since a partial key would sort wrongly.
  if (at + 1 != code.size() || code[at] != EXOP_END) return {};
  return segments;
}

bool selPlainKey(const DbfTableUse* use, uint16_t field, bool ansi, uint8_t* segment, size_t room) {
  if (use->currentRecord < 0 || field >= use->table->fieldCount) return false;
  const DbfField& f = use->table->fields[field];
  const char* text = reinterpret_cast<const char*>(use->recordBuffer) + f.offset;
  switch (f.type) {
    case 'C': {
      char converted[256];  // an IBM PC table's text is keyed as the evaluator reads it
      if (use->selectFlags & kUseOem) {
        win::OemToAnsiBuff(text, converted, f.width);
        text = converted;
      }
      textKey(text, f.width, segment, room);
      return true;
    }
    case 'N':
    case 'F': {
      double value = 0;
      const int form = exprQuickNumberField(text, f.width, f.decimals, &value);
      if (form < 0) return false;
      if (form == 0 && ansi) {
        std::memset(segment, 0, room);  // NULL
      } else {
        numberKey(value, segment, room);  // blanks without ANSI NULLs are 0
      }
      return true;
    }
    default: return false;
  }
}

bool selFillPlainKeys(DbfStatement* statement, std::span<const SelPlainSegment> segments, uint8_t* record) {
  const bool ansi = (statement->flags & kExprStmtAnsi) != 0;
  for (const SelPlainSegment& s : segments) {
    const DbfTableUse* use = dbfUseAt(statement, s.use);
    if (use == nullptr || !selPlainKey(use, s.field, ansi, record + s.start, s.end - s.start)) return false;
  }
  return true;
}
