// Restrictions set on a prepared statement (options 0x4005 and 0x4006): the HAVING code when the
// statement has one, else the WHERE code, is replaced by a compiled text or joined with it by AND.
// The statement then runs afresh on its next fetch, keeping the rows that pass.
#include "zbdbf01/sql/statement/dbf_restriction.h"

#include <algorithm>
#include <span>
#include <string>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/options/dbf_options.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_conditions.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

struct Code {
  uint8_t** code;
  uint16_t* length;
  uint16_t flag;
};

Code restrictionOf(DbfStatement* s) {
  if (s->clauseFlags & kClauseHaving) return {&s->havingCode, &s->havingCodeLength, kClauseHaving};
  return {&s->whereCode, &s->whereCodeLength, kClauseWhere};
}

void compileInto(DbfStatement* s, uint16_t flag, const char* text) {
  if (flag == kClauseHaving) {
    selCompileHaving(s, text);
  } else {
    selCompileWhere(s, text);
  }
}

// The bytes of a code before its end mark.
size_t bodyLength(const uint8_t* code, uint16_t length) {
  const size_t whole = exprCodeLength(std::span<const uint8_t>(code, length));
  if (whole == 0) utlRaise(kMsgOutOfMemory);
  return whole - 1;
}

}  // namespace

void dbfSetRestriction(DbfStatement* s, const char* text, bool add) {
  const Code c = restrictionOf(s);
  uint8_t* old = (s->clauseFlags & c.flag) ? *c.code : nullptr;
  const uint16_t oldLength = *c.length;
  if (!add || old == nullptr) {
    *c.code = nullptr;
    *c.length = 0;
    s->clauseFlags &= static_cast<uint16_t>(~c.flag);
    if (text != nullptr) compileInto(s, c.flag, text);
    dbfResetStatement(s);
    return;
  }
  if (text == nullptr) return;
  compileInto(s, c.flag, text);
  // old AND new: both push their value, AND takes the two.
  const size_t first = bodyLength(old, oldLength);
  const size_t second = bodyLength(*c.code, *c.length);
  const size_t total = first + second + 2;
  if (total > 0xFFFF) utlRaise(kMsgOutOfMemory);
  auto* joined = static_cast<uint8_t*>(MEMALLOC(s->pool, static_cast<uint32_t>(total)));
  if (joined == nullptr) utlRaise(kMsgOutOfMemory);
  std::copy(old, old + first, joined);
  std::copy(*c.code, *c.code + second, joined + first);
  joined[first + second] = EXOP_AND;
  joined[first + second + 1] = EXOP_END;
  *c.code = joined;
  *c.length = static_cast<uint16_t>(total);
  dbfResetStatement(s);
}
