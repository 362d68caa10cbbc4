// Data transfer of the current row's columns (see sel_transfer.h).
#include "zbdbf01/sql/select/sel_transfer.h"

#include <algorithm>
#include <cstring>

#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_msk.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

constexpr char kDateTimeTail[] = " 00:00:00.000000";

// A value made here before it is copied out in pieces.
struct Value {
  uint8_t bytes[520];
  int32_t length = kLengthNull;
};

bool allBlank(const uint8_t* text, uint16_t width) {
  return std::all_of(text, text + width, [](uint8_t c) { return c == ' '; });
}

// The 16-bit transfer of a logical letter: F 0, T 1, N 2, Y 3, others 4; reduced to its low bit
// unless the statement asks for the codes.
void logicalValue(const DbfStatement* statement, uint8_t letter, Value& out) {
  const char* letters = dbfLibrary().logicalLetters;
  uint16_t code = 4;
  for (uint16_t i = 0; i < 4; ++i) {
    if (static_cast<uint8_t>(letters[i]) == letter) {
      code = i;
      break;
    }
  }
  if (!(statement->flags & kStmtLogicalCodes)) code = code == 4 ? 0 : code & 1;
  std::memcpy(out.bytes, &code, 2);
  out.length = 2;
}

void dateValue(const uint8_t* field, Value& out) {
  char* text = reinterpret_cast<char*>(out.bytes);
  std::memcpy(text, field, 4);
  text[4] = '-';
  std::memcpy(text + 5, field + 4, 2);
  text[7] = '-';
  std::memcpy(text + 8, field + 6, 2);
  std::memcpy(text + 10, kDateTimeTail, sizeof kDateTimeTail - 1);
  out.length = kDateTimeLength;
}

// Packs the field text digit by digit. False when the decimal point is not where the field's
// decimals begin (the caller then parses the text through a mask).
bool packNumber(const uint8_t* field, uint8_t width, uint8_t decimals, Value& out) {
  const int digits = decimals > 0 ? width - 1 : width;
  const int bytes = digits / 2 + 1;
  std::memset(out.bytes, 0, static_cast<size_t>(bytes));
  int nibble = digits % 2 == 0 ? 1 : 0;
  bool negative = false;
  int packed = 0;
  for (uint8_t i = 0; i < width; ++i) {
    const uint8_t c = field[i];
    int digit = 0;
    if (c == '.' || c == ',') {
      if (decimals == 0) utlRaise(kMsgDecimalFormat);
      if (digits - packed != decimals) return false;
      continue;
    }
    if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c != ' ') {
      utlRaise(kMsgDecimalFormat);
    }
    if (packed == digits) return false;  // no point where the decimals begin
    out.bytes[nibble / 2] |= static_cast<uint8_t>(nibble % 2 == 0 ? digit << 4 : digit);
    ++nibble;
    ++packed;
  }
  if (packed != digits) return false;
  out.bytes[bytes - 1] |= negative ? 0x0D : 0x0C;
  out.length = bytes;
  return true;
}

void numberValue(DbfTableUse* use, const DbfField& field, Value& out) {
  // The text is justified in a copy: the record buffer keeps the bytes a write-back stores.
  uint8_t text[256];
  std::memcpy(text, use->recordBuffer + field.offset, field.width);
  if (allBlank(text, field.width) || exprNumberIsAsterisks(reinterpret_cast<const char*>(text), field.width)) return;
  exprRightJustify(reinterpret_cast<char*>(text), field.width);
  if (packNumber(text, field.width, field.decimals, out)) return;
  exprFieldTextToPacked(reinterpret_cast<const char*>(text), field.width, field.decimals, out.bytes, &out.length);
}

// A field column's value, except memos, which are read straight into the caller's buffer.
void fieldValue(const DbfStatement* statement, const DbfColumn& column, Value& out) {
  DbfTableUse* use = column.tableUse;
  if (use->currentRecord == kRecordBlankOuterRow) return;
  const DbfField& field = use->table->fields[column.fieldIndex];
  const uint8_t* text = use->recordBuffer + field.offset;
  switch (field.type) {
    case 'C':
      if (allBlank(text, field.width)) return;
      out.length = dbfFieldText(use, column.fieldIndex, reinterpret_cast<char*>(out.bytes));
      return;
    case 'D':
      if (text[0] != ' ') dateValue(text, out);
      return;
    case 'N':
    case 'F':
      numberValue(use, field, out);
      return;
    case 'L':
      if (text[0] != ' ') logicalValue(statement, text[0], out);
      return;
    default:
      std::memcpy(out.bytes, text, field.width);
      out.length = field.width;
  }
}

// Copies bytes from offset on, at most size; the length says how much, or that more follows.
void copyPiece(const uint8_t* value, int32_t valueLength, uint16_t size, uint32_t offset,
               void* buffer, int32_t* length) {
  if (valueLength < 0) {
    *length = valueLength;
    return;
  }
  if (size == 0) {
    *length = valueLength;
    return;
  }
  const auto start = static_cast<int32_t>(std::min<uint32_t>(offset, static_cast<uint32_t>(valueLength)));
  const int32_t rest = valueLength - start;
  const int32_t copied = std::min<int32_t>(rest, size);
  std::memcpy(buffer, value + start, static_cast<size_t>(copied));
  *length = rest > size ? kLengthMore : copied;
}

void memoValue(DbfTableUse* use, const DbfField& field, uint16_t size, uint32_t offset,
               void* buffer, int32_t* length) {
  if (use->currentRecord == kRecordBlankOuterRow) {
    *length = kLengthNull;
    return;
  }
  const char* text = reinterpret_cast<const char*>(use->recordBuffer + field.offset);
  *length = dbfReadMemo(use, use->table, offset == 0 ? text : nullptr, static_cast<char*>(buffer),
                        size, true);
}

}  // namespace

void selDateTimeText(uint16_t year, uint16_t month, uint16_t day, char* out) {
  const uint16_t parts[3] = {year, month, day};
  const int widths[3] = {4, 2, 2};
  char* p = out;
  for (int k = 0; k < 3; ++k) {
    for (int d = widths[k] - 1; d >= 0; --d) {
      uint16_t v = parts[k];
      for (int s = 0; s < d; ++s) v /= 10;
      *p++ = static_cast<char>('0' + v % 10);
    }
    if (k < 2) *p++ = '-';
  }
  std::memcpy(p, kDateTimeTail, sizeof kDateTimeTail - 1);
}

void selColumnValue(DbfStatement* statement, uint16_t column, uint16_t size, uint32_t offset,
                    void* buffer, int32_t* length) {
  DbfStatement* source = statement->rowFileEntries != 0 ? statement->currentPart : statement;
  source->partialOffset = offset + size;
  source->partialColumn = column;
  const DbfColumn& c = source->columns[column - 1];
  Value value;
  if (c.code != nullptr) {
    value.length = selComputedValue(source, c, value.bytes);
  } else if (c.tableUse->table->fields[c.fieldIndex].type == 'M') {
    memoValue(c.tableUse, c.tableUse->table->fields[c.fieldIndex], size, offset, buffer, length);
    return;
  } else {
    fieldValue(source, c, value);
  }
  copyPiece(value.bytes, value.length, size, offset, buffer, length);
}
