// Field texts from values in their transfer forms, and putting them into the record buffer.
#include <cassert>
#include <cstring>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/memo_format.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Writes a packed decimal right-aligned into the field's full width, without a terminator. Wrong
// digits, too few bytes or a sign without room raise an error naming the field.
void formatNumber(const DbfField& f, const uint8_t* packed, int32_t length, char* out) {
  // The decimal point takes one character of the width: width 8 with 2 decimals leaves 7 digits,
  // which need (7 + 2) / 2 = 4 packed bytes. At least one digit must remain before the point.
  const unsigned d = f.decimals > 0 ? f.width - 1u : f.width;
  if (d == 0 || f.decimals >= d || length < static_cast<int32_t>((d + 2) / 2)) {
    utlRaiseError(kUtlMsgNumberOutOfRange, f.name);
  }
  const auto digits = static_cast<int32_t>(d);
  const PackedLayout layout{digits, f.decimals, digits - f.decimals, digits / 2 + 1};
  const auto packedDigit = [&](unsigned i) {
    return static_cast<unsigned>(bcvPackedDigit(packed, layout, static_cast<int32_t>(i)));
  };
  const bool negative = bcvPackedNegative(packed, layout);
  unsigned pos = 0;
  bool significant = false;
  int firstWritten = -1;
  for (unsigned i = 0; i < d; ++i) {
    const unsigned digit = packedDigit(i);
    if (digit > 9) utlRaiseError(kUtlMsgInvalidCharacter, f.name);
    const bool integerPart = d - i > f.decimals;
    // Leading zeros of the integer part become blanks, but the last digit of all is always
    // written, so zero in a width of 4 without decimals reads "   0".
    if (!significant && digit == 0 && integerPart && d - i >= 2) {
      out[pos++] = ' ';
    } else {
      if (firstWritten < 0) firstWritten = static_cast<int>(pos);
      out[pos++] = static_cast<char>('0' + digit);
      significant = true;
    }
    if (f.decimals > 0 && d - i - 1 == f.decimals) {
      out[pos++] = '.';
      // No integer digit was written, so the blank before the point is turned back into a zero:
      // the digits 00050 with 2 decimals give "  0.50". The sign is placed from firstWritten,
      // which must therefore move there too.
      if (!significant) {
        out[pos - 2] = '0';
        firstWritten = static_cast<int>(pos - 2);
      }
      significant = true;
    }
  }
  if (!negative) return;
  // A negative zero is written without a sign.
  bool allZero = true;
  for (unsigned i = 0; i < d; ++i) allZero = allZero && packedDigit(i) == 0;
  if (allZero) return;
  // The sign goes into the blank just before the number, so that -12 in a width of 4 reads " -12".
  if (firstWritten > 0 && out[firstWritten - 1] == ' ') {
    out[firstWritten - 1] = '-';
  } else if (firstWritten >= 0 && out[firstWritten] == '0' && f.decimals > 0 &&
             out[firstWritten + 1] == '.') {
    out[firstWritten] = '-';  // no room before the zero: the sign takes its place (-.50)
  } else {
    // A negative number whose digits fill the field has no place for its sign.
    utlRaiseError(kUtlMsgNumberOutOfRange, f.name);
  }
}

}  // namespace

void dbfFormatField(DbfTableUse* use, uint16_t field, const void* value, int32_t length,
                    char* out, bool inTransaction) {
  // The transaction log joins here; until it is kept no change happens inside a transaction.
  assert(!inTransaction);
  (void)inTransaction;
  const DbfField& f = use->table->fields[field];
  // The memo writer gets the block number the record holds now, and whatever number it leaves in
  // current becomes the field's text. A null value or a negative length is passed on as an empty
  // text.
  if (f.type == 'M') {
    char current[dbf::kMemoFieldWidth];
    std::memcpy(current, use->recordBuffer + f.offset, sizeof current);
    const auto n = value == nullptr || length < 0 ? 0u : static_cast<uint32_t>(length);
    dbfWriteMemo(use, static_cast<const char*>(value), n, current);
    std::memcpy(out, current, sizeof current);
    return;
  }
  // Blanking first gives short texts their padding and leaves a null value, or a type not handled
  // below, as a blank field.
  std::memset(out, ' ', f.width);
  if (value == nullptr || length == kValueLengthNull) return;
  const auto* bytes = static_cast<const uint8_t*>(value);
  switch (f.type) {
    case 'C': {
      // A text longer than the field is cut to the field's width.
      const size_t n = static_cast<uint32_t>(length) < f.width ? static_cast<size_t>(length) : f.width;
      std::memcpy(out, bytes, n);
      break;
    }
    case 'D': {
      if (length < 10 || f.width < 8) break;
      // The date arrives as ten characters with separators at positions 4 and 7, which are
      // skipped: 1995-03-17 becomes 19950317.
      constexpr int kDigits[8] = {0, 1, 2, 3, 5, 6, 8, 9};
      for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bytes[kDigits[i]]);
      break;
    }
    case 'N':
    case 'F':
      formatNumber(f, bytes, length, out);
      break;
    case 'L':
      // The mask keeps the index within 0 to 3 whatever byte is passed.
      if (length > 0) out[0] = dbfLibrary().logicalLetters[bytes[0] & 3];
      break;
    default:
      break;
  }
}

// The text must hold at least the field's width in characters, as dbfFormatField produces it; both
// branches take exactly that many. Only the buffer and the flags change here, not the file.
void dbfPutField(DbfTableUse* use, uint16_t field, std::span<const char> text) {
  const DbfField& f = use->table->fields[field];
  if (f.type == 'M') {
    // A memo field holds a block number: no character-set conversion.
    std::memcpy(use->recordBuffer + f.offset, text.data(), f.width);
    use->stateFlags |= kStateChanged;
  } else {
    dbfPutFieldText(use, field, text.first(f.width));
  }
  use->table->flags |= kTableModified;
}
