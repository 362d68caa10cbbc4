// Checking and converting the expressions and conditions of the builder's dialogs.
#include "zbqry01/query/qry_expr_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/query/qry_check.h"
#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_messages.h"
#include "zbqry01/query/qry_text.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr uint16_t kMsgIncompatibleTypes = 9032;
constexpr uint16_t kMsgCompareNullWithIs = 9034;
constexpr uint16_t kMsgNullAsField = 9058;
constexpr uint16_t kMsgNullNotAllowed = 9060;
constexpr uint16_t kMsgBadLogical = 9066;
constexpr uint16_t kAskAddQuotes = 10095;
constexpr uint16_t kAskFormatDate = 10096;
constexpr uint16_t kAskConvertNumber = 10100;
// Only SQL Server's dialect selects without tables.
constexpr uint16_t kDialectSelectsWithoutTables = 5;
// Operators are included, so "2*3" and "-1.5" both pass as number literals. "1,5" does not,
// because of the comma, and goes on to the conversion from the local format.
constexpr const char* kNumberLiteralChars = "0123456789.+-/*";
constexpr char kLogicalDelimiter = '.';
constexpr const char* kLogicalInput = "FTNYftny";
// The order is significant. exprLogicalLiteral uses the position of a letter in the connection's
// own letters as an index into this string, and sampleText takes index 0 for false and 1 for true.
constexpr const char* kLogicalShown = "FTNY";
constexpr int kColumnNameBuffer = 80;
constexpr int kConvertedTextMax = 256;

const QueryEnv& envOf(const ExprCheckContext& ctx) { return *ctx.model.env; }
CmgConnection* connOf(const ExprCheckContext& ctx) { return envOf(ctx).connection; }

// A probe needs a FROM clause unless the dialect can select without one. When this returns true,
// both public checks accept the text without looking at it.
bool exprSkipsChecks(const ExprCheckContext& ctx) {
  return ctx.model.tables.inUseCount == 0 && envOf(ctx).Dialect() != kDialectSelectsWithoutTables;
}

bool exprIsNumberLiteral(std::string_view text) {
  return !text.empty() && text.find_first_not_of(kNumberLiteralChars) == std::string_view::npos;
}

// Two characters are the minimum, so that a lone quote is not taken as both the opening and the
// closing one. A quote of '\0' means the connection has none and is passed over.
bool exprIsQuoted(std::string_view text, const CmgConnection* conn) {
  if (text.size() < 2 || conn == nullptr) return false;
  for (const char q : {conn->literalQuote, conn->identifierQuote})
    if (q != '\0' && text.front() == q && text.back() == q) return true;
  return false;
}

// The native type alone does not decide. On a connection that is not a file source the same native
// type is handled by its value class, like other columns.
bool exprIsLogicalColumn(uint16_t nativeType, const ExprCheckContext& ctx) {
  return nativeType == kNativeLogical && envOf(ctx).FileSource();
}

// A statement prepared for a probe; ended on every path.
class ExprProbe {
 public:
  ExprProbe(const ExprCheckContext& ctx, const std::string& sql) : driver_(connOf(ctx) ? connOf(ctx)->driver : nullptr) {
    // A driver without a prepare step would run the probe: such a driver is not asked at all.
    possible_ = driver_ != nullptr && driver_->entries.prepare != nullptr;
    // The result stays -1 when the driver was not asked, so Accepted is false then too. Callers
    // that must tell "refused" from "could not ask" have to test Possible first.
    rc_ = possible_ ? DBPREPARE(driver_, sql.c_str(), -1, &statement_) : -1;
  }
  ~ExprProbe() {
    // A refused prepare may also leave a statement behind, and ShowError reads the driver's
    // message through it. Ending it in the destructor keeps it usable until the caller is done
    // with the probe.
    if (statement_ != nullptr) DBENDSTMT(statement_, kEndStmtDrop);
  }
  // Two copies would end the same statement twice.
  ExprProbe(const ExprProbe&) = delete;
  ExprProbe& operator=(const ExprProbe&) = delete;
  bool Possible() const { return possible_; }
  bool Accepted() const { return rc_ == 0 || rc_ == 1; }
  int Result() const { return rc_; }
  DrvStatement* Statement() const { return statement_; }
  // The driver's message for the refusal, shown; false (refused).
  bool ShowError(const ExprCheckContext& ctx, win::HWND owner) const {
    CmgContext* manager = connOf(ctx) != nullptr ? connOf(ctx)->manager : nullptr;
    // Without a manager or driver there is no error text to read, so a general message stands in
    // for it.
    if (manager == nullptr || driver_ == nullptr) {
      bldShowError(owner, kMsgIncompatibleTypes);
      return false;
    }
    CMGCLEARERROR(manager);
    CMGSETDRIVERERROR(manager, driver_, statement_);
    bldShowDatabaseError(owner, static_cast<uint16_t>(manager->errorId), manager->nativeError,
                         manager->errorText != nullptr ? manager->errorText : "");
    return false;
  }

 private:
  DrvHandle* driver_;
  DrvStatement* statement_ = nullptr;
  bool possible_ = false;
  int rc_ = -1;
};

// For the expression price*2 and one table ORDERS in use with alias o, and no table options, the
// probe reads "SELECT price*2 FROM ORDERS o". The driver checks the expression and can then
// describe its result as column 1.
std::string exprSelectProbe(const std::string& expression, const QueryModel& model) {
  std::string sql = "SELECT " + expression;
  bldAppendFromClause(sql, model);
  return sql;
}

// The marker rule: "?" then a valid name, then the end, a blank, a comma or ")".
bool exprGoodMarker(const char* base, const QryToken& t) {
  // t.end is an index into base, so base must be the very string the token was read from. A marker
  // at the end of the text reads the terminating zero here, which is one of the accepted
  // followers.
  const char after = base[t.end];
  return bldIsValidParamName(t.text + 1) && (after == '\0' || after == ' ' || after == ',' || after == ')');
}

// kGoOn means the scan settled nothing and the other checks follow. kAccepted ends the check as
// valid, and kRefused ends it with the message already shown.
enum class ScanEnd { kGoOn, kAccepted, kRefused };

// The parameter markers of the text; *hasParameter when a good one is met.
ScanEnd exprScanParameters(const char* text, bool condition, win::HWND owner, const ExprCheckContext& ctx,
                           bool* hasParameter) {
  const QueryEnv& env = envOf(ctx);
  // With this flag the first marker met accepts the whole text, whatever its name or place, even
  // when parameters are switched off. With parameters off and this flag unset, the text is not
  // scanned at all.
  const bool anyMarker = (env.flags & kBldFlagFixedSelectList) != 0;
  if (env.NoParameters() && !anyMarker) return ScanEnd::kGoOn;
  const char* pos = text;
  while (true) {
    QryToken t;
    if (qryNextToken(text, &pos, kQryTokSql, t) != 0) {
      bldShowError(owner, kMsgUnmatchedQuote);
      return ScanEnd::kRefused;
    }
    if (t.Empty()) return ScanEnd::kGoOn;
    if (t.text[0] != '?') continue;
    if (anyMarker) return ScanEnd::kAccepted;
    if (!condition) {
      bldShowError(owner, kMsgMarkerPlace);
      return ScanEnd::kRefused;
    }
    if (!exprGoodMarker(text, t)) {
      bldShowError(owner, kMsgBadParamName);
      return ScanEnd::kRefused;
    }
    *hasParameter = true;
  }
}

// The whole condition prepared after the query's select list, tables and (HAVING) grouping.
// quiet: a refusal is not shown (a conversion is still to be tried).
bool exprCheckWhole(const std::string& condition, bool having, win::HWND owner, ExprCheckContext& ctx,
                    bool quiet = false) {
  // With validation off nothing is sent to the driver and the condition passes.
  if (!ctx.validate) return true;
  const QueryModel& m = ctx.model;
  std::string sql = "SELECT ";
  // The driver must see the condition in its real surroundings, above all for HAVING, which is
  // judged against the grouping. A typical result is "SELECT name, SUM(qty) FROM T GROUP BY name
  // HAVING SUM(qty) > 5". An empty select list is replaced by "*".
  for (int32_t i = 0; i < m.select.Count(); ++i) sql += std::string(i > 0 ? ", " : "") + m.select.TextAt(i);
  if (m.select.Count() == 0) sql += "* ";
  bldAppendFromClause(sql, m);
  if (having) {
    for (int32_t i = 0; i < m.groupBy.Count(); ++i) sql += std::string(i > 0 ? ", " : " GROUP BY ") + m.groupBy.TextAt(i);
    sql += " HAVING ";
  } else {
    sql += " WHERE ";
  }
  sql += condition;
  const ExprProbe probe(ctx, sql);
  // The order of the terms matters. A driver that cannot be asked lets the condition pass, and an
  // accepted probe passes without a message. ShowError returns false, so a refusal gives false
  // either way and quiet decides only whether it is shown.
  return !probe.Possible() || probe.Accepted() || (!quiet && probe.ShowError(ctx, owner));
}

// The delimited logical letter for a value of "FTNYftny" and delimiters; nullopt when the value
// holds anything else.
std::optional<std::string> exprLogicalLiteral(std::string_view value, const CmgConnection* conn) {
  // A value that is empty or made of delimiters alone has no letter to use and gives nullopt.
  const size_t first = value.find_first_not_of(kLogicalDelimiter);
  if (first == std::string_view::npos) return std::nullopt;
  for (const char c : value)
    if (c != kLogicalDelimiter && std::strchr(kLogicalInput, c) == nullptr) return std::nullopt;
  char letter = value[first];
  const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
  const char* letters = conn != nullptr && conn->logicalLetters != nullptr ? conn->logicalLetters : kLogicalShown;
  // The letter is translated by position. If the connection's letters were "NYFT", the input "y"
  // would become 'Y', be found at index 1 and give ".T.". The limit of 4 keeps the index inside
  // kLogicalShown, and a letter that is not found stays as typed.
  if (const char* at = std::strchr(letters, upper); at != nullptr && at - letters < 4) letter = kLogicalShown[at - letters];
  return std::string{kLogicalDelimiter, letter, kLogicalDelimiter};
}

// Doubling the quote character keeps it from ending the literal early: with the quote ", the value
// 5" wide becomes "5"" wide".
std::string exprQuoted(std::string_view value, char quote) {
  std::string out(1, quote);
  for (const char c : value) {
    out += c;
    if (c == quote) out += quote;
  }
  return out + quote;
}

// kFailed means the value could not be read or the driver did not rewrite it. kUnsure means no
// mask could be made, so nothing is known about the value; dateDisagreement then lets the database
// decide.
enum class DateEnd { kConverted, kFailed, kUnsure };

// The value read with the local date mask, written as a date escape and rewritten by the driver
// into the database's own literal.
DateEnd exprDateLiteral(std::string_view value, uint16_t nativeType, const ExprCheckContext& ctx, std::string& out) {
  const char* maskText = nativeType == kNativeDate ? "GD" : nativeType == kNativeTime ? "GT" : "GDT";
  BcvMask mask{};
  if (BCVMSKCP(&mask, maskText, kValueDateTime, 0, 0, 0, 0) != 0) return DateEnd::kUnsure;
  char dateTime[kDateTimeTextLength + 1] = {};
  int32_t length = 0;
  if (BCVCHRTO(dateTime, &length, value.data(), static_cast<int32_t>(value.size()), &mask) != 0) return DateEnd::kFailed;
  const char* open = nativeType == kNativeDate ? "[d'" : nativeType == kNativeTime ? "[t'" : "[dt'";
  char escape[kConvertedTextMax] = {};
  // The precision limits the copy to the fixed length of the date text, so the escape does not
  // depend on a terminator written by the conversion.
  std::snprintf(escape, sizeof escape, "%s%.*s']", open, kDateTimeTextLength, dateTime);
  CmgConnection* conn = connOf(ctx);
  // The driver gets the address of the buffer itself, and its content after the call is taken as
  // the literal. That is why the buffer is larger than the escape needs, and why out is set only
  // after the call has succeeded.
  if (conn == nullptr || conn->driver == nullptr ||
      DBSETOPTION(conn->driver, nullptr, kOptDateEscape, reinterpret_cast<DrvOptionValue>(escape)) != 0)
    return DateEnd::kFailed;
  out = escape;
  return DateEnd::kConverted;
}

// The number read with the local mask and written with the US one.
bool exprUsNumber(std::string_view value, uint16_t valueType, int32_t precision, std::string& out) {
  // Two masks of the same type and precision differ only in the format's country. Where the local
  // format has a decimal comma, "1,5" is read into the binary number and written back as "1.5".
  BcvMask local{};
  BcvMask us{};
  if (BCVMSKCP(&local, "G", valueType, static_cast<uint32_t>(precision), 0, 0, 0) != 0 ||
      BCVMSKCP(&us, "G[US]", valueType, static_cast<uint32_t>(precision), 0, 0, 0) != 0)
    return false;
  uint8_t number[64] = {};
  int32_t length = 0;
  if (BCVCHRTO(number, &length, value.data(), static_cast<int32_t>(value.size()), &local) != 0) return false;
  char text[kConvertedTextMax] = {};
  int32_t textLength = 0;
  if (BCVTOCHR(text, &textLength, number, length, &us) != 0) return false;
  // A negative length would turn into a huge size_t, so it is raised to 0 first.
  out.assign(text, static_cast<size_t>(std::max(textLength, 0)));
  return true;
}

// length is filled from the query's tables but stays 0 when the facts come from a probe.
// bldConvertValue works with the two types and the precision and does not read it.
struct ColumnFacts {
  uint16_t valueType = 0;
  int32_t length = 0;
  uint16_t nativeType = 0;
  int32_t precision = 0;
};

// The field's attributes from the query's tables, else from a probe; false when neither knows.
bool exprFieldFacts(const char* field, ExprCheckContext& ctx, ColumnFacts& f) {
  if (ctx.model.tables.FindColumn(field, &f.valueType, &f.length, &f.nativeType, &f.precision) != 0) return true;
  const ExprProbe probe(ctx, exprSelectProbe(field, ctx.model));
  // Accepted is also false when the driver could not be asked, so the field then counts as unknown
  // and the conversion fails.
  if (!probe.Accepted() || probe.Statement() == nullptr) return false;
  char name[kColumnNameBuffer] = {};
  // The capacity goes in here and the call may overwrite it. The name is not used afterwards, but
  // the call takes a buffer for it.
  uint16_t nameLength = kColumnNameBuffer;
  int32_t display = 0;
  int16_t nullable = 0;
  return DBDESCRIBECOL(probe.Statement(), 1, name, &nameLength, &f.nativeType, &f.precision, &f.valueType, &display,
                       &nullable) == 0;
}

}  // namespace

// The classes decide whether a field and a value can be compared. 0, the value callers start with
// when no column was found, falls to kClassOther, which means that nothing is known.
int16_t bldTypeClass(uint16_t valueType) {
  switch (valueType) {
    case 1:
    case 2: return kClassChar;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: return kClassNumber;
    case 8: return kClassDate;
    default: return kClassOther;
  }
}

// Unused tables are skipped, and the separator depends on whether a used one has been written yet.
// If no table is in use nothing is appended, which leaves a plain "SELECT 1" for a dialect that
// allows it.
void bldAppendFromClause(std::string& out, const QueryModel& model) {
  const TableList& tables = model.tables;
  bool first = true;
  for (ListNode* n = tables.First(); n != nullptr; n = n->next) {
    const auto* t = static_cast<const TableItem*>(n->item);
    if (t->inUse) {
      out += first ? " FROM " : ", ";
      first = false;
      out += t->name.Data() != nullptr ? t->name.Data() : "";
      StrBuf options;
      t->options.Generate(options, false);
      if (options.Data() != nullptr) out += options.Data();
      if (t->hasAlias && t->alias.Data() != nullptr) out += std::string(" ") + t->alias.Data();
    }
    // This test stands outside the in-use block so that an unused last table ends the loop too,
    // without relying on its next link.
    if (n == tables.Last()) break;
  }
}

// Both outputs may be null, and they are left untouched when the description fails. length
// receives the precision the driver reports, which bldValueKind later splits into halves for
// dates.
int16_t bldDescribeFirstColumn(DrvStatement* statement, uint16_t* nativeType, int32_t* length) {
  char name[kColumnNameBuffer] = {};
  uint16_t nameLength = kColumnNameBuffer;
  uint16_t native = 0;
  uint16_t valueType = 0;
  int32_t precision = 0;
  int32_t display = 0;
  int16_t nullable = 0;
  if (DBDESCRIBECOL(statement, 1, name, &nameLength, &native, &precision, &valueType, &display, &nullable) != 0)
    return kClassOther;
  if (nativeType != nullptr) *nativeType = native;
  if (length != nullptr) *length = precision;
  return bldTypeClass(valueType);
}

uint8_t bldValueKind(int16_t cls, uint16_t nativeType, int32_t length, const ExprCheckContext& ctx) {
  // Logical columns are decided before the class, because their value type alone would make them a
  // number or something else.
  if (exprIsLogicalColumn(nativeType, ctx)) return kParamLogical;
  switch (cls) {
    case kClassChar: return kParamCharacter;
    case kClassNumber: return kParamNumber;
    case kClassDate: {
      // The two halves of the length tell the date kinds apart. A length of 5 has high 0 and low 5
      // and gives a date; 0x00010005 has high 1 and gives date and time; 0x000A0000 has high 10
      // and gives a time.
      const auto high = static_cast<uint32_t>(length) >> 16;
      const auto low = static_cast<uint32_t>(length) & 0xFFFF;
      if (high == 0 && low <= 9) return kParamDate;
      return high <= 9 ? kParamDateTime : kParamTime;
    }
    default: return kParamCharacter;
  }
}

// The text is tried as a known column, a quoted string, NULL and a number, and the driver is asked
// only when none of these gives a class. Columns come first, so a quoted name that the tables know
// is not taken for a string. The return is 0 when no probe was made, -1 for a refused subquery,
// else the driver's result.
int bldClassifyExpression(const char* text, int16_t* cls, int16_t* kind, uint16_t* nativeType, int32_t* length,
                          ExprCheckContext& ctx) {
  *cls = kClassOther;
  *kind = kKindUnknown;
  *nativeType = 0;
  *length = 0;
  const std::string_view v = qryTrim(text != nullptr ? text : "");
  const std::string value(v);
  const CmgConnection* conn = connOf(ctx);
  uint16_t valueType = 0;
  int32_t precision = 0;
  if (ctx.model.tables.FindColumn(value.c_str(), &valueType, length, nativeType, &precision) != 0) {
    *cls = bldTypeClass(valueType);
    *kind = kKindColumn;
  } else if (exprIsQuoted(v, conn)) {
    *cls = kClassChar;
    *kind = kKindString;
  } else if (qryEqualI(v, "NULL")) {
    *kind = kKindNull;
  } else if (exprIsNumberLiteral(v)) {
    *cls = kClassNumber;
    *kind = kKindNumber;
  }
  // NULL has no class of its own, so it needs its own test here; otherwise it would be sent to the
  // driver as an expression.
  if (*cls != kClassOther || *kind == kKindNull) return 0;
  if (!ctx.validate) {
    // Without validation the connection's escape delimiters are the last hint: text enclosed in
    // them is taken as a date.
    if (conn != nullptr && v.size() >= 2 && v.front() == conn->escapeOpen && v.back() == conn->escapeClose)
      *cls = kClassDate;
    return 0;
  }
  // Eight characters are the shortest form: two parentheses around the six letters of SELECT.
  // Blanks after the opening parenthesis are allowed. Such a text is a statement already, so it is
  // prepared without its parentheses instead of being put into a select list.
  const bool subquery = v.size() >= 8 && v.front() == '(' && v.back() == ')' &&
                        qryEqualI(qryTrim(v.substr(1)).substr(0, 6), "SELECT");
  const ExprProbe probe(ctx, subquery ? std::string(v.substr(1, v.size() - 2)) : exprSelectProbe(value, ctx.model));
  if (!probe.Possible()) return 0;
  // A refused subquery gives -1 whatever the driver's code was. compareValue reads that as
  // "nothing to compare" and lets the condition pass.
  if (!probe.Accepted()) return subquery ? -1 : probe.Result();
  *cls = bldDescribeFirstColumn(probe.Statement(), nativeType, length);
  return probe.Result();
}

// The kind of the field picks the conversion: quotes for text, a delimited letter for logical
// columns, the driver's literal for dates, and the US number form for the rest. out is changed
// only when true is returned, so a caller can go on with the original value after a failure.
bool bldConvertValue(const char* field, const char* value, std::string& out, ExprCheckContext& ctx) {
  ColumnFacts f;
  if (field == nullptr || value == nullptr || !exprFieldFacts(field, ctx, f)) return false;
  const CmgConnection* conn = connOf(ctx);
  if (bldTypeClass(f.valueType) == kClassChar) {
    // An apostrophe is used when there is no connection or it names no literal quote.
    out = exprQuoted(value, conn != nullptr && conn->literalQuote != '\0' ? conn->literalQuote : '\'');
    return true;
  }
  if (exprIsLogicalColumn(f.nativeType, ctx)) {
    const auto logical = exprLogicalLiteral(value, conn);
    if (logical) out = *logical;
    return logical.has_value();
  }
  if (f.valueType == kValueDateTime) return exprDateLiteral(value, f.nativeType, ctx, out) == DateEnd::kConverted;
  return exprUsNumber(value, f.valueType, f.precision, out);
}

bool bldConditionsHaveParameters(const QueryModel& model) {
  for (int32_t i = 0; i < model.where.Count(); ++i) {
    const char* text = model.where.ConditionAt(i)->text;
    const char* pos = text;
    QryToken t;
    // The letter after "?" is required, so a bare question mark does not count. An unmatched quote
    // ends the scan of that condition only, and the next one is still read.
    while (qryNextToken(text, &pos, kQryTokSql, t) == 0 && !t.Empty())
      if (t.text[0] == '?' && bldIsParamLetter(static_cast<unsigned char>(t.text[1]))) return true;
  }
  return false;
}

int bldCheckExpression(win::HWND owner, const char* text, bool selectList, ExprCheckContext& ctx) {
  // A null text means there is nothing to check and passes, whereas an empty one is refused just
  // below.
  if (text == nullptr || exprSkipsChecks(ctx)) return 1;
  if (text[0] == '\0') {
    bldShowError(owner, kMsgNullNotAllowed);
    return 0;
  }
  bool hasParameter = false;
  const ScanEnd scan = exprScanParameters(text, false, owner, ctx, &hasParameter);
  if (scan != ScanEnd::kGoOn) return scan == ScanEnd::kAccepted ? 1 : 0;
  uint16_t valueType = 0, nativeType = 0;
  int32_t length = 0, precision = 0;
  // A plain column of the query's tables is valid as it stands, which saves a round trip to the
  // driver.
  if (ctx.model.tables.FindColumn(text, &valueType, &length, &nativeType, &precision) != 0) return 1;
  if (!ctx.validate) return 1;
  // The environment is copied so that messages belong to the dialog being checked. The run's own
  // environment keeps its window.
  QueryEnv env = envOf(ctx);
  env.window = owner;
  // An alias makes sense only in a select list, so it is refused elsewhere. In a select list the
  // builder flag decides.
  const bool refuseAliases = !selectList || (env.flags & kBldFlagNoFieldAliases) != 0;
  return qryValidateWithDatabase(env, exprSelectProbe(text, ctx.model).c_str(), refuseAliases);
}

namespace {

// One condition being checked: its parts and what is known of its field.
struct ConditionCheck {
  // This is the caller's own string, so an accepted conversion reaches the caller's text directly.
  std::string& text;
  std::string field;
  std::string op;  // upper case
  std::string value;
  size_t valueOffset;
  win::HWND owner;
  bool having;
  bool hasParameter;
  int16_t fieldClass = kClassOther;
  uint16_t nativeType = 0;
  int32_t length = 0;
  ExprCheckContext& ctx;

  // The value runs from valueOffset to the end of the text. Only that tail is exchanged, so the
  // offset and the field and operator parts stay valid.
  void ReplaceValue(const std::string& by) {
    text.replace(valueOffset, std::string::npos, by);
    value = by;
  }
  bool Whole(bool quiet = false) { return exprCheckWhole(text, having, owner, ctx, quiet); }
  // The fixed false lets a check show its message and end in one return statement.
  bool Refuse(uint16_t id) const {
    bldShowError(owner, id);
    return false;
  }
  bool Ask(uint16_t id) const { return bldAskYesNo(owner, id) == win::IDYES; }
};

// The operator is compared token by token, so "IS NOT" contains IS, while a longer word that
// merely begins with the letters of IN does not count as IN.
bool opHasWord(const std::string& op, const char* word) {
  const char* pos = op.c_str();
  QryToken t;
  while (qryNextToken(op.c_str(), &pos, kQryTokSql, t) == 0 && !t.Empty())
    if (t.Is(word)) return true;
  return false;
}

// ANY or ALL followed, after blanks, by "(".
bool valueIsAnyAll(const std::string& value) {
  const char* pos = value.c_str();
  QryToken t;
  if (qryNextToken(value.c_str(), &pos, kQryTokSql, t) != 0 || !(t.Is("ANY") || t.Is("ALL"))) return false;
  // The search starts behind the first token, so "ANY (SELECT ...)" matches, while a value that is
  // just the word ALL is treated like other values.
  const size_t next = value.find_first_not_of(" \t\r\n", t.end);
  return next != std::string::npos && value[next] == '(';
}

// The field's class, from the tables, its form or a probe; false when refused (message shown).
bool classifyField(ConditionCheck& c) {
  ExprCheckContext& ctx = c.ctx;
  uint16_t valueType = 0;
  int32_t precision = 0;
  if (ctx.model.tables.FindColumn(c.field.c_str(), &valueType, &c.length, &c.nativeType, &precision) != 0) {
    c.fieldClass = bldTypeClass(valueType);
    return true;
  }
  if (exprIsQuoted(c.field, connOf(ctx))) {
    c.fieldClass = kClassChar;
  } else if (qryEqualI(c.field, "NULL")) {
    return c.Refuse(kMsgNullAsField);
  } else if (exprIsNumberLiteral(c.field)) {
    c.fieldClass = kClassNumber;
  } else if (ctx.validate) {
    const ExprProbe probe(ctx, exprSelectProbe(c.field, ctx.model));
    // A driver that cannot be asked leaves the class at kClassOther, and bldCheckConditionValue
    // accepts a field of that class without comparing the value.
    if (!probe.Possible()) return true;
    if (!probe.Accepted()) return probe.ShowError(ctx, c.owner);
    c.fieldClass = bldDescribeFirstColumn(probe.Statement(), &c.nativeType, &c.length);
  }
  return true;
}

// Every marker of the condition is used or made with the field's type.
bool useParameters(ConditionCheck& c) {
  const QueryEnv& env = envOf(c.ctx);
  // The type is worked out once for the whole condition. When the field was not classified, as for
  // EXISTS or ANY, kClassOther gives the character kind, unless the native type says logical.
  const uint8_t type = bldValueKind(c.fieldClass, c.nativeType, c.length, c.ctx);
  // base and pos point into the condition's text, so the text must not be replaced inside this
  // loop.
  const char* base = c.text.c_str();
  const char* pos = base;
  QryToken t;
  while (qryNextToken(base, &pos, kQryTokSql, t) == 0 && !t.Empty()) {
    if (t.text[0] != '?') continue;
    if (!exprGoodMarker(base, t)) return c.Refuse(kMsgBadParamName);
    if (c.ctx.model.params.UseOrAdd(env, t.text + 1, type) == 0) return false;
  }
  return true;
}

// A number field: the value in the US form, asked when it changes. nullopt: not convertible.
std::optional<bool> numberValue(ConditionCheck& c) {
  std::string converted;
  // There are three outcomes: true settles the value, false means the user declined, and nullopt
  // sends compareValue on to the general comparison. An expression such as a column name ends up
  // there, because it cannot be read as a number.
  if (!bldConvertValue(c.field.c_str(), c.value.c_str(), converted, c.ctx)) return std::nullopt;
  // Text made of number characters is kept as typed without a question. "1,5" becoming "1.5" is a
  // visible change, so the user is asked first.
  if (exprIsNumberLiteral(c.value) || converted == c.value) return true;
  if (!c.Ask(kAskConvertNumber)) return false;
  c.ReplaceValue(converted);
  return true;
}

// A literal is first tried as typed; when the database refuses it, its refusal waits until the
// conversion has failed too.
bool dateDisagreement(ConditionCheck& c, int16_t valueKind) {
  const bool literal = valueKind == kKindString || valueKind == kKindNumber;
  // The quiet try keeps a first refusal from being shown while a conversion may still help. With
  // validation off a literal is accepted as typed.
  if (literal && (!c.ctx.validate || c.Whole(true))) return true;
  std::string converted;
  switch (exprDateLiteral(c.value, c.nativeType, c.ctx, converted)) {
    case DateEnd::kUnsure: return c.Whole();
    // For a literal the whole condition is prepared again, this time aloud, so the user sees the
    // database's own reason. For other values the type message is shown.
    case DateEnd::kFailed: return literal ? c.Whole() : c.Refuse(kMsgIncompatibleTypes);
    case DateEnd::kConverted: break;
  }
  // Answering no leaves the text alone, and the condition counts as not accepted.
  if (!c.Ask(kAskFormatDate)) return false;
  c.ReplaceValue(converted);
  return true;
}

bool disagreement(ConditionCheck& c, int16_t valueKind) {
  const CmgConnection* conn = connOf(c.ctx);
  if (exprIsLogicalColumn(c.nativeType, c.ctx)) {
    const auto logical = exprLogicalLiteral(c.value, conn);
    if (!logical) return c.Refuse(kMsgBadLogical);
    // The logical form is put in without a question, unlike the changes to text, dates and
    // numbers, which the user confirms.
    c.ReplaceValue(*logical);
    return true;
  }
  if (c.fieldClass == kClassChar) {
    if (!c.Ask(kAskAddQuotes)) return false;
    // Quotes inside the value are doubled, so that O'Brien stays one literal.
    c.ReplaceValue(exprQuoted(c.value, conn != nullptr && conn->literalQuote != '\0' ? conn->literalQuote : '\''));
    return true;
  }
  if (c.fieldClass == kClassDate) return dateDisagreement(c, valueKind);
  return c.Refuse(kMsgIncompatibleTypes);
}

// The value against the field: classes compared, conversions offered.
bool compareValue(ConditionCheck& c) {
  if (c.fieldClass == kClassNumber && !exprIsLogicalColumn(c.nativeType, c.ctx))
    if (const auto done = numberValue(c)) return *done;
  int16_t cls = kClassOther, kind = kKindUnknown;
  uint16_t native = 0;
  int32_t length = 0;
  if (bldClassifyExpression(c.value.c_str(), &cls, &kind, &native, &length, c.ctx) == -1) return true;
  // NULL is judged by the operator and not by class: "IS" and "IS NOT" pass, while "= NULL" is
  // refused.
  if (kind == kKindNull) return opHasWord(c.op, "IS") || c.Refuse(kMsgCompareNullWithIs);
  // For a logical column of the number class, values starting with 0 or 1 are accepted as numbers.
  // A value such as 5 goes on to disagreement, where it is no logical letter and is refused.
  const bool logicalNumber = exprIsLogicalColumn(c.nativeType, c.ctx) && cls == kClassNumber &&
                             !(c.value.starts_with("0") || c.value.starts_with("1"));
  if (cls == c.fieldClass && !logicalNumber) return true;
  return disagreement(c, kind);
}

}  // namespace

int bldCheckConditionValue(std::string& text, int leftLength, int valueOffset, win::HWND owner, bool having,
                           ExprCheckContext& ctx) {
  if (exprSkipsChecks(ctx)) return 1;
  bool hasParameter = false;
  const ScanEnd scan = exprScanParameters(text.c_str(), true, owner, ctx, &hasParameter);
  if (scan != ScanEnd::kGoOn) return scan == ScanEnd::kAccepted ? 1 : 0;
  const size_t left = static_cast<size_t>(std::max(leftLength, 0));
  const size_t offset = static_cast<size_t>(std::max(valueOffset, 0));
  // The parts are filled by position, so the order here must follow the order of the members in
  // ConditionCheck.
  ConditionCheck c{text, {}, {}, {}, offset, owner, having, hasParameter, kClassOther, 0, 0, ctx};
  // Without a field or a value there is nothing to compare, and the driver judges the condition as
  // a whole. A condition with a parameter may lack the field and still go on, so that its markers
  // are registered.
  if ((left == 0 && !hasParameter) || offset >= text.size() || left > offset) return c.Whole() ? 1 : 0;
  // For "price >= 10" with a left length of 5 and a value offset of 9, the field is "price", the
  // operator " >= " and the value "10".
  c.field = std::string(qryTrimRight(std::string_view(text).substr(0, left)));
  c.op = qryUpper(std::string_view(text).substr(left, offset - left));
  c.value = text.substr(offset);
  if (valueIsAnyAll(c.value)) return (hasParameter ? useParameters(c) : c.Whole()) ? 1 : 0;
  const bool exists = opHasWord(c.op, "EXISTS");
  // What follows these operators is not one plain value, so it is not compared with the field's
  // class. With a parameter, BETWEEN and IN still need the field classified to give the parameter
  // its type, while EXISTS has no field to take it from.
  if (opHasWord(c.op, "BETWEEN") || exists || opHasWord(c.op, "IN")) {
    if (!hasParameter) return c.Whole() ? 1 : 0;
    if (exists) return useParameters(c) ? 1 : 0;
  }
  if (!classifyField(c)) return 0;
  if (hasParameter) return useParameters(c) ? 1 : 0;
  // Nothing is known about the field's type here, so no comparison is possible and the condition
  // passes.
  if (c.fieldClass == kClassOther) return 1;
  return compareValue(c) ? 1 : 0;
}

namespace {

constexpr uint16_t kStrReadingSamples = 10099;
constexpr uint16_t kMsgFetchAborted = 4507;
constexpr uint16_t kNativeSampleMasked = 116;
constexpr uint16_t kDialectTrueFalse = 17;
constexpr int32_t kSampleTextMax = 255;
constexpr uint32_t kSampleEscPoll = 10;
constexpr win::UINT kMsgSampleError = win::WM_USER + 12;

// The statement of the sample values: the field alone, DISTINCT, over a copy of the query's
// tables and joins (and conditions and grouping when asked), written by the SQL generator.
bool sampleStatement(const char* field, bool useConditions, const QueryModel& model, std::string& sql) {
  // A scratch model on the same environment is filled with copies, so the user's query is not
  // touched. DISTINCT makes the list show a value once.
  QueryModel scratch(model.env);
  scratch.distinct = true;
  // Conditions with parameters are left out, since this statement is executed and has no values
  // for the markers. The grouping is still copied when useConditions is set.
  const bool conditions = useConditions && !bldConditionsHaveParameters(model);
  if (!scratch.tables.Assign(model.tables) || !scratch.joins.CopyConditions(model.joins) ||
      !scratch.select.AppendText(field) || (conditions && !scratch.where.CopyConditions(model.where)) ||
      (useConditions && !scratch.groupBy.CopyTexts(model.groupBy)))
    return false;
  return qryGenerateSql(scratch, SqlLayout::kOneLine, sql);
}

// The fetched value of the first column as the list shows it; false for a value left out.
bool sampleText(const SqlCursor& c, const CmgConnection& conn, std::string& out) {
  const SqlColumn& col = *c.columns[0];
  const bool character = bldTypeClass(col.type) == kClassChar;
  // A NULL is left out of the list for text columns and shown as an empty text for others.
  if (col.length == kSqlLengthNull) {
    out.clear();
    return !character;
  }
  if (character) {
    if (col.length == 0) return false;
    // Long texts are cut to kSampleTextMax characters. Trailing blanks are removed for the fixed
    // character type only, where they are padding.
    out.assign(col.data, static_cast<size_t>(std::min(col.length, kSampleTextMax)));
    if (col.type == kValueChar) out = std::string(qryTrimRight(out));
    return true;
  }
  if (col.nativeType == kNativeLogical && col.type == kValueShort) {
    int16_t v = 0;
    // The bytes are copied out because the column data is a raw buffer that need not be aligned
    // for an int16_t.
    std::memcpy(&v, col.data, sizeof v);
    if (conn.dialect == kDialectTrueFalse) {
      out = v != 0 ? "TRUE" : "FALSE";
    } else {
      const char* letters = conn.logicalLetters != nullptr ? conn.logicalLetters : kLogicalShown;
      out.assign(1, letters[v != 0 ? 1 : 0]);
    }
    return true;
  }
  char text[kConvertedTextMax] = {};
  int32_t length = 0;
  // The other types are written through the column's mask, which bldReadSampleValues sets before
  // fetching. A value without a mask, or one that fails to convert, is left out.
  if (col.mask == nullptr || BCVTOCHR(text, &length, col.data, col.length, col.mask) != 0) return false;
  out.assign(text, static_cast<size_t>(std::max(length, 0)));
  return true;
}

// The manager's error as it is now: closing the cursor clears it, the dialog shows it later.
void sampleKeepError(const CmgContext* manager, int16_t id, SampleValues& out) {
  out.error = id;
  out.nativeError = manager->nativeError;
  out.errorText = manager->errorText != nullptr ? manager->errorText : "";
}

// Rows 1, 2, ... of the open cursor into out, at most kSampleValuesMax of them.
void sampleFetch(SqlCursor* c, CmgContext* manager, SampleValues& out) {
  std::string text;
  // The row count is read again on every pass, since it may be unknown at the start. While it is
  // unknown, the loop relies on the returns below to end.
  for (uint32_t row = 1; c->rowCount == kSqlRowUnknown || c->rowCount >= row; ++row) {
    // The key is looked at on rows 10, 20, 30 and so on. A negative result means Esc is down; the
    // values read so far stay in the list and no error is set.
    if (row % kSampleEscPoll == 0 && win::GetAsyncKeyState(win::VK_ESCAPE) < 0) return;
    CMGCLEARERROR(manager);
    SQLFETCH(c, row);
    if (manager->errorId != 0) {
      if (manager->errorId != kMsgFetchAborted) sampleKeepError(manager, manager->errorId, out);
      return;
    }
    // When the cursor is not on the requested row, there are no more rows.
    if (c->currentRow != row) return;
    // The limit is tested after a further row has been fetched, so cut is set only when the result
    // really goes on. It counts the values kept, not the rows read.
    if (out.values.size() == kSampleValuesMax) {
      out.cut = true;
      return;
    }
    if (sampleText(*c, *c->conn, text)) out.values.push_back(text);
  }
}

std::string exprWindowText(win::HWND window) {
  // One character more than the length is reserved because GetWindowText also writes a terminator.
  // The text is then shortened to what was really copied.
  std::string text(static_cast<size_t>(std::max(win::GetWindowTextLength(window), 0)) + 1, '\0');
  text.resize(static_cast<size_t>(std::max(win::GetWindowText(window, text.data(), static_cast<int>(text.size())), 0)));
  return text;
}

}  // namespace

bool bldReadSampleValues(const char* field, bool useConditions, ExprCheckContext& ctx, SampleValues& out) {
  out = SampleValues{};
  CmgConnection* conn = connOf(ctx);
  if (conn == nullptr || field == nullptr || field[0] == '\0' ||
      !sampleStatement(field, useConditions, ctx.model, out.sql))
    return false;
  StatusScope status(envOf(ctx), kStrReadingSamples);
  CmgContext* manager = conn->manager;
  CMGCLEARERROR(manager);
  SqlCursor* c = SQLOPEN(conn, 0, out.sql.c_str(), 3, 0, 0);
  // The statement runs only when opening it left no error, so the first error is the one that gets
  // kept below.
  if (c != nullptr && manager->errorId == 0) SQLEXECUTE(c);
  if (c == nullptr || manager->errorId != 0) {
    sampleKeepError(manager, manager->errorId != 0 ? manager->errorId : kMsgOutOfMemory, out);
  } else if (c->columnCount > 0) {
    out.hadColumns = true;
    // The mask has to be set before the fetch, because sampleText formats values through it.
    SQLMASKSET(c, 0, c->columns[0]->nativeType == kNativeSampleMasked ? "GC" : "G");
    sampleFetch(c, manager, out);
  }
  if (c != nullptr) SQLCLOSE(c);
  // A query that returned no rows still counts as a success; only a missing result column or an
  // error gives false.
  return out.hadColumns && out.error == 0;
}

int bldLoadSampleValues(win::HWND valueCombo, win::HWND operatorCombo, const char* field, bool reload,
                        bool useConditions, bool sampleOption, ExprCheckContext& ctx, SampleValues* failed) {
  const std::string opWord = qryUpper(qryTrim(exprWindowText(operatorCombo)));
  // NULL is the one value offered after IS, so no query is run.
  if (opWord == "IS" || opWord == "IS NOT") {
    win::SendMessage(valueCombo, win::CB_RESETCONTENT, 0, 0);
    win::SendMessage(valueCombo, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>("NULL"));
    return 1;
  }
  if (!sampleOption) {
    win::SendMessage(valueCombo, win::CB_RESETCONTENT, 0, 0);
    return 0;
  }
  // A filled list is kept unless a reload is asked for. The exception is a list whose first item
  // is "NULL", the one the IS branch leaves behind, which must be replaced once the operator has
  // changed. The length test of 4 also keeps the text within the small buffer.
  if (!reload && win::SendMessage(valueCombo, win::CB_GETCOUNT, 0, 0) > 0) {
    char first[8] = {};
    if (win::SendMessage(valueCombo, win::CB_GETLBTEXTLEN, 0, 0) != 4) return 0;
    win::SendMessage(valueCombo, win::CB_GETLBTEXT, 0, reinterpret_cast<win::LPARAM>(first));
    if (std::strcmp(first, "NULL") != 0) return 0;
  }
  // Resetting a combo box also clears its edit field, so the value the user has typed is saved
  // here and put back after the fill.
  const std::string kept = exprWindowText(valueCombo);
  win::SendMessage(valueCombo, win::WM_SETREDRAW, 0, 0);
  win::SendMessage(valueCombo, win::CB_RESETCONTENT, 0, 0);
  SampleValues samples;
  const bool read = bldReadSampleValues(field, useConditions, ctx, samples);
  for (const std::string& v : samples.values)
    win::SendMessage(valueCombo, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(v.c_str()));
  if (samples.cut) win::SendMessage(valueCombo, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(kSampleCutItem));
  win::SetWindowText(valueCombo, kept.c_str());
  win::SendMessage(valueCombo, win::WM_SETREDRAW, 1, 0);
  // Switching redraw on again does not paint what changed in the meantime, so the repaint is
  // requested explicitly.
  win::InvalidateRect(valueCombo, nullptr, win::TRUE);
  if (samples.error != 0) {
    // The error details are handed over before the message is posted, so they are in place when
    // the parent handles it. Posting lets this function finish before the error is dealt with.
    if (failed != nullptr) *failed = std::move(samples);
    win::PostMessage(win::GetParent(valueCombo), kMsgSampleError, 0, 0);
  }
  return read ? 1 : 0;
}
