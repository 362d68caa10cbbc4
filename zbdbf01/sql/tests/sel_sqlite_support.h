// Helpers of the tests that hold the driver's answers against sqlite3's on the same rows: random
// small tables (untagged, or with tags on plain fields, concatenations and an expression in an
// MDX and a number in an NDX), loaded into both; a generator of questions in both dialects; the
// statements run on each side, rows rendered as texts (numbers with two decimals, NULL as "NULL").
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace seltest {

using dbftest::newField;

// Builds random rows and random questions whose answers can be compared between the driver and
// sqlite3. taggedRows and TaggedQueries draw from the caller's generator, and each Question grows
// as two texts side by side, so both sides ask about the same constants. SqliteTest opens the
// connection in SetUp, and loadTagged then writes the rows through the driver and, for an untagged
// table, into same.db. A caller puts real FROM items in place of {A} and {B}, runs ours() and
// sqlite(), and compares the rows. An empty theirs leaves the driver's own runs to compare with
// each other.
struct TaggedRow {
  int id;
  std::string k, s;
  std::string v;  // "" blank
  std::string d;  // YYYYMMDD, "" blank
};

// IDs run from 1 to n in row order, which the ROWID conditions rely on once the rows are appended
// in that order. K and S get at least one letter, so blanks occur in V and D alone.
std::vector<TaggedRow> taggedRows(int n, std::mt19937& random) {
  const char* keys[] = {"A", "B", "AB", "C", "D"};
  std::vector<TaggedRow> rows;
  for (int i = 1; i <= n; ++i) {
    TaggedRow r{i, keys[random() % 5], "", "", ""};
    for (unsigned l = 1 + random() % 4; l > 0; --l) r.s += static_cast<char>('A' + random() % 5);
    if (random() % 8 != 0) {
      char v[16];
      // Quarters from -25.00 to 74.75: a draw of 0 gives -100 / 4 = -25.00, and 399 gives 299 / 4
      // = 74.75. Quarters are exact in binary and fit two decimals, so sums do not depend on the
      // order of adding.
      std::snprintf(v, sizeof v, "%.2f", static_cast<double>(static_cast<int>(random() % 400) - 100) / 4);
      r.v = v;
    }
    if (random() % 7 != 0) {
      char d[16];
      // Days stop at 28 so that each month and year drawn, 1994 to 2001, makes a valid date.
      std::snprintf(d, sizeof d, "%04u%02u%02u", static_cast<unsigned>(1994 + random() % 8),
                    static_cast<unsigned>(1 + random() % 12), static_cast<unsigned>(1 + random() % 28));
      r.d = d;
    }
    rows.push_back(r);
  }
  return rows;
}

// One question in the driver's words and, when the two agree on it, in sqlite3's ("" none).
// {A} and {B} stand for the FROM items of the two tables (each with its alias).
struct Question {
  std::string ours, theirs;
  bool ordered = false;  // the rows come in the ORDER BY's order
};

// condition() and join() supply the parts, and the shape methods set them into whole SELECTs. The
// generator is held by reference, so it must outlive this object, and other draws from it change
// the questions that follow.
class TaggedQueries {
 public:
  explicit TaggedQueries(std::mt19937& random) : random_(random) {}

  Question next() {
    // The flag is cleared before building and read after it, because a part without sqlite3 words
    // may sit deep inside a larger text. The text around such a part is not empty, so theirs has
    // to be cleared as a whole here.
    unmatched_ = false;
    Question q = shaped();
    if (unmatched_) q.theirs.clear();
    return q;
  }

  // A condition on the table of alias x, alone or two joined by AND or OR.
  Question filter(const std::string& x) {
    unmatched_ = false;
    Question q = conditions(x);
    if (unmatched_) q.theirs.clear();
    return q;
  }

 private:
  Question shaped() {
    // Cases 0 to 6 and 8 are named and 7 falls to the default, so the nine shapes are equally
    // likely. A new shape needs a larger pick as well as a case.
    switch (pick(9)) {
      case 0: return filtered();
      case 8: return ordered();
      case 1: return joined();
      case 2: return quantified();
      case 3: return singleRow();
      case 4: return exists();
      case 5: return inList();
      case 6: return aggregated();
      default: return grouped();
    }
  }

  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  const char* op() { return kOps[pick(6)]; }
  // One to most letters from A to E, the letters used in the tables, so that equal values do turn
  // up. most must be at least 1, as pick takes a remainder by it.
  std::string text(unsigned most) {
    std::string t;
    for (unsigned l = 1 + pick(most); l > 0; --l) t += static_cast<char>('A' + pick(5));
    return t;
  }
  // From -30 to 109, reaching past both ends of V's -25.00 to 74.75, so some comparisons hold for
  // all non-blank values or for none.
  std::string number() { return std::to_string(static_cast<int>(pick(140)) - 30); }
  std::string day() {
    char d[16];
    std::snprintf(d, sizeof d, "%04u%02u%02u", 1994 + pick(8), 1 + pick(12), 1 + pick(28));
    return d;
  }

  // A condition on the table of alias x.
  Question condition(const std::string& x) {
    // The operator is drawn before the kind, so each kind uses up a draw for it, even BETWEEN and
    // LIKE, which ignore it. No kind returns an OR at its top level, which lets callers add the
    // text after AND without parentheses.
    const std::string o = op();
    const std::string a = x + ".";
    switch (pick(13)) {
      case 0: { const std::string n = number(); return {a + "V " + o + " " + n, a + "V " + o + " " + n}; }
      case 1: {
        const std::string k = text(2);  // trailing blanks count for nothing under ANSI
        const std::string blanks(pick(3), ' ');
        return {a + "K " + o + " '" + k + blanks + "'", a + "K " + o + " '" + k + "'"};
      }
      case 2: { const std::string t = "'" + text(4) + "'"; return {a + "S " + o + " " + t, a + "S " + o + " " + t}; }
      case 3: {
        const std::string d = day();
        // The day 19960307 becomes {03/07/1996} for the driver. sqlite3 holds dates as YYYYMMDD
        // text, whose text order is also the order of time.
        return {a + "D " + o + " {" + d.substr(4, 2) + "/" + d.substr(6, 2) + "/" + d.substr(0, 4) + "}",
                a + "D " + o + " '" + d + "'"};
      }
      case 4: {
        // Cuts the day to between 2 and 8 characters, so partial dates such as '1996' or '199603'
        // are compared as texts too.
        const std::string d = "'" + day().substr(0, 2 + pick(7)) + "'";
        return {"DTOS(" + a + "D) " + o + " " + d, a + "D " + o + " " + d};
      }
      case 5: {
        const std::string t = "'" + std::string(pick(2) ? "A " : "AB") + text(3) + "'";
        // K is two wide and keeps its padding when joined to S: K = A and S = BC give 'A BC'.
        // sqlite3 stores K unpadded, so printf restores the blank; without it the text would be
        // 'ABC' and compare differently.
        return {a + "K + " + a + "S " + o + " " + t, "printf('%-2s', " + a + "K) || " + a + "S " + o + " " + t};
      }
      case 6: {
        const std::string t = "'" + day().substr(0, 1 + pick(9)) + "'";
        return {"DTOS(" + a + "D) + " + a + "K " + o + " " + t,
                "COALESCE(" + a + "D, '') || printf('%-2s', " + a + "K) " + o + " " + t};
      }
      case 7: {
        const std::string t = "'" + text(3) + "'";
        return {"UPPER(" + a + "S) " + o + " " + t, "UPPER(" + a + "S) " + o + " " + t};
      }
      case 8: {  // a prefix: texts are blank-padded on one side only
        const std::string t = text(2);
        if (pick(2)) return {a + "S LIKE '" + t + "%'", a + "S LIKE '" + t + "%'"};
        return {a + "K + " + a + "S LIKE 'A " + t + "%'", "printf('%-2s', " + a + "K) || " + a + "S LIKE 'A " + t + "%'"};
      }
      case 9: {
        if (pick(2)) {
          // The bounds are not put in order, so a range such as 50 to 10, which holds for no row,
          // is asked as well. The dates below are swapped into order.
          const std::string low = number(), high = number();
          return {a + "V BETWEEN " + low + " AND " + high, a + "V BETWEEN " + low + " AND " + high};
        }
        std::string low = day(), high = day();
        if (high < low) std::swap(low, high);
        const auto literal = [](const std::string& d) { return "{" + d.substr(4, 2) + "/" + d.substr(6, 2) + "/" + d.substr(0, 4) + "}"; };
        return {a + "D BETWEEN " + literal(low) + " AND " + literal(high), a + "D BETWEEN '" + low + "' AND '" + high + "'"};
      }
      case 10: {  // record numbers are the IDs
        // Values from 0 to 39 include 0, which is no row's ID, and can pass the end of a small
        // table.
        const std::string n = std::to_string(pick(40));
        return {a + "ROWID " + o + " " + n, a + "ID " + o + " " + n};
      }
      case 11: {  // NOT of a comparison with NULL holds here and is NULL there: tags alone
        // The inner condition can itself be a NOT, so these may nest. The parentheses are needed
        // because the last kind is two comparisons joined by AND.
        const Question inner = condition(x);
        unmatched_ = true;
        return {"NOT (" + inner.ours + ")", ""};
      }
      default: {
        const std::string k = "'" + text(2) + "'", t = "'" + text(3) + "'";
        return {a + "K = " + k + " AND " + a + "S " + o + " " + t, a + "K = " + k + " AND " + a + "S " + o + " " + t};
      }
    }
  }

  Question conditions(const std::string& x) {
    Question q = condition(x);
    if (pick(3) != 0) return q;
    const char* joiner = pick(2) ? " AND " : " OR ";
    const Question more = condition(x);
    // Each side is wrapped because a condition may hold its own AND, and because the joiner may be
    // OR.
    return {"(" + q.ours + ")" + joiner + "(" + more.ours + ")", "(" + q.theirs + ")" + joiner + "(" + more.theirs + ")"};
  }

  Question join() {
    // Each pair holds the same join in both dialects, and the count must match the pick(10) below.
    // Padding K matters in the concatenated pair: 'A' with 'BC' and 'AB' with 'C' would otherwise
    // both read 'ABC' and join.
    static const Question kJoins[] = {
        {"B.K = A.K", "B.K = A.K"}, {"A.S = B.S", "A.S = B.S"}, {"B.ID = A.ID", "B.ID = A.ID"},
        {"B.V = A.V", "B.V = A.V"}, {"B.D = A.D", "B.D = A.D"},
        {"B.K + B.S = A.K + A.S", "printf('%-2s', B.K) || B.S = printf('%-2s', A.K) || A.S"},
        {"B.K = A.K AND B.S >= A.S", "B.K = A.K AND B.S >= A.S"},
        {"DTOS(B.D) = DTOS(A.D)", "B.D = A.D"}, {"B.K = A.S", "B.K = A.S"}, {"A.K = B.S", "A.K = B.S"}};
    return kJoins[pick(10)];
  }

  Question filtered() {
    const Question c = conditions("A");
    return {"SELECT A.ID FROM {A} WHERE " + c.ours, "SELECT A.ID FROM A WHERE " + c.theirs};
  }

  Question ordered() {
    const Question c = conditions("A");
    // Both orders use A.ID, which is unique, to settle ties. The order is therefore total, and the
    // two sides can be compared row by row without sorting.
    const std::string order = pick(2) ? " ORDER BY A.S DESC, A.ID" : " ORDER BY A.K, A.S, A.ID DESC";
    return {"SELECT A.S, A.ID FROM {A} WHERE " + c.ours + order,
            "SELECT A.S, A.ID FROM A WHERE " + c.theirs + order, true};
  }

  Question joined() {
    if (pick(4) == 0) {  // an outer join, B optional: tags alone
      static const char* kOuter[] = {"A.K *= B.K", "A.S *= B.S", "A.ID *= B.ID", "A.V *= B.V", "A.D *= B.D"};
      const Question c = condition("A");
      unmatched_ = true;
      return {"SELECT A.ID, B.ID FROM {A}, {B} WHERE " + std::string(kOuter[pick(5)]) + " AND " + c.ours, ""};
    }
    // The condition may be an OR of two, so the query puts it in parentheses; otherwise the OR
    // would let through pairs that fail the join.
    const Question j = join(), c = conditions(pick(2) ? "A" : "B");
    return {"SELECT A.ID, B.ID FROM {A}, {B} WHERE " + j.ours + " AND (" + c.ours + ")",
            "SELECT A.ID, B.ID FROM A, B WHERE " + j.theirs + " AND (" + c.theirs + ")"};
  }

  // x op ANY/ALL over the subquery's non-blank values: through MIN and MAX there.
  Question quantified() {
    const bool dates = pick(3) == 0;
    const std::string column = dates ? "D" : "V";
    const std::string o = op();
    const bool all = pick(2) != 0;
    const Question c = condition("B");
    const std::string sub = "(SELECT B." + column + " FROM {B} WHERE " + c.ours + ")";
    const std::string from = " FROM B WHERE " + c.theirs + ")";
    std::string theirs;
    const bool greater = o[0] == '>', less = o[0] == '<' && o != "<>";
    if (greater || less) {
      // > ALL must beat the largest value and > ANY the smallest, while < ALL must be under the
      // smallest and < ANY under the largest. So for > ANY, greater is true and all is false,
      // which gives MIN. Over no values both are NULL, and the comparison keeps no row.
      const bool largest = greater == all;
      theirs = "A." + column + " " + o + " (SELECT " + (largest ? "MAX" : "MIN") + "(B." + column + ")" + from;
    } else if (o == "=" && !all) {
      theirs = "A." + column + " IN (SELECT B." + column + from;
    } else if (o == "<>" && all) {
      // One NULL in the list would keep NOT IN from ever being true, so NULLs are filtered out.
      // The substr drops the closing parenthesis of from to make room for that filter. = ALL and
      // <> ANY match no branch and leave theirs empty.
      theirs = "A." + column + " IS NOT NULL AND A." + column + " NOT IN (SELECT B." + column + from.substr(0, from.size() - 1) +
               " AND B." + column + " IS NOT NULL)";
    }
    return {"SELECT A.ID FROM {A} WHERE A." + column + " " + o + (all ? " ALL " : " ANY ") + sub,
            theirs.empty() ? "" : "SELECT A.ID FROM A WHERE " + theirs};
  }

  Question singleRow() {
    const std::string column = pick(3) == 0 ? "D" : "V";
    // IDs are unique, so the subquery yields at most one row, as a plain comparison needs.
    const std::string o = op(), id = std::to_string(1 + pick(30));
    return {"SELECT A.ID FROM {A} WHERE A." + column + " " + o + " (SELECT B." + column + " FROM {B} WHERE B.ID = " + id + ")",
            "SELECT A.ID FROM A WHERE A." + column + " " + o + " (SELECT B." + column + " FROM B WHERE B.ID = " + id + ")"};
  }

  Question exists() {
    const Question j = join(), c = condition("B");
    const std::string no = pick(3) == 0 ? "NOT " : "";
    return {"SELECT A.ID FROM {A} WHERE " + no + "EXISTS (SELECT B.ID FROM {B} WHERE " + j.ours + " AND " + c.ours + ")",
            "SELECT A.ID FROM A WHERE " + no + "EXISTS (SELECT B.ID FROM B WHERE " + j.theirs + " AND " + c.theirs + ")"};
  }

  Question inList() {
    const std::string column = kInColumns[pick(3)];
    const Question c = condition("B");
    return {"SELECT A.ID FROM {A} WHERE A." + column + " IN (SELECT B." + column + " FROM {B} WHERE " + c.ours + ")",
            "SELECT A.ID FROM A WHERE A." + column + " IN (SELECT B." + column + " FROM B WHERE " + c.theirs + ")"};
  }

  // Over no rows the driver gives no row where sqlite3 gives one of COUNT 0: the caller allows it.
  Question aggregated() {
    const Question j = join(), c = condition(pick(2) ? "A" : "B");
    return {"SELECT COUNT(*), SUM(B.V), MIN(A.ID), MAX(B.V) FROM {A}, {B} WHERE " + j.ours + " AND " + c.ours,
            "SELECT COUNT(*), SUM(B.V), MIN(A.ID), MAX(B.V) FROM A, B WHERE " + j.theirs + " AND " + c.theirs};
  }

  Question grouped() {
    // The groups come in no promised order, so ordered stays false and the rows are to be sorted
    // before comparing.
    const Question j = join(), c = condition("B");
    return {"SELECT A.K, COUNT(*), SUM(B.V) FROM {A}, {B} WHERE " + j.ours + " AND " + c.ours + " GROUP BY A.K",
            "SELECT A.K, COUNT(*), SUM(B.V) FROM A, B WHERE " + j.theirs + " AND " + c.theirs + " GROUP BY A.K"};
  }

  static constexpr const char* kOps[] = {"<", "<=", ">", ">=", "=", "<>"};
  static constexpr const char* kInColumns[] = {"K", "V", "S"};
  std::mt19937& random_;
  bool unmatched_ = false;  // a part of the question has no words in sqlite3
};

// A connection on T: and a sqlite3 database same.db beside the tables.
class SqliteTest : public dbftest::DbfTest, protected TempFolder {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    // Checked before anything is loaded: a fatal failure in SetUp keeps the test body from running
    // with c_ still null.
    if (std::system("sqlite3 -version > /dev/null 2>&1") != 0) {
      GTEST_FAIL() << "sqlite3 is missing (tools/install-deps.sh installs it)";
    }
    // Drive T: has to be entered before connecting, since the connection is made on it.
    onT_.enter();
    c_ = connect();
    db_ = (folder_ / "t" / "same.db").string();
  }

  // Pairs of tag name and key expression. The name also goes into FROM items such as TA.MDX/KS,
  // and loadTagged makes SD the descending one by its name.
  static constexpr const char* kTags[][2] = {{"ID", "ID"},       {"KS", "K+S"},       {"DK", "DTOS(D)+K"},
                                             {"V", "V"},         {"D", "D"},          {"US", "UPPER(S)"},
                                             {"SD", "S"}};

  // Makes the table name (ID, K, V, S, D and, when memos are given, a memo M holding memos[i] of
  // row i, "" NULL) and, untagged, the same rows in sqlite3; tagged, no sqlite3 table.
  void loadTagged(const std::string& name, const std::vector<TaggedRow>& rows, bool tags,
                  const std::vector<std::string>& memos = {}) {
    // The values appended below follow this field order: ID, K, V, S, D, then M. memos, when
    // given, needs one entry for each row, as it is read with the row's index.
    std::vector<DbfNewField> fields = {newField("ID", 'N', 4), newField("K", 'C', 2), newField("V", 'N', 7, 2),
                                       newField("S", 'C', 4), newField("D", 'D', 8)};
    if (!memos.empty()) fields.push_back(newField("M", 'M', 10));
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos(name + ".DBF").c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c_, name + ".DBF");
    std::ofstream sql(folder_ / "t" / "load.sql");
    sql << "CREATE TABLE " << name << " (ID INTEGER, K TEXT, V REAL, S TEXT, D TEXT" << (memos.empty() ? "" : ", M TEXT")
        << ");\nBEGIN;\n";
    for (size_t i = 0; i < rows.size(); ++i) {
      const TaggedRow& r = rows[i];
      // The driver is given the date with dashes, 19960101 as 1996-01-01, while sqlite3 receives
      // the plain digits that the generated questions compare with.
      const std::string date = r.d.empty() ? "" : r.d.substr(0, 4) + "-" + r.d.substr(4, 2) + "-" + r.d.substr(6, 2);
      std::vector<std::string> values = {std::to_string(r.id), r.k, r.v, r.s, date};
      if (!memos.empty()) values.push_back(memos[i]);
      append(u, values);
      // Texts go between single quotes without escaping, which suits the generated letters; a memo
      // must hold no single quote. Blank V and D are written as NULL, to match blank fields under
      // ANSI compatibility.
      sql << "INSERT INTO " << name << " VALUES (" << r.id << ",'" << r.k << "'," << (r.v.empty() ? "NULL" : r.v)
          << ",'" << r.s << "'," << (r.d.empty() ? "NULL" : "'" + r.d + "'");
      if (!memos.empty()) sql << "," << (memos[i].empty() ? "NULL" : "'" + memos[i] + "'");
      sql << ");\n";
    }
    sql << "COMMIT;\n";
    // Closing flushes the script to disk before the sqlite3 process reads it.
    sql.close();
    dbfEndStatement(dbftest::statementOf(u));
    if (tags) {
      const IdxConnectionInfo info{&c_->tables, (c_->flags & kConnOem) != 0, false, false, false};
      for (const auto& tag : kTags) {
        const uint16_t flags = std::string(tag[0]) == "SD" ? kIdxCreateDescending : 0;
        ASSERT_EQ(raisedId([&] {
                    idxCreate(info, nullptr, dos(name + ".DBF").c_str(), dos(name + ".MDX").c_str(), tag[0], tag[1], flags);
                  }),
                  0);
      }
      // The NDX holds one unnamed key, so no tag name is given. Its file is the table's name with
      // V added, TAV.NDX for TA.
      ASSERT_EQ(raisedId([&] {
                  idxCreate(info, nullptr, dos(name + ".DBF").c_str(), dos(name + "V.NDX").c_str(), nullptr, "V", 0);
                }),
                0);
      return;
    }
    const std::string command = "sqlite3 " + db_ + " < " + (folder_ / "t" / "load.sql").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::vector<Row> sqlite(const std::string& query) {
    // The query stands between double quotes on a shell command line, so it must hold no double
    // quote, dollar sign or backtick. Single-quoted SQL texts pass unchanged.
    const std::string command = "sqlite3 -separator '|' " + db_ + " \"" + query + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<Row> rows;
    char line[4096];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      Row row;
      size_t start = 0;
      // Splits at each bar, and the last value runs to the end of the line. For 7|-5.0 the first
      // bar is at 1, giving 7, then start is 2 and no bar is left, giving -5.0; normal makes them
      // 7.00 and -5.00. A line ending in a bar yields a last NULL.
      for (size_t bar = text.find('|'); ; bar = text.find('|', start)) {
        // Texts here are never empty: an empty value is NULL.
        const std::string value = normal(text.substr(start, bar == std::string::npos ? bar : bar - start));
        row.push_back(value.empty() ? "NULL" : value);
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      rows.push_back(row);
    }
    if (pipe != nullptr) pclose(pipe);
    return rows;
  }

  std::vector<Row> driver(DbfStatement* s) {
    return seltest::allRows(reinterpret_cast<DrvConnHandle>(c_), reinterpret_cast<DrvStmtHandle>(s),
                            s->columnCount);
  }

  // The statement prepared by the driver; 0, reported, when that fails.
  DrvStmtHandle prepare(const std::string& sql) {
    DrvStmtHandle h = 0;
    const int16_t prepared = DBPREPARE(reinterpret_cast<DrvConnHandle>(c_), sql.c_str(), -1, &h);
    // A result of 1 still counts as prepared; larger ones, or a zero handle, are failures. The
    // caller owns the handle and must end it with DBENDSTMT, as ours() does.
    if (prepared <= 1 && h != 0) return h;
    ADD_FAILURE() << sql << ": DBPREPARE gave " << prepared << ": "
                  << seltest::lastError(reinterpret_cast<DrvConnHandle>(c_), 0);
    return 0;
  }

  // The driver's rows, sorted unless ordered; a statement that fails is reported.
  std::vector<Row> ours(const std::string& sql, bool ordered = false) {
    const DrvStmtHandle h = prepare(sql);
    // The failure is already reported but does not stop the test, so the caller goes on with an
    // empty answer.
    if (h == 0) return {};
    std::vector<Row> rows = driver(reinterpret_cast<DbfStatement*>(h));
    DBENDSTMT(h, kEndStmtDrop);
    // Without an ORDER BY the row order may change with the tag used, so sorting makes the
    // comparison one of multisets, duplicates included. The caller must sort sqlite3's rows the
    // same way.
    if (!ordered) std::sort(rows.begin(), rows.end());
    return rows;
  }

  seltest::OnDriveT onT_;
  DbfConnection* c_ = nullptr;
  std::string db_;
};

}  // namespace seltest
