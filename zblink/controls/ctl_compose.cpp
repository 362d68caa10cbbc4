// SELECT composition of the Query control (see ctl_compose.h).
#include "zblink/controls/ctl_compose.h"

#include <cctype>
#include <cstring>

#include "platform/kernel/resource.h"
#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_qbe.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_services.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// Builds the SELECT text of a Query control from the fields in its first row, its tables, its
// where text and an optional query by example condition. Outside quotes, each "?name" in the where
// text is replaced by the named field's current value as an SQL literal. Functions return 0 or a
// message id, and the finished text goes out as a pool copy that the caller must free. A result of
// 0 with a null text means there was nothing to compose, so callers have to test both.
constexpr size_t kReferenceChars = 79;

// Null until vbcSetQbeComposer is called; vbcComposeSelect then composes without a query by
// example condition.
VbcQbeComposer& qbeComposer() {
  static VbcQbeComposer composer = nullptr;
  return composer;
}

// The first blank-separated word of text starting at *pos; *pos moves past it.
std::string nextWord(const char* text, size_t* pos) {
  size_t i = *pos;
  while (text[i] == ' ') ++i;
  // Only blanks separate words, so a tab or line break stays inside the word. At the end of the
  // text the word is empty.
  const size_t start = i;
  while (text[i] != '\0' && text[i] != ' ') ++i;
  *pos = i;
  return std::string(text + start, i - start);
}

// Resolves "?name" among the task's field controls as seen from the Query's form.
HCTL findReferencedField(HCTL query, const std::string& name) {
  VbcTaskSlot* slot = vbcTaskSlot();
  // The search by name starts from the Query's own record, so a Query missing from the task's list
  // resolves nothing.
  VbcControlRecord* referrer = slot ? vbcFindItemByHandle(query, slot->queryList.get()) : nullptr;
  return referrer ? vbcFindQueryByName(referrer, name.c_str(), slot->fieldList.get()) : 0;
}

uint16_t appendReference(HCTL query, const std::string& name, std::string* out) {
  const HCTL field = findReferencedField(query, name);
  if (!field) return kMsgReferenceNotFound;
  const uint16_t kind = vbcControlKind(field);
  if (kind == kKindPicture) return kMsgReferencePicture;
  // A value type of 0 is refused before the value is read, because the literal's form depends on
  // the type.
  const uint16_t valueType = vbcFieldWord(field, kOffValueType);
  if (valueType == 0) return kMsgReferenceNotExecuted;
  char* value = nullptr;
  if (const uint16_t id = vbcFieldValueText(field, &value)) return id;
  const uint8_t* data = vbcInstanceData(field);
  const char* format = data ? vbcGetPointerAs<char>(data, kOffFormatText) : nullptr;
  const uint16_t id = vbcSqlLiteral(valueType, value ? value : "", format ? format : "", out);
  // The value text is a pool copy owned here and is freed once the literal is written. The format
  // still belongs to the field and is not freed.
  vbcPoolFree(value);
  return id;
}

// Reads a reference name from text at i (after the "?"): letters, digits, "_", "." and one pair of
// parentheses; names over 79 characters are cut.
std::string referenceName(const char* text, size_t* i) {
  std::string name;
  // Tracks the open parenthesis so that one closing the surrounding SQL is left alone: from
  // "List(2)) AND" the name is "List(2)" and the second ")" stays in the statement.
  bool open = false;
  for (;; ++*i) {
    const char c = text[*i];
    const bool part = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || (c == '(' && !open) ||
                      (c == ')' && open);
    if (!part) break;
    if (c == '(') open = true;
    if (c == ')') open = false;
    // Characters past the limit are still consumed, otherwise the rest of a long name would end up
    // in the SQL.
    if (name.size() < kReferenceChars) name += c;
  }
  return name;
}

bool isQuote(char c) { return c == '\'' || c == '"' || c == '`'; }

// The user's answer when the builder composes a statement without tables: -1 for Cancel.
uint16_t confirmNoTables(uint16_t* builderFlags) {
  char text[512] = {}, caption[256] = {};
  win::LoadString(vbcModuleInstance(), kMsgConfirmNoTables, text, sizeof text);
  win::LoadString(vbcModuleInstance(), kStrErrorCaption, caption, sizeof caption);
  const int answer = win::MessageBox(nullptr, text, caption, win::MB_OKCANCEL | win::MB_ICONSTOP | win::MB_TASKMODAL);
  if (answer != win::IDOK) return kVbcQuiet;
  // On OK only the lowest bit is cleared, so flags of 5 become 4; Cancel leaves them untouched.
  if (builderFlags) *builderFlags = static_cast<uint16_t>(*builderFlags & ~1u);
  return 0;
}

uint16_t composeStoredProcedure(VbcQueryData query, uint16_t flags, char** out) {
  const char* text = vbcHszText(query.tables());
  // For the builder, or with kQuerySetUp, missing text is no error: the result is 0 and *out stays
  // null as the caller set it.
  if (!text) return (flags & kComposeForBuilder) != 0 || query.has(kQuerySetUp) ? 0 : kMsgNoProcedureText;
  *out = vbcPoolStrDup(text);
  return *out ? 0 : kMsgNoMemory;
}

}  // namespace

void vbcSetQbeComposer(VbcQbeComposer composer) { qbeComposer() = composer; }

// Tells whether the where text is a clause that cannot follow WHERE directly. GROUP and ORDER
// count only with BY as the next word, so a column named Order is still taken as a condition.
bool vbcWhereIsTail(const char* where) {
  if (!where) return false;
  size_t pos = 0;
  const std::string first = nextWord(where, &pos);
  if (utlStrCmpI(first.c_str(), "UNION") == 0) return true;
  if (utlStrCmpI(first.c_str(), "GROUP") != 0 && utlStrCmpI(first.c_str(), "ORDER") != 0) return false;
  return utlStrCmpI(nextWord(where, &pos).c_str(), "BY") == 0;
}

std::string vbcJoinSelectParts(const VbcSelectParts& p) {
  std::string s = "SELECT ";
  if (p.distinct) s += "DISTINCT ";
  s += p.columns ? p.columns : "*";
  if (p.tables) s += std::string(" FROM ") + p.tables;
  const bool qbe = p.qbe && *p.qbe;
  if (!qbe && !p.where) return s;
  const bool tail = vbcWhereIsTail(p.where);
  // A tail clause with no condition before it follows the table list directly: "ORDER BY Name"
  // gives "FROM T ORDER BY Name".
  s += tail && !qbe ? " " : " WHERE ";
  if (qbe) {
    s += p.qbe;
    // Both conditions must hold: "A=1" from query by example and "B=2" from the where text give
    // "WHERE A=1 AND  B=2".
    if (p.where && !tail) s += " AND  ";
  }
  if (p.where) s += p.where;
  return s;
}

uint16_t vbcSqlLiteral(uint16_t valueType, const char* value, const char* usFormat, std::string* out) {
  // The same literals as query by example writes for IN items: one translator for both.
  return vbcQbeTranslate(*out, value, QbeColumn{valueType, usFormat}, kQbeLiteral);
}

// Appends to *out. After a failure *out may hold part of the text, so it is usable only when the
// result is 0.
uint16_t vbcSubstituteFieldReferences(HCTL query, const char* where, std::string* out) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!slot || slot->queryList->count() == 0) return kMsgReferenceWithoutQuery;
  if (!std::strchr(where, '?')) {
    *out += where;
    return 0;
  }
  // Holds the quote character that opened the current string, and only the same one closes it. In
  // "A = 'x?' AND B = ?Id" the first "?" is copied and the second is replaced.
  char quote = 0;
  for (size_t i = 0; where[i] != '\0';) {
    const char c = where[i];
    if (quote) {
      quote = c == quote ? 0 : quote;
    } else if (isQuote(c)) {
      quote = c;
    } else if (c == '?') {
      ++i;
      const std::string name = referenceName(where, &i);
      if (const uint16_t id = appendReference(query, name, out)) return id;
      // referenceName has already moved i to the first character after the name, which must go
      // through the tests above, as it may be a quote or another "?".
      continue;
    }
    *out += c;
    ++i;
  }
  return 0;
}

uint16_t vbcComposeColumnList(HCTL control, char** out) {
  *out = nullptr;
  VbcQueryData query = vbcQueryData(control);
  std::string list;
  // The row tests come first in the condition, so an empty Query never reads rows()[0].
  for (uint16_t c = 0; query.rows() && query.rowCount() > 0 && c < query.columnCount(); ++c) {
    const HCTL field = query.rows()[0].cells[c];
    const char* expression = field ? vbcFieldQueryExpr(control, field) : nullptr;
    if (expression) list += std::string(expression) + ",";
  }
  if (list.empty()) return 0;
  // Turns the last comma into a blank, so "A,B," becomes "A,B ". The empty test above must come
  // first, since back() needs at least one character.
  list.back() = ' ';
  *out = vbcPoolStrDup(list.c_str());
  return *out ? 0 : kMsgNoMemory;
}

// Takes the first case that fits: stored procedure text, missing columns, the builder's question
// about missing tables, structure only, then the full statement.
uint16_t vbcComposeSelect(HCTL control, char** out, uint16_t* builderFlags, uint16_t flags) {
  *out = nullptr;
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return 0;
  if (query.storedProcedure()) return composeStoredProcedure(query, flags, out);
  const bool builder = (flags & kComposeForBuilder) != 0;
  char* columns = nullptr;
  if (const uint16_t id = vbcComposeColumnList(control, &columns)) return id;
  VbcSelectParts parts;
  parts.distinct = query.distinct();
  parts.columns = columns;
  parts.tables = vbcHszText(query.tables());
  const char* where = vbcHszText(query.where());
  const bool structureOnly = query.has(kQuerySetUp);
  uint16_t id = 0;
  std::string qbe, substituted, text;
  // The builder may go on without columns, and the statement then selects "*".
  if (!columns && !builder) {
    id = kMsgNoSelectList;
  } else if (!parts.tables && builder && (where || columns)) {
    id = confirmNoTables(builderFlags);  // no text either way
  } else if (structureOnly) {
    // The condition parts are still unset here, so the text ends after the tables and no
    // referenced field needs a value yet.
    text = vbcJoinSelectParts(parts);
  } else {
    if ((flags & kComposeNoQbe) == 0 && qbeComposer()) id = qbeComposer()(control, &qbe);
    // The builder gets the where text as written, with its "?name" references intact.
    if (id == 0 && where && !builder) id = vbcSubstituteFieldReferences(control, where, &substituted);
    // parts only points into qbe and substituted, so neither string may change or go away before
    // the join.
    parts.qbe = qbe.c_str();
    parts.where = where ? (builder ? where : substituted.c_str()) : nullptr;
    if (id == 0) text = vbcJoinSelectParts(parts);
  }
  // Reached on success and failure alike, and only after the join, because parts.columns points to
  // this buffer.
  vbcPoolFree(columns);
  if (id != 0 || text.empty()) return id;
  *out = vbcPoolStrDup(text.c_str());
  return *out ? 0 : kMsgNoMemory;
}
