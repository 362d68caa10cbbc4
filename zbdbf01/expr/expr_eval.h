// The expression evaluator: runs compiled code once against the records the context's table uses
// hold now, and delivers the result as bytes. A stack machine over a fixed value area; it
// allocates nothing. Field values of C, N, D and L fields are read from the record buffer in place
// (no copy for a comparison); strings that an operation makes live in the value area. Every push
// and every function result is bounded by the area (3946) and by the 512-character string limit
// (3945).
//
// Value semantics: dBASE compatibility compares strings over the right operand's length (prefix)
// and reads blank N, D and L fields as 0, the null date and false; ANSI compatibility compares
// blank-padded and reads them as NULL. A comparison with NULL is false; logic is three-valued,
// with "undecided" for columns of a table use that is not on a record yet.
#pragma once

#include <cstdint>
#include <span>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_context.h"
#include "zbdbf01/expr/expr_short_circuit.h"

// Kinds of values (bits).
constexpr uint8_t EXK_STRING = 0x00;
constexpr uint8_t EXK_UNDECIDED = 0x01;
constexpr uint8_t EXK_NULL = 0x02;
constexpr uint8_t EXK_OUTERNULL = 0x03;  // the blank row of an outer join: NULL and undecided
constexpr uint8_t EXK_NUMBER = 0x08;
constexpr uint8_t EXK_LOGICAL = 0x10;
constexpr uint8_t EXK_DATE = 0x20;

// Evaluation flags.
constexpr uint16_t EXE_KEYMODE = 0x02;  // an index key: the context is the key's table use

// Size of the value area, and the room a caller gives a string result (512 characters and NUL).
constexpr uint16_t kExprValueArea = 1900;
constexpr uint16_t kExprStringResult = kMaxString + 1;

// Results of exprEvaluate besides a length.
constexpr int16_t kExprNull = 0;
constexpr int16_t kExprUndecided = -1;

// Runs code (EXOP_END-terminated) and copies the result into out: a string's characters and a
// NUL (out holds 513 bytes), an 8-byte double for a number or date, one byte 0 or 1 and then the
// outer-join satisfied byte for a logical, or the key bytes of a sort key (EXOP_KEYSEG). Returns
// the length, 0 for NULL, -1 for undecided. In key mode (EXE_KEYMODE) every field is read from the
// context's table use and blank fields are never NULL. Raises 1244, 3944 to 3950, 3996.
// skips, the code's short-circuit plan (exprShortCircuits), lets the right operand of an AND or OR
// go unevaluated when the left decides it; it changes no result, but what that operand would raise
// is not raised.
int16_t exprEvaluate(const ExprContext& context, const uint8_t* code, uint8_t* out, uint16_t flags,
                     std::span<const ExprSkip> skips = {});

// A field of the use's current record as EXOP_FIELD pushes it: writes into out (513 bytes) the
// string and a NUL, the 8-byte double, or the logical byte, and sets *type to C, N, D or L (memo
// fields give C). Returns the length, 0 for NULL (ansiNull blank fields), -1 for undecided
// (the use is before its first record); EXK_OUTERNULL for the blank outer-join row also gives 0.
int16_t exprFieldValue(DbfTableUse* use, uint16_t field, bool ansiNull, uint8_t* out, char* type);

// Whether a numeric field's text is asterisks (blanks around them allowed): what programs write
// for a value too wide for the field, and some for NULL. It reads as a blank field does.
bool exprNumberIsAsterisks(const char* text, uint8_t width);
// A numeric field's text (width bytes) made right-justified, as the field stores it: trailing
// white space moves to the front as blanks, in place.
void exprRightJustify(char* text, uint8_t width);
// A numeric field's text read, right-justified, through the general number mask into a packed
// decimal of the field's precision and scale (width / 2 + 1 bytes at most); 3950 with the
// converter's text when it does not read.
void exprFieldTextToPacked(const char* text, uint8_t width, uint8_t decimals, void* packed, int32_t* length);

// What a field of the use's current record is to an equality of a WHERE, so that rows can be
// matched outside the evaluator: values the comparison finds equal get equal hashes (unequal
// values may share one). kNothing: equal to nothing (NULL); kAnything: not decidable by a hash
// (a shortened or national-order text, an undecided value). Non-ANSI texts compare over the right
// operand's length: a text shorter than its field is kAnything, so equal widths compare whole.
enum class ExprEqualKind : uint8_t { kNothing, kAnything, kHashed };
struct ExprEqualKey {
  ExprEqualKind kind;
  uint64_t hash;
};
ExprEqualKey exprEqualityKey(const ExprContext& context, DbfTableUse* use, uint16_t field);
// The same of a number field's text as it lies in a record (width characters, the field's
// decimals), when it has the common form; false when exprEqualityKey must read it.
bool exprNumberFieldEqualityKey(const char* text, uint8_t width, uint8_t decimals, ExprEqualKey* key);

// Whether a comparison (EXOP_GT .. EXOP_NE) holds for the sign c of (left - right).
bool exprComparisonHolds(uint8_t opcode, int c);

// A numeric field's text read as a WHERE comparison reads it, where that is quick: 1 with *value
// for the common form (optional "-", digits, the point where the decimals begin), 0 for a blank
// field (blanks or asterisks: 0, or NULL in ANSI-null mode), -1 for any other text (the evaluator
// reads it, and may raise).
int exprQuickNumberField(const char* text, uint8_t width, uint8_t decimals, double* value);
