// Column names: a name, qualifier.name or ROWID, searched in the statement's table uses and then
// outward through the enclosing statements; in the key dialect only in the key's table use.
#include <cstring>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/expr/expr_compiler.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/expr/expr_records.h"
#include "zmutl01/foundation/utl_error.h"

namespace expr {

namespace {

constexpr uint16_t kRowIdField = 0xFFFF;

// A name as written: backquotes come off.
std::string bareName(const char* text, bool* quoted) {
  const size_t n = std::strlen(text);
  *quoted = n >= 2 && text[0] == '`' && text[n - 1] == '`';
  return *quoted ? std::string(text + 1, n - 2) : std::string(text);
}

// The base name of a DOS path: after the last "\" or ":", before the first ".".
std::string baseName(const char* path) {
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == ':') start = p + 1;
  }
  const char* dot = std::strchr(start, '.');
  return dot != nullptr ? std::string(start, dot) : std::string(start);
}

bool useIsNamed(const DbfTableUse* use, const std::string& qualifier) {
  if (use->alias != nullptr) {
    bool quoted;
    return bareName(use->alias, &quoted) == qualifier;
  }
  return sameNameBlind(baseName(use->table->fileName).c_str(), qualifier.c_str());
}

// The field of the use named name (its stored name read as ANSI for an IBM PC use), or -1.
int fieldNamed(const DbfTableUse* use, const std::string& name) {
  const DbfTable* table = use->table;
  for (uint16_t i = 0; i < table->fieldCount; ++i) {
    char stored[dbf::kFieldNameSize];
    std::memcpy(stored, table->fields[i].name, sizeof stored);
    stored[sizeof stored - 1] = '\0';
    if (use->selectFlags & kUseOem) win::OemToAnsiBuff(stored, stored, static_cast<win::UINT>(std::strlen(stored)));
    if (name == stored) return i;
  }
  return -1;
}

ResolvedColumn fieldColumn(const DbfTableUse* use, uint16_t levels, uint16_t position, int field) {
  const DbfField& f = use->table->fields[field];
  return ResolvedColumn{levels, position, static_cast<uint16_t>(field), f.type, f.width};
}

}  // namespace

ResolvedColumn Compiler::exprResolveColumn(const Token& token) {
  bool quoted;
  std::string name = bareName(token.text(), &quoted);
  if (context_.ops == nullptr || context_.keyUse != nullptr) {
    const int field = fieldNamed(context_.keyUse, name);
    if (field < 0) utlRaiseError(kMsgFieldNotFound, name.c_str());
    return fieldColumn(context_.keyUse, 0, 0, field);
  }
  std::string qualifier;
  if (lookAhead_.is(".")) {
    qualifier = name;
    Token column;
    column.read(&pos_, dialect_.operandTokenMode, true);
    name = bareName(column.text(), &quoted);
    readLookAhead();
  }
  const bool rowId = !quoted && name == "ROWID";
  const ExprStatementOps& ops = *context_.ops;
  uint16_t levels = 0;
  for (DbfStatement* s = context_.statement; s != nullptr; s = ops.outer(s), ++levels) {
    bool named = false;
    int matches = 0;
    ResolvedColumn found{};
    for (uint16_t i = 0; DbfTableUse* use = ops.tableUse(s, i); ++i) {
      if (!qualifier.empty() && !useIsNamed(use, qualifier)) continue;
      if (rowId) {
        if (qualifier.empty() && ops.tableUse(s, 1) != nullptr) utlRaiseError(kMsgAmbiguousName, name.c_str());
        found = ResolvedColumn{levels, i, kRowIdField, kTypeNumber, 8};
        matches = 1;
        break;
      }
      named = true;
      const int field = fieldNamed(use, name);
      if (field < 0) continue;
      if (++matches > 1) utlRaiseError(kMsgAmbiguousName, name.c_str());
      found = fieldColumn(use, levels, i, field);
    }
    if (matches == 1) {
      if (levels > 0) *ops.fields(s).clauseFlags |= kExprClauseCorrelated;
      return found;
    }
    if (!qualifier.empty() && named) break;  // the qualified table lacks the field
  }
  utlRaiseError(kMsgFieldNotFound, name.c_str());
}

}  // namespace expr
