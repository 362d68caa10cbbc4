// The query model: the tables of a query with their columns, and the clause lists (joins, select
// list, WHERE, GROUP BY, HAVING, ORDER BY) with DISTINCT and the parameters. The generator writes
// a QueryModel as SQL, the parser reads SQL into one, the controller moves its lists to and from
// the dialogs.
//
// A table stays in the table list when it leaves the query (only its in-use mark goes), so its
// columns are not read again when it comes back. Display names identify tables everywhere in the
// builder's SQL: the alias when the table has one (or on a file source), else the name.
//
// Invariants: inUseCount equals the number of tables marked in use; a ColumnItem is "unique"
// when no other table in use has a column of that name; every list owns its items.
#pragma once

#include <cstdint>

#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/classes/linked_list.h"
#include "zbqry01/classes/str_buf.h"
#include "zbqry01/query/qry_env.h"
#include "zbqry01/query/qry_params.h"
#include "zbqry01/query/qry_textfile.h"
#include "zmutl01/include/zb_sql.h"

constexpr int32_t kColumnNameSize = 80;
// Text of a table part, a period and a column name: shorter than this.
constexpr int32_t kColumnRefMax = 81;
// Room left behind a default alias for a number.
constexpr int32_t kAliasNumberRoom = 6;
constexpr int32_t kUniqueAliasTries = 10000;

struct ColumnItem : BldPoolObject {
  ColumnItem(const char* columnName, uint16_t type, int32_t len, uint16_t native, int32_t prec,
             int16_t null);
  ColumnItem* Clone() const;

  StrBuf name;
  uint16_t valueType = 0;
  int32_t length = 0;
  uint16_t nativeType = 0;
  int32_t precision = 0;
  int16_t nullable = 0;
  bool unique = true;
};

class ColumnList : public LinkedList {
 public:
  ColumnList() { SetOwnsItems(true); }
  ~ColumnList() override { Clear(); }
  void DeleteItem(void* item) override { delete static_cast<ColumnItem*>(item); }
  int Append(ColumnItem* item);
  void RemoveAt(int32_t n);
  // Case-blind; the column found becomes current.
  ColumnItem* FindByName(const char* name);
  // Deep copy of every item; false when memory ran out (the items copied stay).
  bool CopyFrom(const ColumnList& source);
  ColumnItem* Item() const { return static_cast<ColumnItem*>(Get()); }
};

class TableItem : public BldPoolObject {
 public:
  // Reads the columns unless loadColumns is false; *loaded says whether any was read.
  TableItem(const QueryEnv* env, const char* tableName, const char* aliasText, const char* optionText,
            int* loaded, const char* suffixText, const char* prefixText, bool loadColumns = true);
  TableItem(const TableItem& source);
  TableItem& operator=(const TableItem&) = delete;
  TableItem* Clone() const;

  // 1 when at least one column was read; errors are shown.
  int LoadColumns(const char* tableName, const char* optionText);
  void ReloadColumns(bool headerLineValue);
  void SetName(const char* text) { name.AssignText(text != nullptr ? text : ""); }
  void SetAlias(const char* text) { alias.AssignText(text != nullptr ? text : ""); }
  void SetOuter(const char* text);
  // NUL-separated names, an empty name after the last; null without memory. bldFree it.
  char* ColumnNames() const;
  int ColumnAttributes(const char* columnName, uint16_t* valueType, int32_t* length, uint16_t* nativeType,
                       int32_t* precision);
  bool HasColumn(const char* columnName);
  const char* DisplayName() const;

  const QueryEnv* env;
  FileOptions options;
  StrBuf name;
  StrBuf alias;
  StrBuf suffix;  // "HOLDLOCK" as written (SQL Server)
  StrBuf prefix;  // "OUTER" (Informix)
  bool columnsLoaded = false;
  uint32_t nameBytes = 0;
  ColumnList columns;
  bool inUse = false;
  bool hasAlias = false;
};

class TableList : public LinkedList {
 public:
  explicit TableList(const QueryEnv* env) : env_(env) { SetOwnsItems(true); }
  ~TableList() override { Clear(); }
  void DeleteItem(void* item) override { delete static_cast<TableItem*>(item); }
  int Append(TableItem* item);
  void RemoveAt(int32_t n);
  TableItem* Item() const { return static_cast<TableItem*>(Get()); }
  const QueryEnv* Env() const { return env_; }

  // Case-sensitive, by display name or by name; the table found becomes current.
  TableItem* FindByName(const char* text, bool byDisplay);
  // Deep copy of the source's tables (this list cleared first); the in-use count is recomputed.
  bool Assign(const TableList& source);
  void ClearInUse();
  void RecountInUse();
  // Adds a table to the query (name and alias are read as written in FROM); 1, or 0 when a new
  // table's columns could not be read. position: 1-based place, 0 none.
  int AddTable(const char* nameText, const char* aliasText, bool fromParser, uint16_t position);
  // Appends a number to alias (as first given) until no table but skip shows it (nor, for a table
  // placed right after placedAfter, holds it as its default alias after that one); true when one
  // was appended.
  bool MakeUniqueAlias(const TableItem* skip, StrBuf& alias, const TableItem* placedAfter = nullptr);
  // False when a table without an alias would be numbered if the tables in use were read back in
  // their order: a table before it shows its default alias.
  bool ReadsBackAsListed() const;
  // For the join splitter, in the caller's pool (MEMALLOC); null with no table in use or memory.
  JoinTableArray* BuildJoinArray();
  static void FreeJoinArray(JoinTableArray* array);
  // "TABLE.COLUMN" (table part: a display name, split at the last period) or "COLUMN", looked up
  // in the tables in use.
  int FindColumn(const char* text, uint16_t* valueType, int32_t* length, uint16_t* nativeType,
                 int32_t* precision);
  bool AllHaveColumns();
  void MoveTo(TableItem* item, uint16_t position);
  void MarkAllUnique();
  void MarkAmbiguous();
  // Display name of the first table in use with the column, null when none; count of such tables.
  const char* TablesWithColumn(const char* columnName, int16_t* count);

  uint16_t inUseCount = 0;

 private:
  TableItem* findForAdd(const char* name);
  const QueryEnv* env_;
};

// A join, WHERE or HAVING condition: the left side, the operator and the right side as one text.
struct ConditionItem {
  uint8_t connector;   // 0 none, 1 AND, 2 OR, 4 NOT, 8 AND NOT, 16 OR NOT
  uint8_t open;        // "(" before the condition
  uint8_t close;       // ")" after it
  uint16_t leftLength;   // offset of the operator
  uint16_t rightOffset;  // offset of the right side
  char text[1];

  // A pool block holding the fields and the text; null without memory.
  static ConditionItem* Make(uint8_t connector, uint8_t open, uint8_t close, uint16_t leftLength,
                             uint16_t rightOffset, const char* text, int32_t length);
  ConditionItem* Clone() const;
};

constexpr uint8_t kConnNone = 0;
constexpr uint8_t kConnAnd = 1;
constexpr uint8_t kConnOr = 2;
constexpr uint8_t kConnNot = 4;
constexpr uint8_t kConnAndNot = 8;
constexpr uint8_t kConnOrNot = 16;
// How an outer join of the "(+)" style is kept between its two sides.
constexpr const char* kOuterJoinMark = " OUTER_JOIN ";
constexpr uint16_t kOuterJoinMarkLength = 12;

struct SortItem {
  uint8_t direction;  // 1 ascending, 2 descending
  char text[1];

  static SortItem* Make(uint8_t direction, const char* text, int32_t length);
  SortItem* Clone() const;
};

constexpr uint8_t kSortAscending = 1;
constexpr uint8_t kSortDescending = 2;

// An owning list of pool blocks (texts, conditions or sort items) freed with bldFree.
class BlockList : public LinkedList {
 public:
  BlockList() { SetOwnsItems(true); }
  ~BlockList() override { Clear(); }
  // Appends at the end; false (block freed) without memory.
  bool AppendBlock(void* block);
  bool AppendText(const char* text);
  bool AppendText(const char* text, int32_t length);
  // Deep copy of a list of blocks of size(block) bytes each.
  template <class SizeOf>
  bool CopyFrom(const BlockList& source, SizeOf size);
  bool CopyTexts(const BlockList& source);
  bool CopyConditions(const BlockList& source);
  bool CopySorts(const BlockList& source);
  // The list's item n (0-based) or null.
  void* At(int32_t n) const;
  const char* TextAt(int32_t n) const { return static_cast<const char*>(At(n)); }
  ConditionItem* ConditionAt(int32_t n) const { return static_cast<ConditionItem*>(At(n)); }
  SortItem* SortAt(int32_t n) const { return static_cast<SortItem*>(At(n)); }
};

// The dialect's string concatenation operator; null when it has none at all.
const char* concatenationOperator(uint16_t dialect);

class QueryModel : public BldPoolObject {
 public:
  explicit QueryModel(const QueryEnv* env);
  virtual ~QueryModel() = default;
  QueryModel(const QueryModel&) = delete;
  QueryModel& operator=(const QueryModel&) = delete;

  // Empties every clause list and takes every table out of the query (the tables and their
  // columns stay); parameter use counts go to 0.
  void ClearClauses();
  // A deep copy of the other's tables (columns included, none in use), so that a scratch model
  // reads no column again, and of its parameter definitions (no use counted).
  bool CopyTablesAndParams(const QueryModel& other);

  const QueryEnv* env;
  TableList tables;
  BlockList joins;    // ConditionItem
  BlockList select;   // text: an expression, or an expression, a blank and an alias
  BlockList where;    // ConditionItem
  BlockList orderBy;  // SortItem
  BlockList groupBy;  // text
  BlockList having;   // ConditionItem
  ParamList params;
  bool distinct = false;
};
