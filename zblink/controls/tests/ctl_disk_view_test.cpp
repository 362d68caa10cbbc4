// What a record window shows after an action function is what the dBASE file holds, read back with
// python3-dbfread, and every row has the state its action gives it: the README's own form and
// configuration editing a record, the end of a query, a move past the end, a record inserted while
// the count is not yet known, a text too long for its column, and memos that reach a second block
// of the memo file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_window.h"

namespace ctltest {
namespace ctl_disk_view_test {

using Rows = std::vector<std::string>;

class DiskView : public FormTest {
 protected:
  // A window of `rows` rows on NAME and NOTE of table T (ID, NAME of 10 characters, a memo NOTE),
  // holding `records` records named n1, n2, ... in ID order.
  void open(int rows, int records, const char* where = "ORDER BY ID") {
    dbftest::TestTable t{{{"ID", 'N', 5}, {"NAME", 'C', 10}, {"NOTE", 'M', 10}}, {}};
    for (int i = 1; i <= records; ++i) t.rows.push_back({std::to_string(i), "n" + std::to_string(i), ""});
    dbftest::writeDbf(folder_ / "T.DBF", t);
    start(false, 1);
    form_ = load(std::string("Begin Form Form1\n"
                             "   Begin Connect Connect1\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n"
                             "      pErrorOption = 2\n   End\n"
                             "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"T\"\n"
                             "      pWhere = \"") +
                 where + "\"\n      pErrorOption = 2\n   End\n" + textArray("NAME", "Query1", "NAME", rows, "", 120, 1800) +
                 textArray("NOTE", "Query1", "NOTE", rows, "", 2040, 3600) + "End\n");
    query_ = control(form_, "Query1");
    ASSERT_EQ(FLOGON(control(form_, "Connect1")), 0);
    ASSERT_EQ(FDOQUERY(query_), 0);
  }
  HCTL at(const char* name, int i) { return control(form_, (std::string(name) + "(" + std::to_string(i) + ")").c_str()); }
  void type(const char* name, int i, const std::string& text) { host_->setProperty(at(name, i), "Text", text); }
  std::string shown(const char* name, int i) { return host_->property(at(name, i), "Text"); }
  // "NAME/NOTE" of each record of the file, in file order.
  Rows file() const { return dbfreadRows("T.DBF", "(r['NAME'] or '') + '/' + (r['NOTE'] or '')"); }
  // Each row as "NAME/NOTE", and what the file holds for the row's record ("" for an empty row).
  Rows window() {
    Rows rows;
    for (int i = 0; i < vbcQueryData(query_).rowCount(); ++i) rows.push_back(shown("NAME", i) + "/" + shown("NOTE", i));
    return rows;
  }
  Rows fileView() {
    const Rows held = file();
    Rows rows;
    for (int i = 0; i < vbcQueryData(query_).rowCount(); ++i) {
      const int32_t record = vbcQueryData(query_).rows()[i].recordNumber;
      rows.push_back(record > 0 && record <= static_cast<int32_t>(held.size()) ? held[record - 1] : "");
    }
    return rows;
  }

  vbhost::FormRec* form_ = nullptr;
  HCTL query_ = 0;
};

// The README's form and ZBX.INI (the data source and nothing else): typing into a shown row locks
// its record and fUpdate writes it.
TEST_F(DiskView, TheReadmeFormEditsARecordWithTheReadmeConfiguration) {
  std::ofstream(folder_ / "win" / "ZBX.INI", std::ios::binary | std::ios::trunc) << "[ZBMCONNECT]\r\ndBASEFile=ZBDBF\r\n";
  const std::filesystem::path examples = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "examples" / "data";
  std::filesystem::copy_file(examples / "ORDERS.DBF", folder_ / "ORDERS.DBF");
  start(false, 1);
  std::string error;
  form_ = host_->loadFormFile((examples / "ORDERS.FRM").c_str(), &error);
  ASSERT_NE(form_, nullptr) << error;
  query_ = control(form_, "Query1");
  ASSERT_EQ(FLOGON(control(form_, "Connect1")), 0);
  ASSERT_EQ(FDOQUERY(query_), 0);
  ASSERT_EQ(FNEXT(query_), 0);
  ASSERT_EQ(shown("ITEM", 1), "Gizmo");
  type("ITEM", 1, "Gizmo XL");
  EXPECT_EQ(host_->basicErrors().size(), 0u) << host_->basicErrors()[0].text;
  EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateChanged);
  ASSERT_EQ(FUPDATE(query_, 1), 0);
  EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateShown);
  EXPECT_EQ(shown("ITEM", 1), "Gizmo XL");
  const Rows items = dbfreadRows("ORDERS.DBF", "r['ITEM']");
  EXPECT_EQ(std::count(items.begin(), items.end(), "Gizmo XL"), 1);
}

// fEndQuery leaves every row: no record and state 0, and typing into a row left is no edit.
TEST_F(DiskView, EndQueryLeavesEveryRow) {
  open(3, 5);
  const Rows before = file();
  ASSERT_EQ(FENDQUERY(query_), 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vbcQueryData(query_).rows()[i].recordNumber, -1);
    EXPECT_EQ(vbcGetRowState(query_, static_cast<int16_t>(i)), kRowStateEmpty);
    EXPECT_EQ(host_->property(at("NAME", i), "pRecState"), "0");
  }
  host_->clearRecords();
  type("NAME", 1, "typed");
  EXPECT_EQ(host_->basicErrors().size(), 0u);
  EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateEmpty);
  EXPECT_EQ(host_->property(at("NAME", 1), "pChanged"), "0");
  EXPECT_EQ(file(), before);
  // A new query fills the window afresh.
  ASSERT_EQ(FDOQUERY(query_), 0);
  EXPECT_EQ(window(), fileView());
}

// A move past the end of a table whose rows hold NULL memos: the last record in row 0, the other
// rows empty, and "Record not found." (the NULL read last is no failure of the move).
TEST_F(DiskView, MovePastTheEndShowsTheLastRecord) {
  open(3, 5);
  EXPECT_EQ(FRANDOM(query_, 100), kMsgRecordNotFound);
  EXPECT_EQ(host_->property(query_, "pError"), std::to_string(kMsgRecordNotFound));
  EXPECT_EQ(window(), (Rows{"n5/", "/", "/"}));
  EXPECT_EQ(vbcQueryData(query_).recNumber(), 5);
  EXPECT_EQ(vbcQueryData(query_).recCount(), 5);
  EXPECT_EQ(FNEXT(query_), kMsgRecordNotFound);
  EXPECT_EQ(window(), (Rows{"n5/", "/", "/"}));
  ASSERT_EQ(FRANDOM(query_, 2), 0);
  EXPECT_EQ(window(), fileView());
}

// A record inserted in the last row of a window over records 1 to 3 of 5 is fetched by its number
// into that row, whether the count is known or not; the row is then the new record's to edit.
TEST_F(DiskView, InsertedRecordIsShownInItsRow) {
  for (const char* where : {"ORDER BY ID", ""})
  for (const bool countKnown : {false, true}) {
    SCOPED_TRACE(countKnown ? "count known" : "count not yet known");
    SCOPED_TRACE(where);
    open(3, 5, where);
    if (countKnown) {
      // A move that meets the end settles the count.
      for (int i = 0; i < 3; ++i) ASSERT_EQ(FNEXT(query_), 0);
      ASSERT_EQ(FRANDOM(query_, 1), 0);
    }
    EXPECT_EQ(vbcQueryData(query_).countKnown(), countKnown);
    ASSERT_EQ(FNEW(query_, 2, 0), 0);
    type("NAME", 2, "added");
    ASSERT_EQ(FINSERT(query_, 2), 0);
    EXPECT_EQ(file(), (Rows{"n1/", "n2/", "n3/", "n4/", "n5/", "added/"}));
    EXPECT_EQ(window(), (Rows{"n2/", "n3/", "added/"}));
    EXPECT_EQ(vbcGetRowState(query_, 2), kRowStateShown);
    host_->clearRecords();
    type("NAME", 2, "edited");
    EXPECT_EQ(reported(kMsgRecordChangedShown), 0u);
    ASSERT_EQ(FUPDATE(query_, 2), 0);
    EXPECT_EQ(file(), (Rows{"n1/", "n2/", "n3/", "n4/", "n5/", "edited/"}));
    EXPECT_EQ(window(), (Rows{"n2/", "n3/", "edited/"}));
    if (!countKnown) {
      ASSERT_TRUE(host_->savePng(form_, ScreenshotPath("ctl_insert_unknown_count").c_str()));
    }
    ASSERT_EQ(FLOGOFF(control(form_, "Connect1")), 0);
    host_->unloadForm(form_);
    stop();
  }
}

// A text too long for its column is cut to it, shown cut and reported, and the insert or update
// goes on: the file holds what the control shows. The message names the control apart from its
// text.
TEST_F(DiskView, TooLongTextIsCutAndWritten) {
  open(3, 3);
  type("NAME", 0, "abcdefghijKLM");
  ASSERT_EQ(FUPDATE(query_, 0), 0);
  EXPECT_EQ(host_->property(query_, "pError"), std::to_string(kMsgFieldTruncated));
  EXPECT_NE(host_->property(query_, "pErrorText").find("too long for the database field. Control: NAME"),
            std::string::npos)
      << host_->property(query_, "pErrorText");
  EXPECT_EQ(shown("NAME", 0), "abcdefghij");
  EXPECT_EQ(vbcGetRowState(query_, 0), kRowStateShown);
  EXPECT_EQ(file(), (Rows{"abcdefghij/", "n2/", "n3/"}));
  EXPECT_EQ(window(), fileView());

  ASSERT_EQ(FNEW(query_, 2, 0), 0);
  type("NAME", 2, "0123456789XY");
  ASSERT_EQ(FINSERT(query_, 2), 0);
  EXPECT_EQ(host_->property(query_, "pError"), std::to_string(kMsgFieldTruncated));
  EXPECT_EQ(file().back(), "0123456789/");
  EXPECT_EQ(shown("NAME", 2), "0123456789");
  EXPECT_EQ(window(), fileView());
  // Exactly the column's width is no cut.
  type("NAME", 1, "0123456789");
  ASSERT_EQ(FUPDATE(query_, 1), 0);
  EXPECT_EQ(host_->property(query_, "pError"), "0");
  EXPECT_EQ(window(), fileView());
}

// A memo updated to any length is shown as the file holds it, also once it reaches a second
// 512-byte block of the memo file, and the row can be edited again without a change reported.
TEST_F(DiskView, UpdatedMemoIsShownAsTheFileHoldsIt) {
  open(2, 2);
  for (const size_t length : {100u, 509u, 510u, 511u, 600u, 1500u, 100u}) {
    SCOPED_TRACE(length);
    std::string memo;
    for (size_t i = 0; i < length; ++i) memo += static_cast<char>('a' + (i * 7 + length) % 26);
    host_->clearRecords();
    type("NOTE", 1, memo);
    ASSERT_EQ(FUPDATE(query_, 1), 0);
    EXPECT_EQ(file()[1], "n2/" + memo);
    EXPECT_EQ(shown("NOTE", 1), memo);
    EXPECT_EQ(window(), fileView());
    // The row is the record's as the file holds it: the next edit finds nothing changed.
    type("NAME", 1, "n2");
    EXPECT_EQ(reported(kMsgRecordChangedShown), 0u);
    ASSERT_EQ(FUPDATE(query_, 1), 0);
  }
}

}  // namespace ctl_disk_view_test
}  // namespace ctltest
