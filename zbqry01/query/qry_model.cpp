// The query model: tables with their columns read through the connection manager, and the
// clause lists.
#include "zbqry01/query/qry_model.h"

#include <cstring>
#include <string>

#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/query/qry_messages.h"
#include "zbqry01/query/qry_text.h"

// ---------------------------------------------------------------------------------------------
// Columns

ColumnItem::ColumnItem(const char* columnName, uint16_t type, int32_t len, uint16_t native, int32_t prec,
                       int16_t null)
    : name(columnName), valueType(type), length(len), nativeType(native), precision(prec), nullable(null) {}

// The constructor does not take the unique flag, so it is carried over separately; a new member
// outside the constructor's parameters needs the same.
ColumnItem* ColumnItem::Clone() const {
  auto* copy = new ColumnItem(name.Data() != nullptr ? name.Data() : "", valueType, length, nativeType,
                              precision, nullable);
  if (copy != nullptr) copy->unique = unique;
  return copy;
}

namespace {

// Appends at the end of any list: the last node becomes current and the item goes after it.
int appendToList(LinkedList& list, void* item) {
  if (list.Count() > 0) list.SeekIndex(list.Count() - 1);
  // Passes on the result of the insertion: the callers take anything but 0 as a failure, and then
  // still own the item and free it.
  return list.InsertAfter(item);
}

// An index outside the list is ignored. The item is linked out first and deleted after, so the
// list does not hold a freed item.
void removeFromList(LinkedList& list, int32_t n) {
  if (n < 0 || n >= list.Count()) return;
  list.SeekIndex(n);
  list.DeleteItem(list.LinkOut());
}

// An empty StrBuf may have null data; this gives "" instead, so that the result can go to strcmp
// or into a std::string.
const char* textOf(const StrBuf& s) { return s.Data() != nullptr ? s.Data() : ""; }

}  // namespace

int ColumnList::Append(ColumnItem* item) { return appendToList(*this, item); }
void ColumnList::RemoveAt(int32_t n) { removeFromList(*this, n); }

ColumnItem* ColumnList::FindByName(const char* name) {
  return findListItem<ColumnItem>(*this, [&](const ColumnItem& c) { return qryEqualI(textOf(c.name), name); });
}

bool ColumnList::CopyFrom(const ColumnList& source) { return appendClones(*this, source); }

// ---------------------------------------------------------------------------------------------
// Tables

TableItem::TableItem(const QueryEnv* queryEnv, const char* tableName, const char* aliasText,
                     const char* optionText, int* loaded, const char* suffixText, const char* prefixText,
                     bool loadColumns)
    : env(queryEnv),
      options(queryEnv, tableName, optionText),
      name(tableName != nullptr ? tableName : ""),
      alias(aliasText != nullptr ? aliasText : ""),
      suffix(suffixText != nullptr ? suffixText : ""),
      prefix(prefixText != nullptr ? prefixText : "") {
  // Set first, so that the early return below also reports that nothing was loaded.
  if (loaded != nullptr) *loaded = 0;
  if (!loadColumns || name.Data() == nullptr) return;
  StrBuf generated;
  // Option text from the caller is used as it is, even when empty. Only without any does the
  // table's own options object supply the text, and only when options are enabled.
  const char* text = optionText;
  if (text == nullptr && options.enabled) {
    options.Generate(generated, true);
    text = generated.Data();
  }
  columnsLoaded = LoadColumns(name.Data(), text) != 0;
  if (loaded != nullptr) *loaded = columnsLoaded ? 1 : 0;
  // The outcome is already kept in columnsLoaded, so the manager's error can be cleared here,
  // whether the load failed or not.
  if (env->connection != nullptr) CMGCLEARERROR(env->connection->manager);
}

TableItem::TableItem(const TableItem& source)
    : env(source.env),
      options(source.options),
      name(source.name),
      alias(source.alias),
      suffix(source.suffix),
      prefix(source.prefix),
      columnsLoaded(source.columnsLoaded),
      nameBytes(source.nameBytes),
      inUse(source.inUse),
      hasAlias(source.hasAlias) {
  // The columns are cloned one by one, so both tables own their own. A constructor cannot return a
  // failure, and a copy cut short shows only in the column count, which Clone compares.
  columns.CopyFrom(source.columns);
}

TableItem* TableItem::Clone() const {
  auto* copy = new TableItem(*this);
  // Fewer columns than in the source mean that copying stopped on the way; the partial table is
  // deleted and the caller gets null.
  if (copy != nullptr && copy->columns.Count() != columns.Count()) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Replaces the columns by those the connection manager reports. The old ones are gone even when
// the read fails, and columnsLoaded is left false here: the callers set it from the result, 1 for
// at least one column read without an error.
int TableItem::LoadColumns(const char* tableName, const char* optionText) {
  columnsLoaded = false;
  nameBytes = 0;
  columns.Clear();
  CmgConnection* conn = env->connection;
  if (conn == nullptr || conn->manager == nullptr) return 0;
  std::string tableText = tableName != nullptr ? tableName : "";
  if (optionText != nullptr) tableText += optionText;
  // The manager keeps its place in the column listing here. Null makes the first call below start
  // a new listing instead of going on with an earlier one.
  conn->manager->iteration = nullptr;
  while (true) {
    char columnName[kColumnNameSize] = {};
    uint16_t valueType = 0, nativeType = 0;
    int32_t length = 0, precision = 0;
    int16_t nullable = 0;
    // The arguments stay the same in each round, and a call delivers one column; the loop ends at
    // an empty name or an error.
    CMGCOLUMNS(conn, tableText.c_str(), columnName, &valueType, &length, &nativeType, &precision, &nullable);
    const CmgContext* ctx = conn->manager;
    // Tested before the name, since a failed call can leave the name empty too and would then pass
    // for the normal end of the listing.
    if (ctx->errorId != 0) {
      bldShowDatabaseError(env->window, static_cast<uint16_t>(ctx->errorId), ctx->nativeError,
                           ctx->errorText != nullptr ? ctx->errorText : "");
      return 0;
    }
    if (columnName[0] == '\0') break;
    // The quoted form is what the list stores, so a later search by name must bring the name in
    // that form as well.
    const std::string quoted = qryQuoteName(conn, columnName);
    auto* column = new ColumnItem(quoted.c_str(), valueType, length, nativeType, precision, nullable);
    if (column == nullptr) return 0;
    if (columns.Append(column) != 0) {
      delete column;
      return 0;
    }
    // The bytes ColumnNames needs for this name with its terminator: ID and NAME add 3 and 5, 8
    // together.
    nameBytes += static_cast<uint32_t>(quoted.size() + 1);
  }
  // An error has returned already, so this is a table that was read but reported no column; the
  // user gets a warning and the load counts as failed.
  if (columns.Count() == 0) {
    bldShowWarning(env->window, kMsgNoFieldsFound, tableText.c_str());
    return 0;
  }
  return 1;
}

// The header line setting changes how the columns are read, so the option text is generated anew
// with it before the load.
void TableItem::ReloadColumns(bool headerLineValue) {
  options.headerLine = headerLineValue;
  StrBuf text;
  options.Generate(text, true);
  columnsLoaded = LoadColumns(name.Data(), text.Data()) != 0;
}

// The text only switches: any text but null sets the prefix OUTER, null removes it. The generator
// writes the prefix ahead of the table name.
void TableItem::SetOuter(const char* text) { prefix.AssignText(text != nullptr ? "OUTER" : ""); }

// Gives the names one after another, each with its terminator, and one more zero at the end. The
// block comes from the current pool and belongs to the caller; null means that memory ran out.
char* TableItem::ColumnNames() const {
  // One byte above the sum of the names is for the closing zero: ID and NAME take 8 + 1 = 9.
  // Without columns two bytes hold the two zeros of an empty list.
  const uint32_t size = columns.Count() > 0 ? nameBytes + 1 : 2;
  auto* block = static_cast<char*>(MEMALLOC(bldCurrentPool(), size));
  if (block == nullptr) return nullptr;
  uint32_t at = 0;
  for (ListNode* n = columns.First(); n != nullptr; n = n->next) {
    const StrBuf& s = static_cast<ColumnItem*>(n->item)->name;
    const auto length = static_cast<uint32_t>(s.Length());
    // Keeps the last byte free for the closing zero. With size 9, NAME at offset 3 ends at 8 and
    // still fits; a longer name would end the list here.
    if (at + length + 1 >= size) break;
    std::memcpy(block + at, textOf(s), length + 1);
    at += length + 1;
    if (n == columns.Last()) break;
  }
  block[at] = '\0';
  if (at == 0) block[1] = '\0';
  return block;
}

// Each output may be null when the caller has no use for it. For an unknown column nothing is
// written, so the caller's values stay as they were.
int TableItem::ColumnAttributes(const char* columnName, uint16_t* valueType, int32_t* length,
                                uint16_t* nativeType, int32_t* precision) {
  const ColumnItem* c = columns.FindByName(columnName);
  if (c == nullptr) return 0;
  if (valueType != nullptr) *valueType = c->valueType;
  if (length != nullptr) *length = c->length;
  if (nativeType != nullptr) *nativeType = c->nativeType;
  if (precision != nullptr) *precision = c->precision;
  return 1;
}

bool TableItem::HasColumn(const char* columnName) {
  return columnName != nullptr && columnName[0] != '\0' && columns.FindByName(columnName) != nullptr;
}

// The alias counts as shown when the SQL carries it, and also without a connection or on a file
// source, where it may be just the default one. In the other cases the full name is shown.
const char* TableItem::DisplayName() const {
  const bool byAlias = hasAlias || env->connection == nullptr || env->FileSource();
  return textOf(byAlias ? alias : name);
}

// ---------------------------------------------------------------------------------------------
// Table list

int TableList::Append(TableItem* item) { return appendToList(*this, item); }
// The in-use mark is read while the item still exists, as removeFromList deletes it; otherwise
// inUseCount would stay one too high.
void TableList::RemoveAt(int32_t n) {
  if (n >= 0 && n < Count()) {
    SeekIndex(n);
    if (Item()->inUse) --inUseCount;
  }
  removeFromList(*this, n);
}

TableItem* TableList::FindByName(const char* text, bool byDisplay) {
  return findListItem<TableItem>(*this, [&](const TableItem& t) {
    return std::strcmp(byDisplay ? t.DisplayName() : textOf(t.name), text) == 0;
  });
}

// The source must be another list, because this one is emptied first. The clones bring their
// in-use marks along, so the count is taken from them afterwards; after a failure it stays 0.
bool TableList::Assign(const TableList& source) {
  Clear();
  inUseCount = 0;
  if (!appendClones(*this, source)) return false;
  RecountInUse();
  return true;
}

void TableList::ClearInUse() {
  inUseCount = 0;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    static_cast<TableItem*>(n->item)->inUse = false;
    if (n == Last()) break;
  }
}

void TableList::RecountInUse() {
  inUseCount = 0;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    if (static_cast<TableItem*>(n->item)->inUse) ++inUseCount;
    if (n == Last()) break;
  }
}

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// The text up to the first blank, and the rest after further blanks.
void splitAtBlank(const std::string& text, std::string& first, std::string& rest) {
  size_t at = 0;
  while (at < text.size() && !isBlankChar(text[at])) ++at;
  // The text T1  A gives T1 and A; without a blank the rest is empty. Blanks at the start are not
  // skipped and would make the first part empty.
  first = text.substr(0, at);
  while (at < text.size() && isBlankChar(text[at])) ++at;
  rest = text.substr(at);
}

// The last part of the name: of a path (the file name without its extension) on a file source,
// else after an owner or a database. In upper case but in SQL Server, as a written alias is read
// back (the name after Informix's OUTER keeps its case).
std::string defaultAlias(const std::string& name, const QueryEnv& env) {
  std::string alias = name.substr(qryLastNamePart(name));
  if (env.FileSource()) {
    // The folder part is cut at the last colon or backslash and the name at its first dot:
    // C:\DATA\SALES.TXT gives SALES, and A.B.TXT gives A.
    const size_t at = name.find_last_of(":\\");
    const std::string file = at == std::string::npos ? name : name.substr(at + 1);
    alias = file.substr(0, file.find('.'));
  }
  return env.Dialect() == kDialectSqlServer ? alias : qryUpper(alias);
}

// Where the options or a bracketed group after a name start: the first "(" after the quoted name
// when the name starts with a quote character ("\"A (B)\"(opts)"), as the clause analysis reads
// such a name whole; else the first "(" (a quote inside a name is a character of it).
size_t groupStart(const std::string& name, const CmgConnection* conn) {
  size_t at = 0;
  const char q = name.empty() ? '\0' : name[0];
  if (conn != nullptr && q != '\0' && (q == conn->identifierQuote || q == conn->nameQuote)) {
    // Looks for the closing quote, so that a parenthesis inside the quoted name is passed over. In
    // "A (B)"(opts) it stops at index 6 and the search finds the parenthesis at 7. Without a
    // closing quote the end is reached and no group is found.
    for (++at; at < name.size(); ++at) {
      if (name[at] != q) continue;
      if (at + 1 >= name.size() || name[at + 1] != q) break;
      ++at;  // a doubled quote stands for one
    }
  }
  return name.find('(', at);
}

// A display name is the table's name as written or its alias, quoted where it is no SQL name: a
// name is shown when either form of it is.
bool showsName(const char* shown, const std::string& name, const std::string& quoted) {
  return shown == name || shown == quoted;
}

}  // namespace

// Returns true when the alias was replaced by a numbered one, false when it was free and stays
// untouched. Listed tables count even when not in use; skip is the table that is to get the alias,
// whose own name must not stand in its way.
bool TableList::MakeUniqueAlias(const TableItem* skip, StrBuf& alias, const TableItem* placedAfter) {
  const std::string base = textOf(alias);
  // A table placed after another stands before the tables added since: one of them without an
  // alias whose default alias it showed would be numbered when the list is read back in its order.
  const auto taken = [&](const std::string& text) {
    const std::string quoted = qryQuoteName(env_->connection, text.c_str());
    bool after = false;
    for (ListNode* n = First(); n != nullptr; n = n->next) {
      const auto* t = static_cast<const TableItem*>(n->item);
      if (t != skip && showsName(t->DisplayName(), text, quoted)) return true;
      if (after && t->inUse && !t->hasAlias && showsName(defaultAlias(textOf(t->name), *env_).c_str(), text, quoted))
        return true;
      // Set only after the test above, so the default alias is compared for tables behind
      // placedAfter and not for that table itself.
      after = after || (placedAfter != nullptr && t == placedAfter);
      if (n == Last()) break;
    }
    return false;
  };
  if (!taken(base)) return false;
  std::string candidate;
  // The number is put on the original text each time, not on the last attempt: with T and T1 taken
  // the result is T2, not T11.
  for (int i = 1; i <= kUniqueAliasTries; ++i) {
    candidate = base + std::to_string(i);
    if (!taken(candidate)) break;
  }
  // A name that is no SQL name with its number ("+1") is read back only when quoted.
  alias.AssignText(qryQuoteName(env_->connection, candidate.c_str()).c_str());
  return true;
}

// Prefers the first entry of this name that is not in use, so that it is used again before a copy
// is made. If all are in use the last one is returned, and a copy goes behind it.
TableItem* TableList::findForAdd(const char* name) {
  TableItem* found = nullptr;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    auto* t = static_cast<TableItem*>(n->item);
    if (std::strcmp(textOf(t->name), name) == 0) {
      found = t;
      if (!t->inUse) break;
    }
    if (n == Last()) break;
  }
  return found;
}

// Puts a table in use in one of three ways: a copy of an entry already in use, an entry that is
// listed but unused, or a new one whose columns are read. Returns 0 when memory ran out, and also
// when a new table's columns could not be read; in that case the table still stays in the list, in
// use. Otherwise 1.
int TableList::AddTable(const char* nameText, const char* aliasText, bool fromParser, uint16_t position) {
  const uint16_t dialect = env_->Dialect();
  const bool fileSource = env_->FileSource();
  std::string name = nameText != nullptr ? nameText : "";
  std::string alias = aliasText != nullptr ? aliasText : "";
  std::string prefix, suffix, optionText;
  bool hasOptions = false;
  // A parenthesised group after the name keeps its case: options wherever the dialect has them
  // (a delimiter or a date format is data), else part of the name as written ("T (NOLOCK)"), on
  // a file source too.
  std::string group;
  if (const size_t open = groupStart(name, env_->connection); open != std::string::npos) {
    if (fileOptionsEnabled(dialect)) {
      optionText = name.substr(open);
      hasOptions = true;
    } else {
      // Put back later with exactly one blank, so that T(NOLOCK) and T (NOLOCK) lead to the same
      // name and find the same entry.
      group = " " + name.substr(open);
    }
    name = std::string(qryTrimRight(name.substr(0, open)));
  }
  if (dialect != kDialectSqlServer) name = qryUpper(name);
  // OUTER with nothing after it is the table's own name.
  if (dialect == kDialectInformix && name == "OUTER" && !alias.empty()) {
    // The word OUTER arrives as the name and the real table in the alias text: OUTER with orders o
    // becomes prefix OUTER, name orders and alias o.
    prefix = "OUTER";
    const std::string entry = alias;
    splitAtBlank(entry, name, alias);
  }
  if (dialect != kDialectSqlServer) alias = qryUpper(alias);
  if (dialect == kDialectSqlServer && !alias.empty()) {
    std::string first, rest;
    splitAtBlank(alias, first, rest);
    // The last word of the alias text: for O HOLDLOCK it becomes the suffix and O remains the
    // alias. HOLDLOCK alone leaves the alias empty, so the table then counts as one without a
    // given alias.
    const std::string word = rest.empty() ? first : rest.substr(rest.find_last_of(" \t") + 1);
    if (qryUpper(word) == "HOLDLOCK") {
      suffix = word;
      alias = std::string(qryTrimRight(alias.substr(0, alias.size() - word.size())));
    }
  }
  if (fileSource) name = qryUpper(name);
  // Only now, after the changes to upper case, so that the group keeps its case. The search below
  // compares the name with its group.
  name += group;
  const bool aliasGiven = !alias.empty();
  StrBuf aliasBuf((aliasGiven ? alias : defaultAlias(name, *env_)).c_str());
  int result = 1;
  TableItem* found = findForAdd(name.c_str());
  TableItem* placed = nullptr;
  if (found != nullptr && found->inUse) {
    // The same table again: a self-join, which must carry an alias to tell its uses apart (an
    // owner-qualified name would otherwise be shown twice). A default alias that is no SQL name
    // is read back only when quoted.
    TableItem* copy = found->Clone();
    // The clone brings the columns along, so a self-join does not read them from the database
    // again.
    if (copy == nullptr) return 0;
    if (!aliasGiven && !MakeUniqueAlias(nullptr, aliasBuf, found))
      aliasBuf.AssignText(qryQuoteName(env_->connection, textOf(aliasBuf)).c_str());
    copy->alias.AssignString(aliasBuf);
    copy->hasAlias = true;
    copy->prefix.AssignText(prefix.c_str());
    copy->suffix.AssignText(suffix.c_str());
    copy->inUse = true;
    // Makes the found entry the current one, so that InsertAfter puts the copy directly behind it.
    Find(found);
    if (InsertAfter(copy) != 0) {
      delete copy;
      return 0;
    }
    placed = copy;
  } else if (found != nullptr) {
    found->inUse = true;
    if (hasOptions) {
      // The text dialect's options are taken apart into their fields, those of other dialects are
      // kept as raw text.
      if (dialect == kDialectText)
        found->options.Parse(optionText.c_str());
      else
        found->options.SetRawText(optionText.c_str());
    } else if (fromParser && found->options.enabled && dialect != kDialectText) {
      // A statement that was read without options means a table without them, so raw text left
      // from an earlier use is dropped.
      found->options.SetRawText("");
    }
    // The entry is already in the list and passes itself as skip, otherwise its own shown name
    // would make its alias look taken.
    const bool appended = !aliasGiven && MakeUniqueAlias(found, aliasBuf);
    found->alias.AssignString(aliasBuf);
    found->hasAlias = aliasGiven || appended;
    found->prefix.AssignText(prefix.c_str());
    found->suffix.AssignText(suffix.c_str());
    placed = found;
  } else {
    StatusScope status(*env_, kStrLoadingFieldInfo);
    const bool appended = !aliasGiven && MakeUniqueAlias(nullptr, aliasBuf);
    int loaded = 0;
    auto* item = new TableItem(env_, name.c_str(), aliasBuf.Data(), hasOptions ? optionText.c_str() : nullptr,
                               &loaded, suffix.c_str(), prefix.c_str());
    if (item == nullptr) return 0;
    // A numbered alias must be written too: it differs from the default one, and the SQL would
    // otherwise not name the table as the builder shows it.
    item->hasAlias = aliasGiven || appended;
    item->inUse = true;
    if (Append(item) != 0) {
      delete item;
      return 0;
    }
    placed = item;
    result = loaded;
  }
  // Reached only when a table was put in use, as the failures above have returned, so the count
  // keeps in step with the marks.
  ++inUseCount;
  if (position != 0) MoveTo(placed, position);
  return result;
}

// Reading the SQL back adds the tables in order, and one without an alias gets a number if its
// default alias is already shown by then. So only tables before it matter: alias T followed by a
// plain B.T gives false, the reverse order true.
bool TableList::ReadsBackAsListed() const {
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    const auto* t = static_cast<const TableItem*>(n->item);
    if (t->inUse && !t->hasAlias) {
      const std::string alias = defaultAlias(textOf(t->name), *env_);
      const std::string quoted = qryQuoteName(env_->connection, alias.c_str());
      for (ListNode* m = First(); m != n; m = m->next) {
        const auto* before = static_cast<const TableItem*>(m->item);
        if (before->inUse && showsName(before->DisplayName(), alias, quoted)) return false;
      }
    }
    if (n == Last()) break;
  }
  return true;
}

// Null when no table is in use or memory ran out. Names and aliases in the array point into the
// table items, so it must not outlive them or a change to them; the column name blocks are its own
// and go with FreeJoinArray.
JoinTableArray* TableList::BuildJoinArray() {
  if (inUseCount == 0) return nullptr;
  const MemPool pool = bldCurrentPool();
  auto* array = static_cast<JoinTableArray*>(MEMALLOCZ(pool, sqlJoinTableArraySize(inUseCount)));
  if (array == nullptr) return nullptr;
  const bool fileSource = env_->FileSource();
  uint16_t i = 0;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    auto* t = static_cast<TableItem*>(n->item);
    if (t->inUse && i < inUseCount) {
      JoinTable& entry = array->tables[i++];
      // Raised with each entry, so that FreeJoinArray can clear up an array that was filled only
      // in part.
      array->tableCount = i;
      entry.tableName = const_cast<char*>(textOf(t->name));
      entry.tableAlias = t->hasAlias || fileSource ? const_cast<char*>(t->DisplayName()) : nullptr;
      entry.columnNames = t->ColumnNames();
      if (entry.columnNames == nullptr) {
        FreeJoinArray(array);
        return nullptr;
      }
    }
    if (n == Last()) break;
  }
  return array;
}

// Frees from the current pool, which must therefore be the one that was current when the array was
// built.
void TableList::FreeJoinArray(JoinTableArray* array) {
  if (array == nullptr) return;
  const MemPool pool = bldCurrentPool();
  for (uint16_t i = 0; i < array->tableCount; ++i) MEMFREE(pool, array->tables[i].columnNames);
  MEMFREE(pool, array);
}

int TableList::FindColumn(const char* text, uint16_t* valueType, int32_t* length, uint16_t* nativeType,
                          int32_t* precision) {
  if (inUseCount == 0 || text == nullptr || text[0] == '\0' || std::strlen(text) >= kColumnRefMax) return 0;
  const std::string ref = text;
  // The last dot separates the column, so a qualifier may hold dots itself: OWNER.T.COL looks for
  // COL in the table shown as OWNER.T. Without a dot the first table in use that has the column
  // answers, even if others have it too.
  const size_t dot = ref.rfind('.');
  const std::string table = dot == std::string::npos ? std::string() : ref.substr(0, dot);
  const std::string column = dot == std::string::npos ? ref : ref.substr(dot + 1);
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    auto* t = static_cast<TableItem*>(n->item);
    const bool candidate = t->inUse && (table.empty() || table == t->DisplayName());
    if (candidate && t->ColumnAttributes(column.c_str(), valueType, length, nativeType, precision) != 0) return 1;
    if (n == Last()) break;
  }
  return 0;
}

// Tables not in use do not matter here, and with none in use the answer is true.
bool TableList::AllHaveColumns() {
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    const auto* t = static_cast<TableItem*>(n->item);
    if (t->inUse && !t->columnsLoaded) return false;
    if (n == Last()) break;
  }
  return true;
}

// Positions count from 1. Zero, a position behind the end or a table that is not listed changes
// nothing; Find also makes the table current for the steps below.
void TableList::MoveTo(TableItem* item, uint16_t position) {
  if (position == 0 || position > Count() || Count() < 2 || Find(item) == 0) return;
  if (CurrentIndex() == position - 1) return;
  LinkOut();
  // The list is one shorter after LinkOut. Of three tables, position 3 gives 2 >= 2 and goes
  // behind the last one; position 2 goes before the entry now at index 1.
  if (position - 1 >= Count()) {
    SeekIndex(Count() - 1);
    InsertAfter(item);
  } else {
    SeekIndex(position - 1);
    InsertBefore(item);
  }
}

void TableList::MarkAllUnique() {
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    auto* t = static_cast<TableItem*>(n->item);
    for (ListNode* c = t->columns.First(); c != nullptr; c = c->next) {
      static_cast<ColumnItem*>(c->item)->unique = true;
      if (c == t->columns.Last()) break;
    }
    if (n == Last()) break;
  }
}

void TableList::MarkAmbiguous() {
  // Starts from all columns unique, so that marks of an earlier choice of tables do not remain.
  // With one table or none in use that is already the result.
  MarkAllUnique();
  if (inUseCount <= 1) return;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    auto* t = static_cast<TableItem*>(n->item);
    for (ListNode* c = t->inUse ? t->columns.First() : nullptr; c != nullptr; c = c->next) {
      auto* column = static_cast<ColumnItem*>(c->item);
      for (ListNode* m = n != Last() ? n->next : nullptr; column->unique && m != nullptr; m = m->next) {
        auto* other = static_cast<TableItem*>(m->item);
        for (ListNode* d = other->inUse ? other->columns.First() : nullptr; d != nullptr; d = d->next) {
          auto* twin = static_cast<ColumnItem*>(d->item);
          if (std::strcmp(textOf(twin->name), textOf(column->name)) == 0) {
            twin->unique = false;
            column->unique = false;
          }
          if (d == other->columns.Last()) break;
        }
        if (m == Last()) break;
      }
      if (c == t->columns.Last()) break;
    }
    if (n == Last()) break;
  }
}

// Gives the shown name of the first table in use with this column, or null without one; *count
// tells whether it is the only one. The pointer belongs to the table item.
const char* TableList::TablesWithColumn(const char* columnName, int16_t* count) {
  const char* first = nullptr;
  int16_t found = 0;
  for (ListNode* n = First(); n != nullptr; n = n->next) {
    auto* t = static_cast<TableItem*>(n->item);
    if (t->inUse && t->HasColumn(columnName)) {
      if (first == nullptr) first = t->DisplayName();
      ++found;
    }
    if (n == Last()) break;
  }
  if (count != nullptr) *count = found;
  return first;
}

// ---------------------------------------------------------------------------------------------
// Clause items

ConditionItem* ConditionItem::Make(uint8_t connector, uint8_t open, uint8_t close, uint16_t leftLength,
                                   uint16_t rightOffset, const char* text, int32_t length) {
  // Header and text share one block, sized by the text's length and its terminator. The text need
  // not end with a zero, as length decides; each field is set here because the block is raw
  // memory.
  auto* item = static_cast<ConditionItem*>(bldAlloc(static_cast<uint32_t>(offsetof(ConditionItem, text) + length + 1)));
  if (item == nullptr) return nullptr;
  item->connector = connector;
  item->open = open;
  item->close = close;
  item->leftLength = leftLength;
  item->rightOffset = rightOffset;
  std::memcpy(item->text, text, static_cast<size_t>(length));
  item->text[length] = '\0';
  return item;
}

// The text is copied unchanged, so leftLength and rightOffset still fit the copy.
ConditionItem* ConditionItem::Clone() const {
  return Make(connector, open, close, leftLength, rightOffset, text, static_cast<int32_t>(std::strlen(text)));
}

SortItem* SortItem::Make(uint8_t direction, const char* text, int32_t length) {
  auto* item = static_cast<SortItem*>(bldAlloc(static_cast<uint32_t>(offsetof(SortItem, text) + length + 1)));
  if (item == nullptr) return nullptr;
  item->direction = direction;
  std::memcpy(item->text, text, static_cast<size_t>(length));
  item->text[length] = '\0';
  return item;
}

SortItem* SortItem::Clone() const { return Make(direction, text, static_cast<int32_t>(std::strlen(text))); }

// Takes over the block in any case: if it cannot be inserted it is freed here, so the caller must
// not free it again. Null gives false, which lets callers pass the result of an allocation
// straight on.
bool BlockList::AppendBlock(void* block) {
  if (block == nullptr) return false;
  if (appendToList(*this, block) != 0) {
    bldFree(block);
    return false;
  }
  return true;
}

bool BlockList::AppendText(const char* text) { return AppendText(text, static_cast<int32_t>(std::strlen(text))); }

bool BlockList::AppendText(const char* text, int32_t length) {
  auto* copy = static_cast<char*>(bldAlloc(static_cast<uint32_t>(length + 1)));
  if (copy == nullptr) return false;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return AppendBlock(copy);
}

// Counts along the links and so leaves the current item alone, unlike SeekIndex. A negative index
// or one behind the end gives null.
void* BlockList::At(int32_t n) const {
  int32_t i = 0;
  for (ListNode* node = First(); node != nullptr; node = node->next, ++i) {
    if (i == n) return node->item;
    if (node == Last()) break;
  }
  return nullptr;
}

template <class Copy>
bool BlockList::CopyFrom(const BlockList& source, Copy copy) {
  // Emptied first, so the source must be another list. If a copy fails, the items copied before it
  // stay in the list and the result is false.
  Clear();
  for (ListNode* n = source.First(); n != nullptr; n = n->next) {
    if (!AppendBlock(copy(n->item))) return false;
    if (n == source.Last()) break;
  }
  return true;
}

bool BlockList::CopyTexts(const BlockList& source) {
  return CopyFrom(source, [](void* item) -> void* {
    const char* text = static_cast<const char*>(item);
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(bldAlloc(static_cast<uint32_t>(length + 1)));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
  });
}

// Only for a list of ConditionItem blocks, as the cast is not checked. The blocks vary in size
// with their text, which is why Clone makes the copy.
bool BlockList::CopyConditions(const BlockList& source) {
  return CopyFrom(source, [](void* item) -> void* { return static_cast<ConditionItem*>(item)->Clone(); });
}

bool BlockList::CopySorts(const BlockList& source) {
  return CopyFrom(source, [](void* item) -> void* { return static_cast<SortItem*>(item)->Clone(); });
}

// An empty string and null are different answers: null is for a dialect not listed here, so a
// caller must test for it before using the result as text.
const char* concatenationOperator(uint16_t dialect) {
  switch (dialect) {
    case kDialectText: case kDialectDbase: case kDialectSqlServer: case kDialectXls:
    case kDialectParadox: case kDialectBtrieve:
      return "+";
    case kDialectOracle: case kDialectDb2: case kDialectXdb:
      return "||";
    case kDialectExtendedEdition: case kDialectNetWareSql: case kDialectIngres:
      return "";
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The model

QueryModel::QueryModel(const QueryEnv* queryEnv) : env(queryEnv), tables(queryEnv) {}

// The tables stay listed with their columns and only lose their in-use marks, so AddTable can use
// them again without another read from the database.
void QueryModel::ClearClauses() {
  tables.ClearInUse();
  joins.Clear();
  select.Clear();
  where.Clear();
  orderBy.Clear();
  groupBy.Clear();
  having.Clear();
  params.ClearUses();
  distinct = false;
}

// Clauses are not copied, so the marks that tables and parameters bring from the other model are
// cleared. If the parameters fail, the tables have already been replaced.
bool QueryModel::CopyTablesAndParams(const QueryModel& other) {
  if (!tables.Assign(other.tables)) return false;
  tables.ClearInUse();
  if (!params.CopyFrom(other.params)) return false;
  params.ClearUses();
  return true;
}
