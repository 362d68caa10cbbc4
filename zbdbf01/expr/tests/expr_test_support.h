// Tiny DBF tables written byte by byte from their record layout (with a DBT memo file), uses of
// them opened through the storage, and a small statement standing in for the statement layer's:
// it answers the engine's hooks from plain fields, compiles "SELECT items FROM table [WHERE c]"
// subqueries, and runs them over a list of numbers. Everything lives in a fresh folder mapped as
// drive T:.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/tests/support/raised_id.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace exprtest {

using zbtest::raisedId;

// Supplies the fixture and the fake statement that the expression tests run on. Tests describe
// tables as TestField lists and rows of text; tableFiles turns them into file bytes, writeTable
// stores them and open makes a use of them. The engine reaches FakeStatement only through the
// hooks in fakeOps, which cast the opaque handle back. A subquery is compiled into a nested
// FakeStatement that shares the uses registered by open, but its result rows must be set by the
// test. Tables have to be written before they are opened, and a record read before it is
// evaluated.
struct TestField {
  const char* name;
  char type;
  uint8_t width;
  uint8_t decimals;
};

// The bytes of a dBASE III table (version 0x83 when it has memo fields) and of its DBT file. Row
// values are texts: C left-justified, N right-justified, D and L as written, M the memo's text
// (empty: no memo).
struct TableFiles {
  std::string dbf;
  std::string dbt;
};

// Low byte first: 257 in two bytes becomes 0x01, 0x01, and 55 becomes 0x37, 0x00. The bytes must
// already exist, since nothing is appended.
inline void putLe(std::string& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline TableFiles tableFiles(const std::vector<TestField>& fields,
                             const std::vector<std::vector<std::string>>& rows) {
  TableFiles f;
  // A 32-byte prefix, 32 bytes for each field and the terminator: seven fields give 257.
  const size_t header = 32 + 32 * fields.size() + 1;
  // Starts at 1 for the deletion mark that precedes the fields in each record.
  size_t recordLength = 1;
  bool memo = false;
  f.dbf.assign(header, '\0');
  for (size_t i = 0; i < fields.size(); ++i) {
    char* d = f.dbf.data() + 32 + 32 * i;
    // At most 10 characters are copied, so the eleventh byte stays zero from the assign above and
    // ends the name.
    std::strncpy(d, fields[i].name, 10);
    d[11] = fields[i].type;
    d[16] = static_cast<char>(fields[i].width);
    d[17] = static_cast<char>(fields[i].decimals);
    recordLength += fields[i].width;
    memo = memo || fields[i].type == 'M';
  }
  f.dbf[0] = static_cast<char>(memo ? 0x83 : 0x03);
  putLe(f.dbf, 4, static_cast<uint32_t>(rows.size()), 4);
  putLe(f.dbf, 8, static_cast<uint32_t>(header), 2);
  putLe(f.dbf, 10, static_cast<uint32_t>(recordLength), 2);
  f.dbf[header - 1] = 0x0D;
  // Block 0 is the memo file's header, so the first memo goes to block 1.
  f.dbt.assign(512, '\0');
  for (const auto& row : rows) {
    // A blank in the first byte marks the record as not deleted.
    std::string record = " ";
    for (size_t i = 0; i < fields.size(); ++i) {
      // A row may be shorter than the field list; the missing values become blanks, so {} writes a
      // blank record.
      std::string v = i < row.size() ? row[i] : "";
      const size_t w = fields[i].width;
      if (fields[i].type == 'M' && !v.empty()) {
        // The number must be taken before the text is appended. The file's size is a multiple of
        // 512 at this point, so the division is exact.
        const uint32_t block = static_cast<uint32_t>(f.dbt.size() / 512);
        f.dbt += v + "\x1A\x1A";
        // Rounds up to a whole block: the first memo "memo" with its two end marks brings the size
        // to 518, which grows to 1024.
        f.dbt.resize((f.dbt.size() + 511) / 512 * 512, '\0');
        // The record holds the block number as text instead of the memo itself.
        v = std::to_string(block);
      }
      const bool right = fields[i].type == 'N' || fields[i].type == 'F' || fields[i].type == 'M';
      // Cutting to the width keeps w - v.size() below from wrapping around.
      v.resize(std::min(v.size(), w));
      record += right ? std::string(w - v.size(), ' ') + v : v + std::string(w - v.size(), ' ');
    }
    f.dbf += record;
  }
  f.dbf += '\x1A';
  // The header names the next free block: 2 after a single one-block memo, 1 when there is none.
  putLe(f.dbt, 0, static_cast<uint32_t>(f.dbt.size() / 512), 4);
  return f;
}

// A statement as the engine sees it, with the hooks' answers in plain fields.
struct FakeStatement {
  std::vector<DbfTableUse*> uses;
  // The enclosing statement, which must outlive this one; null at the top level.
  FakeStatement* outer = nullptr;
  uint16_t flags = 0;
  uint16_t clauseFlags = 0;
  DbfAggregate* aggregates = nullptr;
  uint16_t aggregateCount = 0;
  uint32_t aggregateAreaSize = 0;
  DbfParam* params = nullptr;
  uint16_t paramCount = 0;
  MemPool pool = nullptr;
  std::vector<ExprColumnInfo> columns;
  // The column descriptions point into these bytes, so a code must not be changed once its column
  // exists. Growing the outer list moves the vectors but not their bytes.
  std::vector<std::vector<uint8_t>> codes;
  std::vector<uint8_t> where;
  // Held by pointer so that handles already given out stay valid when the list grows.
  std::vector<std::unique_ptr<FakeStatement>> subqueries;
  // Parallel to subqueries. Freeing only sets the mark, so a test can still look at the subquery
  // afterwards.
  std::vector<bool> freed;
  std::vector<double> rows;                          // a subquery's values, when it runs
  std::map<std::string, DbfTableUse*>* tables = nullptr;  // the uses a subquery's FROM may name

  // The pointer does not lead to a real DbfStatement; it has meaning only to the hooks, which turn
  // it back with of.
  DbfStatement* handle() { return reinterpret_cast<DbfStatement*>(this); }
  static FakeStatement& of(DbfStatement* s) { return *reinterpret_cast<FakeStatement*>(s); }
  // Subqueries are given no pool of their own, so the search climbs to the outermost statement.
  MemPool topPool() { return outer != nullptr ? outer->topPool() : pool; }
};

// Declared ahead because contextOf needs the table, while the hooks defined later call contextOf
// and compileText themselves.
const ExprStatementOps& fakeOps();

inline ExprContext contextOf(FakeStatement& s) { return exprStatementContext(&fakeOps(), s.handle()); }

// Compiles text whole (nothing may follow) in the context; raises what the compiler raises.
inline std::vector<uint8_t> compileText(const ExprContext& context, const std::string& text,
                                        uint16_t flags, char* type, uint16_t* length,
                                        const ExprDialect& dialect = kExprSqlDialect) {
  ExprCodeBuffer code;
  const char* position = text.c_str();
  exprCompile(context, &position, code, type, length, dialect, flags);
  // Copied out because the buffer ends with this call.
  return {code.data(), code.data() + code.size()};
}

// The hooks of the fake statement.
inline const ExprStatementOps& fakeOps() {
  static const ExprStatementOps ops = {
      .pool = [](DbfStatement* s) { return FakeStatement::of(s).topPool(); },
      .outer = [](DbfStatement* s) -> DbfStatement* {
        FakeStatement* o = FakeStatement::of(s).outer;
        return o != nullptr ? o->handle() : nullptr;
      },
      .tableUse = [](DbfStatement* s, uint16_t i) -> DbfTableUse* {
        const auto& uses = FakeStatement::of(s).uses;
        // An index past the last use answers null instead of throwing.
        return i < uses.size() ? uses[i] : nullptr;
      },
      .fields = [](DbfStatement* s) {
        FakeStatement& f = FakeStatement::of(s);
        // Hands out addresses, not values, so what the engine writes lands in the fake statement.
        return ExprStatementFields{&f.flags, &f.clauseFlags, &f.aggregates, &f.aggregateCount,
                                   &f.aggregateAreaSize, &f.params, &f.paramCount};
      },
      .columnCount = [](DbfStatement* s) {
        return static_cast<uint16_t>(FakeStatement::of(s).columns.size());
      },
      .column = [](DbfStatement* s, uint16_t i) { return FakeStatement::of(s).columns.at(i); },
      .compileSubquery = [](DbfStatement* s, const char* text) -> uint16_t {
        FakeStatement& outer = FakeStatement::of(s);
        auto q = std::make_unique<FakeStatement>();
        // Set before anything is compiled, since the pool and the outer statement's columns are
        // reached through this link.
        q->outer = &outer;
        q->tables = outer.tables;
        q->flags = outer.flags;
        q->params = outer.params;
        q->paramCount = outer.paramCount;
        std::string sql(text);
        const size_t from = sql.find(" FROM ");
        const size_t where = sql.find(" WHERE ");
        // "SELECT " takes positions 0 to 6, so " FROM " cannot begin before 7. The searches want
        // upper case and single blanks.
        if (from == std::string::npos || from < 7 || (where != std::string::npos && where < from)) {
          utlRaiseError(kMsgFieldNotFound, text);  // beyond what this stand-in parses
        }
        // In "SELECT X FROM U WHERE X = QTY" from is 8 and where is 15, so the name starts at 14
        // and has 15 - 8 - 6 = 1 character.
        const std::string table = sql.substr(from + 6, where == std::string::npos ? std::string::npos : where - from - 6);
        const auto named = outer.tables->find(table);
        if (named == outer.tables->end()) utlRaiseError(kMsgFieldNotFound, table.c_str());
        // The use itself is shared, so the subquery sees whichever record was last read into it.
        q->uses.push_back(named->second);
        std::string items = sql.substr(7, from - 7);
        // The <= gives an empty list one pass, which compiles an empty text. For "X,Y" start takes
        // 0 and 2, then 4 ends the loop. Each comma splits, even one inside brackets.
        for (size_t start = 0; start <= items.size();) {
          size_t comma = items.find(',', start);
          if (comma == std::string::npos) comma = items.size();
          char type;
          uint16_t length;
          // The code is stored first because the column description below takes the address of its
          // bytes.
          q->codes.push_back(compileText(contextOf(*q), items.substr(start, comma - start), 0, &type, &length));
          q->columns.push_back(ExprColumnInfo{q->codes.back().data(),
                                              static_cast<uint16_t>(q->codes.back().size()), 0, 0, length, type});
          start = comma + 1;
        }
        if (where != std::string::npos) {
          char type;
          uint16_t length;
          q->where = compileText(contextOf(*q), sql.substr(where + 7), EXF_WHERE, &type, &length);
        }
        // Added only once all its parts have compiled, so a refused subquery gets no number. The
        // number returned is its index in the list.
        outer.subqueries.push_back(std::move(q));
        outer.freed.push_back(false);
        return static_cast<uint16_t>(outer.subqueries.size() - 1);
      },
      .subquery = [](DbfStatement* s, uint16_t n) {
        return FakeStatement::of(s).subqueries.at(n)->handle();
      },
      .freeSubquery = [](DbfStatement* s, uint16_t n) { FakeStatement::of(s).freed.at(n) = true; },
      .subqueryExists = [](DbfStatement* s, uint16_t n) {
        return !FakeStatement::of(s).subqueries.at(n)->rows.empty();
      },
      .subqueryCompare = [](DbfStatement* s, uint16_t n, const ExprValue& x, ExprSubqueryMode mode,
                            uint8_t comparison) {
        const auto& rows = FakeStatement::of(s).subqueries.at(n)->rows;
        if (mode == ExprSubqueryMode::kSingle && rows.size() > 1) utlRaise(kMsgSubqueryRows);
        const auto holds = [&](double row) {
          const double c = x.number - row;
          // IN ignores the comparison passed in and tests for equality.
          switch (mode == ExprSubqueryMode::kIn ? uint8_t{EXOP_EQ} : comparison) {
            case EXOP_GT: return c > 0;
            case EXOP_GE: return c >= 0;
            case EXOP_LT: return c < 0;
            case EXOP_LE: return c <= 0;
            case EXOP_NE: return c != 0;
            default: return c == 0;
          }
        };
        // With no rows these starting values stand: ALL is true and the other modes are false. For
        // 5 > {2, 7}, any is true and all is false.
        bool any = false, all = true;
        for (double row : rows) {
          any = any || holds(row);
          all = all && holds(row);
        }
        return mode == ExprSubqueryMode::kAll ? all : any;
      },
      .subqueryValue = [](DbfStatement* s, uint16_t n, uint8_t* out, char* type) -> int16_t {
        const auto& rows = FakeStatement::of(s).subqueries.at(n)->rows;
        if (rows.size() > 1) utlRaise(kMsgSubqueryRows);
        // No rows means a length of 0, with out and type left untouched.
        if (rows.empty()) return 0;
        *type = kTypeNumber;
        std::memcpy(out, &rows[0], 8);
        return 8;
      },
  };
  return ops;
}

// A value as the tests write it: NULL, ? (undecided), .T./.F., 'text', D:YYYY-MM-DD (D:null for
// the null date), or the shortest decimal form of a number.
inline std::string render(int16_t n, const uint8_t* out, char type) {
  if (n == kExprNull) return "NULL";
  if (n == kExprUndecided) return "?";
  if (type == kTypeLogical) return out[0] ? ".T." : ".F.";
  if (type == kTypeChar) return "'" + std::string(reinterpret_cast<const char*>(out), n) + "'";
  double value;
  std::memcpy(&value, out, 8);
  if (type == kTypeDate) {
    // The null date is caught before the conversion, since it has no year, month or day to show.
    if (value == kNullDate) return "D:null";
    uint16_t y, m, d;
    exprJulianToYmd(value, &y, &m, &d);
    char text[32];
    std::snprintf(text, sizeof text, "D:%04u-%02u-%02u", unsigned{y}, unsigned{m}, unsigned{d});
    return text;
  }
  char text[32];
  // to_chars writes no terminating zero, so the string is cut at the pointer it returns. The
  // shortest form may use an exponent: 5000 stays "5000" but 100000 becomes "1e+05".
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A folder mapped as T:, the tables opened in it, and uses of them.
class ExprTest : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  ExprTest() : TempWindir("zbx", "win") {}

  void SetUp() override {
    std::filesystem::create_directories(folder_ / "t");
    // The drive must be mapped before open, which names its files on T:.
    dos::SetDriveRoot('T', (folder_ / "t").c_str());
    utlClearPendingError();
    statement_.pool = MEMINIT(0);
    // Lets the FROM of a subquery find each use that open registers.
    statement_.tables = &named_;
  }

  void TearDown() override {
    while (tables_ != nullptr) dbfCloseTable(&tables_, tables_);
    // The tables are closed first, while the pool and the drive mapping still exist.
    MEMTERM(statement_.pool);
    dos::SetDriveRoot('T', nullptr);
  }

  void writeTable(const std::string& name, const std::vector<TestField>& fields,
                  const std::vector<std::vector<std::string>>& rows) {
    const TableFiles files = tableFiles(fields, rows);
    std::ofstream(folder_ / "t" / (name + ".DBF"), std::ios::binary) << files.dbf;
    // Written for each table; without memos it is just the header block.
    std::ofstream(folder_ / "t" / (name + ".DBT"), std::ios::binary) << files.dbt;
  }

  // A use of the table, before its first record; alias may be empty.
  DbfTableUse* open(const std::string& name, const std::string& alias = "") {
    DbfTable* table = dbfOpenTable(&tables_, ("T:\\" + name + ".DBF").c_str(), DbfOpenMode{});
    // Each use is allocated on its own, so the pointers kept in named_ and in the statement
    // survive when uses_ grows.
    auto& use = uses_.emplace_back(std::make_unique<UseStorage>());
    use->buffer.assign(table->recordLength + 2u, ' ');
    use->alias = alias;
    DbfTableUse& u = use->use;
    u.recordBuffer = use->buffer.data();
    u.table = table;
    u.currentRecord = kRecordBeforeFirst;
    // Points into the stored string, so use->alias must be set before this and left unchanged
    // afterwards.
    u.alias = alias.empty() ? nullptr : use->alias.data();
    // An alias replaces the table name as the key, and opening under a key already present
    // redirects it to the new use.
    named_[alias.empty() ? name : alias] = &u;
    return &u;
  }

  struct UseStorage {
    DbfTableUse use{};
    std::vector<uint8_t> buffer;
    std::string alias;
  };

  DbfTable* tables_ = nullptr;
  std::vector<std::unique_ptr<UseStorage>> uses_;
  std::map<std::string, DbfTableUse*> named_;
  FakeStatement statement_;
};

}  // namespace exprtest
