// UNION members (see sel_union_member.h).
#include "zbdbf01/sql/select/sel_union_member.h"

#include <algorithm>
#include <string>
#include <vector>

#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_code_match.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// The ")" that closes the parenthesis just read, or 3922 when the text ends first.
const char* matchingParenthesis(SelText& text) {
  // Starts at 1 because the caller has already consumed the opening parenthesis. An inner pair
  // raises the depth to 2 and brings it back to 1, so only the outer ")" reaches 0.
  int depth = 1;
  for (;;) {
    const std::string_view token = text.next();
    if (token.empty()) utlRaise(kMsgMissingRightParen);
    if (token == "(") ++depth;
    if (token == ")" && --depth == 0) return text.position() - 1;
  }
}

// The duplicate marks of a member pass to the statement before it (see the UNION rules: a member
// merged without duplicates makes the statement so too, unless parentheses keep them apart).
void carryDuplicateMarks(DbfStatement* statement, DbfStatement* member, uint16_t partFlags) {
  // These bits describe the statement, not the member: whether it stands in parentheses, and
  // whether it is itself a member of an enclosing UNION.
  const bool parenthesised = (partFlags & kPartParenthesised) != 0;
  const bool topLevel = (partFlags & kPartUnionMember) == 0;
  if (member->flags & kStmtUnionMerge) {
    if (!parenthesised) {
      statement->flags |= kStmtUnionMerge;
      statement->flags &= static_cast<uint16_t>(~kStmtUnionAll);
    }
    if (topLevel) statement->flags |= kStmtUnionMerge;
  }
  if (member->flags & kStmtUnionAll) {
    // A merging statement in parentheses turns its member's UNION ALL into a merge, so the
    // member's rows lose their duplicates too.
    if (parenthesised && (statement->flags & kStmtUnionMerge)) {
      member->flags &= static_cast<uint16_t>(~kStmtUnionAll);
      member->flags |= kStmtUnionMerge;
    }
    if (topLevel) statement->flags |= kStmtUnionAll;
  }
}

void setCode(DbfStatement* owner, DbfColumn& column, std::span<const uint8_t> code) {
  // The code is saved in the owner's pool, so the owner must be the part that holds the column.
  column.code = exprSaveCode(owner->pool, code);
  column.codeLength = static_cast<uint16_t>(code.size());
}

// A field column becomes a computed one whose code reads the same field.
void computeField(DbfStatement* owner, DbfColumn& column) {
  if (column.code == nullptr) setCode(owner, column, selFieldCode(owner, column));
}

// A character column padded with blanks up to a length (up to the longest string a value holds).
void pad(DbfStatement* owner, DbfColumn& column, uint16_t length) {
  // The callers pass a length above the column's, so the difference does not wrap: a column of 10
  // padded to 15 gets 5 blanks, or fewer when kMaxString leaves less room.
  const uint16_t room = column.length < kMaxString ? kMaxString - column.length : 0;
  const uint16_t blanks = std::min<uint16_t>(static_cast<uint16_t>(length - column.length), room);
  if (blanks > 0) {
    ExprCodeBuffer code;
    // The code is postfix: the column's value, a zero-terminated string of blanks, then the
    // concatenation of the two.
    code.bytes(selColumnCode(owner, column));
    code.op(EXOP_STRING);
    code.bytes(std::vector<uint8_t>(blanks, ' '));
    code.byte(0);
    code.op(EXOP_CONCAT);
    code.op(EXOP_END);
    setCode(owner, column, code.code());
  }
  // Set even when the room cut the blanks short or left none, so that the parts still agree on the
  // length.
  column.length = length;
}

void reconcileNumber(DbfStatement* statement, uint16_t c) {
  DbfColumn& a = statement->columns[c];
  const DbfColumn& b = statement->nextPart->columns[c];
  // A field is transferred as packed decimal but a computed column as its result bytes, so one
  // result column must not mix the two. The field side is made computed and takes the computed
  // side's length.
  if ((a.code == nullptr) != (b.code == nullptr)) {
    if (a.code == nullptr) {
      computeField(statement, a);
      a.length = b.length;
      return;
    }
    for (DbfStatement* p = statement->nextPart; p != nullptr; p = p->nextPart) {
      DbfColumn& x = p->columns[c];
      if (x.code != nullptr) continue;
      computeField(p, x);
      x.length = a.length;
    }
    return;
  }
  // Different decimals alone are enough to go on, since a field's packed form depends on them.
  // Widths 8 and 10 make every part computed with length 10; columns that are computed already
  // only get the new length.
  if (a.length == b.length && a.decimals == b.decimals) return;
  const uint16_t width = std::max(a.length, b.length);
  for (DbfStatement* p = statement; p != nullptr; p = p->nextPart) {
    computeField(p, p->columns[c]);
    p->columns[c].length = width;
  }
}

void reconcileText(DbfStatement* statement, uint16_t c) {
  DbfColumn& a = statement->columns[c];
  const uint16_t other = statement->nextPart->columns[c].length;
  // Only the statement's own column grows here; the later parts are left as they are. In the other
  // direction each shorter later part is padded.
  if (a.length < other) return pad(statement, a, other);
  for (DbfStatement* p = statement->nextPart; p != nullptr; p = p->nextPart) {
    if (p->columns[c].length < a.length) pad(p, p->columns[c], a.length);
  }
}

}  // namespace

void selCompileUnionMember(DbfStatement* statement, const char* at, uint16_t memberFlags,
                           uint16_t partFlags) {
  const char* position = at;
  SelText text(&position);
  // A parenthesised member is compiled from a copy whose closing parenthesis is a blank.
  std::string copy;
  if (text.accept("(")) {
    memberFlags |= kPartParenthesised;
    const char* inside = text.position();
    const char* close = matchingParenthesis(text);
    // The copy runs to the end of the text, not just to the parenthesis, so whatever follows the
    // member is still there for its compilation. It keeps the same offsets, and text reads on in
    // it because it shares position.
    copy.assign(at);
    copy[static_cast<size_t>(close - at)] = ' ';
    position = copy.c_str() + (inside - at);
  }
  if (text.peek() != "SELECT") utlRaise(kMsgOnlySelectSupported);
  DbfStatement* member = selCompileSelect(statement->connection, &position, memberFlags, statement);
  statement->nextPart = member;
  // The member's parameter count and list replace the statement's rather than being added to them.
  statement->paramCount = member->paramCount;
  statement->params = member->params;
  if (member->columnCount != statement->columnCount) utlRaise(kMsgUnionMismatch);
  carryDuplicateMarks(statement, member, partFlags);
}

void selReconcileUnion(DbfStatement* statement) {
  // The next part must exist and have as many columns, which selCompileUnionMember checks when it
  // links the member.
  for (uint16_t c = 0; c < statement->columnCount; ++c) {
    const char type = statement->columns[c].typeLetter;
    if (type != statement->nextPart->columns[c].typeLetter) utlRaise(kMsgUnionMismatch);
    if (type == kTypeNumber) reconcileNumber(statement, c);
    if (type == kTypeChar) reconcileText(statement, c);
  }
}
