// Comparing compiled code (see sel_code_match.h).
#include "zbdbf01/sql/select/sel_code_match.h"

#include <algorithm>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/statement/dbf_statement.h"

// Searches and builds compiled expression code, walking it one instruction at a time so that
// operand bytes are not taken for opcodes. Each walk stops at the end byte, the end of the span or
// a null from exprNextOp. The builders give a column's own code, or a field reference made for it,
// in the form the search takes as its part.
std::optional<size_t> selFindCode(std::span<const uint8_t> code, std::span<const uint8_t> part,
                                  size_t from) {
  if (part.empty()) return std::nullopt;
  const uint8_t* at = code.data();
  while (at != nullptr && at < code.data() + code.size() && *at != EXOP_END) {
    const auto offset = static_cast<size_t>(at - code.data());
    // The size test comes first, keeping std::equal from reading past the end of code.
    if (offset >= from && code.size() - offset >= part.size() &&
        std::equal(part.begin(), part.end(), at)) {
      return offset;
    }
    at = exprNextOp(code, at);
  }
  return std::nullopt;
}

bool selCodeHasOp(std::span<const uint8_t> code, uint8_t opcode) {
  const uint8_t* at = code.data();
  while (at != nullptr && at < code.data() + code.size() && *at != EXOP_END) {
    if (*at == opcode) return true;
    at = exprNextOp(code, at);
  }
  return false;
}

std::vector<uint8_t> selFieldCode(const DbfStatement* statement, const DbfColumn& column) {
  const uint16_t use = dbfUsePosition(statement, column.tableUse);
  const uint16_t field = column.fieldIndex;
  // Both numbers go low byte first: use 1 and field 300 give operand bytes 1, 0, 44, 1.
  return {EXOP_FIELD, static_cast<uint8_t>(use & 0xFF), static_cast<uint8_t>(use >> 8),
          static_cast<uint8_t>(field & 0xFF), static_cast<uint8_t>(field >> 8), EXOP_END};
}

std::vector<uint8_t> selColumnCode(const DbfStatement* statement, const DbfColumn& column) {
  std::vector<uint8_t> code =
      column.code != nullptr ? std::vector<uint8_t>(column.code, column.code + column.codeLength)
                             : selFieldCode(statement, column);
  // An end byte left on would keep the code from matching in the middle of a longer one.
  if (!code.empty()) code.pop_back();  // the end byte
  return code;
}
