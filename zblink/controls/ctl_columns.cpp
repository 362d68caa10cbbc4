// Design-time column choices of a Query (see ctl_columns.h).
#include "zblink/controls/ctl_columns.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/resource.h"
#include "platform/keyboard/keyboard.h"
#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_scan.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"

namespace {

// Builds the column list of a Query by running a SELECT on each entry of its table list and
// reading the column names and types from the statement. The list hangs on the Query's instance
// data, and its names are separate task-pool copies, so freeing takes two steps: the names, then
// the list. Field controls reach it through their Query's name; vbcListQueryExprs loads it on
// first use, while vbcListFieldChoices uses it if present and otherwise asks the database for the
// type. Pointers from vbcTableColumns go stale at the next load or free.
constexpr size_t kNameBytes = 256;
// First string resource and number of strings for each group: 31400 to 31405 for numbers, 31410 to
// 31419 for dates.
constexpr uint16_t kNumberFormats = 31400, kNumberFormatCount = 6, kDateFormats = 31410, kDateFormatCount = 10;

// Owns the names its items point to, but has no destructor for them: clearChoices must run before
// a list is deleted, or the names stay in the pool.
struct ChoiceList {
  std::vector<ColumnChoice> items;
};

struct TableEntry {
  std::string text;    // as written: name, alias and options
  std::string prefix;  // the alias, else the name (a file's name alone)
};

// A file source's table is named by its path: the prefix is the file name without its extension.
std::string tablePrefix(const char* table, const char* alias) {
  if (alias && *alias) return alias;
  std::string name = table;
  // For C:\DATA\ORDERS.DBF the path is cut to ORDERS.DBF and then, at the first dot, to ORDERS.
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Splits the table list with the parser until it reports no more entries. That end is a success
// only if at least one entry was found; an empty list gives kMsgBadTableList.
uint16_t tableEntries(const char* tables, std::vector<TableEntry>* entries) {
  const char* p = tables;
  for (;;) {
    char table[kNameBytes] = {}, alias[kNameBytes] = {};
    const char* next = nullptr;
    const char* start = p;
    const uint16_t id = vbcParseTableListEntry(p, table, sizeof table, alias, sizeof alias, &next);
    if (id == kMsgNoMoreEntries) return entries->empty() ? kMsgBadTableList : 0;
    if (id != 0) return id;
    // The entry is cut from the source text rather than rebuilt, so that options survive. A piece
    // "ORDERS O," loses its comma and gives the text "ORDERS O" with the prefix "O".
    std::string text(start, static_cast<size_t>(next - start));
    if (!text.empty() && text.back() == ',') text.pop_back();
    entries->push_back({text, tablePrefix(table, alias)});
    p = next;
  }
}

// Frees the choices' names and empties the list, which stays the Query's.
void clearChoices(ChoiceList& list) {
  for (ColumnChoice& c : list.items) vbcPoolFree(c.name);
  list.items.clear();
}

void freeChoices(VbcQueryData query) {
  // Takes ownership back from the Query, so the list is deleted on return; the Query's pointer has
  // to be cleared too, or it would be left dangling.
  const std::unique_ptr<ChoiceList> list(static_cast<ChoiceList*>(query.columnList()));
  if (list) clearChoices(*list);
  query.clearColumnList();
}

// The columns of one table entry: 0 or 31040.
uint16_t entryColumns(int16_t hdbc, const TableEntry& entry, const char* prefix, ChoiceList* list) {
  // Run only for its column descriptions; no row is fetched. The entry's text goes in as written,
  // so its alias and options apply.
  const int16_t hstmt = ZBEXECSQL(hdbc, ("SELECT * FROM " + entry.text).c_str());
  if (hstmt == 0) return kMsgDbError;
  uint16_t id = 0;
  // A failed copy stops the loop through its condition, not by a return, so the statement is still
  // ended below.
  for (int16_t c = 1; c <= ZBNUMCOLS(hstmt) && id == 0; ++c) {
    char name[kNameBytes] = {};
    ZBCOLNAMEBUF(hstmt, name, c);
    // With the prefix O, a column CustNo becomes O.CUSTNO; without one it is CUSTNO.
    std::string full = prefix ? std::string(prefix) + "." + name : std::string(name);
    win::AnsiUpper(full.data());
    char* copy = vbcPoolStrDup(full.c_str());
    if (!copy) id = kMsgNoMemory;
    else list->items.push_back({copy, 0, static_cast<uint16_t>(ZBCOLTYPE(hstmt, c))});
  }
  ZBENDSQL(hstmt);
  return id;
}

HCTL choicesQueryOf(HCTL field) {
  const uint8_t* data = vbcInstanceData(field);
  HCTL query = 0;
  if (!data || vbcResolveQueryNameHsz(field, vbcGet32(data, kOffFieldQueryName), &query) != 0) return 0;
  return query;
}

void addText(win::HWND list, const char* text) {
  // Index -1 appends without sorting, even in a sorted list box, so the entries keep the order
  // they are added in.
  win::SendMessage(list, win::LB_INSERTSTRING, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(text));
}

// The value type of expression: its column choice, else the first table that answers for it.
int16_t expressionType(HCTL query, const char* expression) {
  // The list is compared by exact letter case and its names are upper case, so an expression in
  // lower case, or a computed one, is left to the queries below.
  uint16_t count = 0;
  if (const ColumnChoice* choices = vbcTableColumns(query, &count))
    for (uint16_t i = 0; i < count; ++i)
      if (std::strcmp(choices[i].name, expression) == 0) return static_cast<int16_t>(choices[i].valueType);
  std::vector<TableEntry> entries;
  int16_t hdbc = 0;
  if (tableEntries(vbcInstanceText(query, kOffTables), &entries) != 0 || vbcGetQueryConnection(query, &hdbc) != 0)
    return 0;
  for (const TableEntry& entry : entries) {
    // Each table is tried alone. One that cannot answer for the expression gives statement 0 and
    // the next is tried; if none can, the type is 0, which has no formats.
    const int16_t hstmt = ZBEXECSQL(hdbc, (std::string("SELECT ") + expression + " FROM " + entry.text).c_str());
    if (hstmt == 0) continue;
    const int16_t type = ZBCOLTYPE(hstmt, 1);
    ZBENDSQL(hstmt);
    return type;
  }
  return 0;
}

}  // namespace

// Null means either no list or an empty one, with a count of 0 in both cases. The Query keeps
// ownership of the array.
const ColumnChoice* vbcTableColumns(HCTL control, uint16_t* count) {
  VbcQueryData query = vbcQueryData(control);
  const auto* list = query.valid() ? static_cast<const ChoiceList*>(query.columnList()) : nullptr;
  *count = list ? static_cast<uint16_t>(list->items.size()) : 0;
  return list && !list->items.empty() ? list->items.data() : nullptr;
}

void vbcFreeTableColumns(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (query.valid()) freeChoices(query);
}

// The checks come before the old list is freed, so a bad control or a missing table list leaves
// the earlier choices in place. A later failure leaves an empty list.
uint16_t vbcLoadTableColumns(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return kMsgNotQueryControl;
  const char* tables = vbcHszText(query.tables());
  if (!tables) return kMsgBadTableList;
  freeChoices(query);
  ChoiceList* list = std::make_unique<ChoiceList>().release();  // owned by the Query until freeChoices
  // Attached before it is filled, so the Query owns the list however the load ends and freeChoices
  // can find it.
  vbcPutPointer(query.bytes(), kOffColumnList, list);
  // A stored procedure has no tables to list: the empty list counts as a success.
  if (query.storedProcedure()) return 0;
  std::vector<TableEntry> entries;
  int16_t hdbc = 0;
  uint16_t id = tableEntries(tables, &entries);
  if (id == 0) id = vbcGetQueryConnection(control, &hdbc);
  // Names get a prefix only when there are several tables, where the same column name could occur
  // twice. The first failing entry stops the loop.
  for (size_t i = 0; id == 0 && i < entries.size(); ++i)
    id = entryColumns(hdbc, entries[i], entries.size() > 1 ? entries[i].prefix.c_str() : nullptr, list);
  if (id != 0) clearChoices(*list);  // a failed load leaves the list empty
  vbcPut16(query.bytes(), kOffColumnEntries, static_cast<uint16_t>(list->items.size()));
  return id;
}

uint16_t vbcListQueryExprs(HCTL field, win::HWND list) {
  const HCTL query = choicesQueryOf(field);
  if (!query) return kMsgBadQueryName;
  uint16_t count = 0;
  // An empty list also answers null here, so it is loaded again on each call.
  if (!vbcTableColumns(query, &count))
    if (const uint16_t id = vbcLoadTableColumns(query)) return id;
  const ColumnChoice* choices = vbcTableColumns(query, &count);
  for (uint16_t i = 0; i < count; ++i) addText(list, choices[i].name);
  return 0;
}

uint16_t vbcListFieldChoices(HCTL field, win::HWND list) {
  const uint8_t* data = vbcInstanceData(field);
  const char* expression = data ? vbcHszText(vbcGet32(data, kOffQueryExpr)) : nullptr;
  if (!expression) return kMsgNoQueryExpr;
  const HCTL query = choicesQueryOf(field);
  if (!query) return kMsgBadQueryName;
  const int16_t type = expressionType(query, expression);
  uint16_t first = 0, count = 0;
  // A column of type 5 gets the six number formats and one of type 8 the ten date formats. Other
  // types leave the count at 0 and end in kMsgNoColumnType, with the expression as detail.
  if (type >= 3 && type <= 7) first = kNumberFormats, count = kNumberFormatCount;
  if (type == 8 || type == 111 || type == 112) first = kDateFormats, count = kDateFormatCount;
  if (count == 0) {
    vbcSetErrorDetail(expression);
    return kMsgNoColumnType;
  }
  for (uint16_t i = 0; i < count; ++i) {
    char text[64] = {};
    win::LoadString(vbcModuleInstance(), first + i, text, sizeof text);
    addText(list, text);
  }
  return 0;
}
