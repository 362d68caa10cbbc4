// Comparison operators per SQL dialect, one table per family of dialects.
#include "zbqry01/query/qry_operators.h"

#include <cstring>
#include <span>
#include <string>

#include "zbqry01/query/qry_text.h"

namespace {

// Keeps one table of comparison operators per family of SQL dialects and answers whether a token
// read from SQL is an operator or a connector. LoadOperators picks the table for a dialect and
// copies it into the list as texts, each a mark character followed by the operator's name;
// Recognises and OfferedCount then work on those texts, not on the tables. So the list has to be
// loaded before qryIsOperatorToken can find a dialect's operators through env.operators. The
// function names of a connection are gathered separately, from the connection's manager.
struct OpEntry {
  const char* name;
  char kind;
};

constexpr char O = kOperatorOffered;
// A spelling with this mark is matched by Recognises but left out of OfferedCount. It serves
// second spellings, such as "!=" beside the offered "<>".
constexpr char R = kOperatorRecognised;

constexpr OpEntry kFileOps[] = {{"=", O},  {"<>", O},     {"#", R},          {"!=", R}, {">", O},
                                {">=", O}, {"<", O},      {"<=", O},         {"!<", R},  {"!>", R},
                                {"In", O}, {"Not In", O}, {"Exists", O},     {"Between", O},
                                {"Not Between", O},       {"Like", O},       {"Not Like", O}, {"Is", O},
                                {"Is Not", O}};
constexpr OpEntry kSqlServerOps[] = {{"=", O},  {"<>", O},     {"!=", R},     {">", O},       {">=", O},
                                     {"<", O},  {"<=", O},     {"!>", R},     {"!<", R},      {"In", O},
                                     {"Not In", O}, {"Exists", O}, {"Between", O}, {"Not Between", O},
                                     {"Like", O}, {"Not Like", O}, {"Is", O},    {"Is Not", O}};
// Every entry here is offered, so OfferedCount equals the table's size, 15.
constexpr OpEntry kExtendedOps[] = {{"=", O},  {"<>", O}, {">", O},       {">=", O},          {"<", O},
                                    {"<=", O}, {"In", O}, {"Not In", O},  {"Between", O},     {"Not Between", O},
                                    {"Exists", O}, {"Like", O}, {"Not Like", O}, {"Is", O}, {"Is Not", O}};
constexpr OpEntry kOracleOps[] = {{"=", O},  {"<>", O}, {"^=", R},     {"!=", R},      {">", O},
                                  {">=", O}, {"<", O},  {"<=", O},     {"In", O},      {"Not In", O},
                                  {"Between", O}, {"Not Between", O}, {"Exists", O}, {"Like", O},
                                  {"Not Like", O}, {"Is", O}, {"Is Not", O}};
// "^>" and "^<" are the negated forms of ">" and "<", thus further spellings of "<=" and ">=".
constexpr OpEntry kDb2Ops[] = {{"=", O},  {"<>", O}, {">", O},      {"^>", R},      {">=", O},
                               {"<", O},  {"^<", R}, {"<=", O},     {"In", O},      {"Not In", O},
                               {"Between", O}, {"Not Between", O}, {"Exists", O}, {"Like", O},
                               {"Not Like", O}, {"Is", O}, {"Is Not", O}};
// Unlike the other tables, this one has no "Exists", so Recognises rejects that word here.
constexpr OpEntry kNetWareOps[] = {{"=", O},  {"<>", O}, {"!=", R},     {">", O},          {">=", O},
                                   {"<", O},  {"<=", O}, {"In", O},     {"Not In", O},     {"Between", O},
                                   {"Not Between", O}, {"Begins With", O}, {"Contains", O},
                                   {"Not Contains", O}, {"Like", O}, {"Not Like", O}, {"Is", O}, {"Is Not", O}};
constexpr OpEntry kIngresOps[] = {{"=", O},  {"<>", O}, {"!=", R},     {">", O},       {">=", O},
                                  {"<", O},  {"<=", O}, {"In", O},     {"Not In", O},  {"Between", O},
                                  {"Not Between", O}, {"Exists", O}, {"Like", O}, {"Not Like", O},
                                  {"Is", O}, {"Is Not", O}};
constexpr OpEntry kXdbOps[] = {{"=", O},  {"<>", O}, {"!=", R},     {"^=", R},      {">", O},
                               {">=", O}, {"<", O},  {"<=", O},     {"In", O},      {"Not In", O},
                               {"Between", O}, {"Not Between", O}, {"Exists", O}, {"Like", O},
                               {"Not Like", O}, {"Is", O}, {"Is Not", O}};
constexpr OpEntry kInformixOps[] = {{"=", O},  {"<>", O}, {"!=", R},     {">", O},       {">=", O},
                                    {"<", O},  {"<=", O}, {"In", O},     {"Not In", O},  {"Between", O},
                                    {"Not Between", O}, {"Exists", O}, {"Like", O}, {"Not Like", O},
                                    {"Is", O}, {"Is Not", O}, {"Matches", O}, {"Not Matches", O}};

// The spans point at constant tables with static storage, so they stay valid after the return. A
// dialect without a case of its own gets the Ingres table.
std::span<const OpEntry> operatorsOf(uint16_t dialect) {
  switch (dialect) {
    case kDialectText: case kDialectDbase: case kDialectXls: case kDialectParadox: case kDialectBtrieve:
      return kFileOps;
    case kDialectSqlServer: return kSqlServerOps;
    case kDialectExtendedEdition: return kExtendedOps;
    case kDialectOracle: return kOracleOps;
    case kDialectDb2: return kDb2Ops;
    case kDialectNetWareSql: return kNetWareOps;
    case kDialectIngres: case kDialectSqlBase: return kIngresOps;
    case kDialectXdb: return kXdbOps;
    case kDialectInformix: return kInformixOps;
    default: return kIngresOps;
  }
}

}  // namespace

void OperatorList::LoadOperators(uint16_t dialect) {
  Clear();
  for (const OpEntry& e : operatorsOf(dialect)) {
    // The mark goes in front of the name: {"!=", R} becomes the character R followed by "!=". It
    // must not be a NUL, which would end the text before the name.
    const std::string entry = std::string(1, e.kind) + e.name;
    // Without memory the loading stops silently, and the list keeps the operators appended so far.
    if (!AppendText(entry.c_str())) return;
  }
}

// The token has to match a whole entry: "Not In" is a single operator, and "Not" alone matches
// none.
bool OperatorList::Recognises(const char* token) const {
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    if (qryEqualI(NameOf(static_cast<const char*>(n->item)), token)) return true;
    // Ends the walk at the last node, whatever its next pointer holds.
    if (n == Last()) break;
  }
  return false;
}

int32_t OperatorList::OfferedCount() const {
  int32_t count = 0;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    // Only the mark in front of the name is tested.
    if (static_cast<const char*>(n->item)[0] == kOperatorOffered) ++count;
    if (n == Last()) break;
  }
  return count;
}

void qryLoadFunctionNames(CmgConnection* connection, BlockList& names) {
  names.Clear();
  // Without a connection or its manager the list is left empty, since it was cleared first.
  if (connection == nullptr || connection->manager == nullptr) return;
  // The position of the enumeration is kept in the manager, so it is reset to start again at the
  // first function.
  connection->manager->iteration = nullptr;
  const char* name = nullptr;
  // The comma operator makes the call first and then tests the name it delivered; a null name ends
  // the loop, and the call's own result is not looked at.
  while (CMGGETFUNCTIONS(connection, &name), name != nullptr) {
    if (!names.AppendText(name)) break;
  }
}

bool qryIsOperatorToken(const QueryEnv& env, const char* token) {
  // NOT needs its own test because the tables hold it only inside longer operators such as "Not
  // Like".
  if (qryEqualI(token, "NOT")) return true;
  // The outer join operators are in no table; they count as operators only under join style 1.
  if (env.OuterJoinStyle() == 1 && (std::strcmp(token, "*=") == 0 || std::strcmp(token, "=*") == 0)) return true;
  // With no operator list in env, only the tokens tested above are accepted.
  return env.operators != nullptr && env.operators->Recognises(token);
}

// Gives the codes kConnAnd, kConnOr and kConnNot for single words. The combined codes 8 and 16
// never come from here: "AND" followed by "NOT" yields 1 and then 4 in two calls.
int bldConnectorCode(const char* token, uint8_t* code) {
  uint8_t c = 255;
  if (qryEqualI(token, "AND"))
    c = 1;
  else if (qryEqualI(token, "OR"))
    c = 2;
  else if (qryEqualI(token, "NOT"))
    c = 4;
  // For any other token 255 is stored and 0 returned, so *code is overwritten in that case too. A
  // caller that needs just the yes or no may pass null.
  if (code != nullptr) *code = c;
  return c != 255 ? 1 : 0;
}
