// Records changed through a Query's record window on the real dBASE driver, checked in the file
// with python3-dbfread: update, insert and delete of single records, a value cut to its column, a
// record another connection changed between fetch and edit, and transactions with two Queries on
// one connection.
#include <string>
#include <vector>

#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/ctl_window.h"

namespace ctltest {
namespace ctl_record_test {

std::string recordForm(bool second) {
  std::string text =
      "Begin Form Form1\n"
      "   Begin Connect Connect1\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n      pErrorOption = 2\n   End\n"
      "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"EMP\"\n"
      "      pWhere = \"ORDER BY ID\"\n      pErrorOption = 2\n   End\n" +
      textArray("NAME", "Query1", "NAME", 3) + textArray("CITY", "Query1", "CITY", 3);
  if (second)
    text += "   Begin Query Query2\n      pConnectName = \"Connect1\"\n      pTables = \"EMP\"\n"
            "      pWhere = \"ORDER BY ID DESC\"\n      pErrorOption = 2\n   End\n" +
            textArray("OTHER", "Query2", "NAME", 2);
  return text + "End\n";
}

class CtlRecord : public FormTest {
 protected:
  void open(bool second = false, std::vector<std::vector<std::string>> rows = {}) {
    dbftest::TestTable t{{{"ID", 'N', 5}, {"NAME", 'C', 20}, {"CITY", 'C', 20}}, {}};
    if (rows.empty())
      rows = {{"1", "Adams", "Oslo"}, {"2", "Brown", "Rome"}, {"3", "Clark", "Paris"}, {"4", "Davis", "Lima"}};
    t.rows = rows;
    dbftest::writeDbf(folder_ / "EMP.DBF", t);
    start(false, 1);
    form_ = load(recordForm(second));
    query_ = control(form_, "Query1");
    ASSERT_EQ(FLOGON(control(form_, "Connect1")), 0);
    ASSERT_EQ(FDOQUERY(query_), 0);
  }
  HCTL at(const char* name, int i) { return control(form_, (std::string(name) + "(" + std::to_string(i) + ")").c_str()); }
  void type(const char* name, int i, const char* text) { host_->setProperty(at(name, i), "Text", text); }
  std::string shown(const char* name, int i) { return host_->property(at(name, i), "Text"); }

  // "NAME/CITY" of every record of the file, in file order.
  std::vector<std::string> file() const {
    return dbfreadRows("EMP.DBF", "(r['NAME'] or '') + '/' + (r['CITY'] or '')");
  }
  // Changes a record as another user does, on a connection of its own.
  void otherUser(const char* sql) {
    const int16_t hdbc = ZBCONNECT(kVbcDefaultSource);
    ASSERT_NE(hdbc, 0);
    const int16_t hstmt = ZBEXECSQL(hdbc, sql);
    EXPECT_NE(hstmt, 0) << sql;
    if (hstmt) ZBENDSQL(hstmt);
    ZBDISCONNECT(hdbc);
  }

  vbhost::FormRec* form_ = nullptr;
  HCTL query_ = 0;
};

using Rows = std::vector<std::string>;

TEST_F(CtlRecord, UpdateInsertDeleteReachOnlyTheirRecord) {
  open();
  type("NAME", 1, "Bravo");
  EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateChanged);
  EXPECT_EQ(FUPDATE(query_, 1), 0);
  EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateShown);
  EXPECT_EQ(file(), (Rows{"Adams/Oslo", "Bravo/Rome", "Clark/Paris", "Davis/Lima"}));
  // An unchanged row is not written.
  EXPECT_EQ(FUPDATE(query_, 0), 0);

  ASSERT_EQ(FNEW(query_, 2, 0), 0);
  EXPECT_EQ(vbcGetRowState(query_, 2), kRowStateNew);
  type("NAME", 2, "Zed");
  type("CITY", 2, "Nice");
  const int32_t count = vbcQueryData(query_).recCount();
  EXPECT_EQ(FINSERT(query_, 2), 0);
  EXPECT_EQ(vbcQueryData(query_).recCount(), count);
  EXPECT_EQ(vbcGetRowState(query_, 2), kRowStateShown);
  Rows rows = file();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4], "Zed/Nice");

  // The new row opened after row 2 pushed the rows above it up: row 0 shows the second record.
  EXPECT_EQ(shown("NAME", 0), "Bravo");
  EXPECT_EQ(FDELETE(query_, 0), 0);
  EXPECT_EQ(file(), (Rows{"Adams/Oslo", "Clark/Paris", "Davis/Lima", "Zed/Nice"}));
  EXPECT_EQ(shown("NAME", 0), "Clark");
}

// A value longer than its column is cut to it: the control shows what the update writes.
TEST_F(CtlRecord, TooLongValueIsWrittenCut) {
  open();
  type("NAME", 0, "A name far longer than twenty");
  EXPECT_EQ(FUPDATE(query_, 0), 0);
  EXPECT_EQ(host_->property(query_, "pError"), std::to_string(kMsgFieldTruncated));
  EXPECT_EQ(shown("NAME", 0), "A name far longer th");
  EXPECT_EQ(file()[0], "A name far longer th/Oslo");
}

TEST_F(CtlRecord, RecordChangedByAnotherUser) {
  open();
  otherUser("UPDATE EMP SET CITY = 'Milan' WHERE ID = 2");
  EXPECT_EQ(shown("CITY", 1), "Rome");
  type("NAME", 1, "Bravo");
  EXPECT_EQ(reported(31105), 1u);
  EXPECT_EQ(shown("CITY", 1), "Milan");
  type("NAME", 1, "Bravo");
  EXPECT_EQ(reported(31105), 1u);
  EXPECT_EQ(FUPDATE(query_, 1), 0);
  EXPECT_EQ(file()[1], "Bravo/Milan");

  // A delete of a record changed since it was shown is refused: the row shows the change instead.
  otherUser("UPDATE EMP SET CITY = 'Turin' WHERE ID = 3");
  EXPECT_EQ(FDELETE(query_, 2), 31105);
  EXPECT_EQ(shown("CITY", 2), "Turin");
  EXPECT_EQ(file(), (Rows{"Adams/Oslo", "Bravo/Milan", "Clark/Turin", "Davis/Lima"}));
}

// Two records alike in every column shown: the dBASE driver changes a record by its position, so
// each change reaches exactly the record of its row.
TEST_F(CtlRecord, TwinRecordsChangeOneAtATime) {
  open(false, {{"1", "Twin", "Oslo"}, {"1", "Twin", "Oslo"}, {"3", "Clark", "Paris"}});
  type("CITY", 0, "Bergen");
  EXPECT_EQ(FUPDATE(query_, 0), 0);
  EXPECT_EQ(file(), (Rows{"Twin/Bergen", "Twin/Oslo", "Clark/Paris"}));
  EXPECT_EQ(FDELETE(query_, 1), 0);
  EXPECT_EQ(file(), (Rows{"Twin/Bergen", "Clark/Paris"}));
}

TEST_F(CtlRecord, RollbackWithTwoQueriesOnOneConnection) {
  open(true);
  HCTL second = control(form_, "Query2");
  ASSERT_EQ(FDOQUERY(second), 0);
  EXPECT_EQ(FTRANCOMMIT(query_), 31115);
  ASSERT_EQ(FTRANBEGIN(query_), 0);
  EXPECT_EQ(FTRANBEGIN(query_), 31114);
  type("NAME", 0, "Alpha");
  ASSERT_EQ(FUPDATE(query_, 0), 0);
  EXPECT_EQ(host_->property(query_, "pTranPending"), "2");
  EXPECT_EQ(FTRANROLLBACK(query_), 0);
  EXPECT_EQ(file(), (Rows{"Adams/Oslo", "Brown/Rome", "Clark/Paris", "Davis/Lima"}));
  EXPECT_EQ(shown("NAME", 0), "Adams");
  EXPECT_EQ(vbcQueryData(query_).recNumber(), 1);
  // The second window was emptied and is not refilled.
  EXPECT_EQ(host_->property(control(form_, "OTHER(0)"), "Text"), "");
  EXPECT_EQ(vbcQueryData(second).rows()[0].recordNumber, -1);
  EXPECT_EQ(FTRANROLLBACK(query_), 31115);
}

// A lock's implicit transaction that fEndQuery cannot roll back (another Query's eRecLeave
// cancels) stays known to the connection with its owner: a later rollback ends it, and the
// connection begins transactions again.
TEST_F(CtlRecord, EndQueryKeepsALockTransactionItCouldNotEnd) {
  open(true);
  const HCTL second = control(form_, "Query2");
  ASSERT_EQ(FDOQUERY(second), 0);
  // What a lock on a database source leaves: an implicit transaction that the first Query opened.
  VbcConnRecord* conn = vbcOpenConnectionOf(query_);
  ASSERT_NE(conn, nullptr);
  ASSERT_EQ(ZBBEGINTRAN(conn->hdbc), 0);
  conn->flags |= kConnLockTran;
  conn->lockControl = query_;
  bool cancel = true;
  host_->onEvent(second, "eRecLeave", [&cancel](HCTL, void* params) {
    if (cancel) *static_cast<int16_t**>(params)[0] = -1;
  });
  EXPECT_EQ(FENDQUERY(query_), 0);
  EXPECT_EQ(conn->flags & kConnTranBits, int{kConnLockTran}) << "the transaction is still open";
  EXPECT_EQ(conn->lockControl, query_);
  cancel = false;
  EXPECT_EQ(FTRANROLLBACK(second), 0);
  EXPECT_EQ(conn->flags & kConnTranBits, 0);
  EXPECT_EQ(conn->lockControl, HCTL{0});
  EXPECT_EQ(FTRANBEGIN(second), 0) << "the connection begins transactions again";
  EXPECT_EQ(FTRANROLLBACK(second), 0);
}

// An insert inside the program's transaction is pending with it and undone by its rollback.
TEST_F(CtlRecord, InsertInsideTransactionFollowsIt) {
  open();
  const Rows before = file();
  ASSERT_EQ(FTRANBEGIN(query_), 0);
  ASSERT_EQ(FNEW(query_, 2, 0), 0);
  type("NAME", 2, "Zed");
  type("CITY", 2, "Nice");
  ASSERT_EQ(FINSERT(query_, 2), 0);
  EXPECT_EQ(host_->property(query_, "pTranPending"), "2");
  ASSERT_EQ(FTRANROLLBACK(query_), 0);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(FTRANCOMMIT(query_), 31115);
}

// fNew on an inactive Query opens a window of new rows without fetching anything.
TEST_F(CtlRecord, NewRecordWithoutQuery) {
  open();
  ASSERT_EQ(FENDQUERY(query_), 0);
  ASSERT_EQ(FNEW(query_, 0, 0), 0);
  EXPECT_EQ(host_->property(query_, "pMode"), "1");
  EXPECT_EQ(vbcGetRowState(query_, 0), kRowStateNew);
  EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateEmpty);
  EXPECT_EQ(shown("NAME", 0), "");
  type("NAME", 0, "Evans");
  type("CITY", 0, "Kyiv");
  EXPECT_EQ(FINSERT(query_, 0), 0);
  EXPECT_EQ(file().back(), "Evans/Kyiv");
  EXPECT_EQ(FINSERT(query_, 0), 31103);  // the row holds its record now
}

TEST_F(CtlRecord, ExecSqlAndEndQuery) {
  open();
  EXPECT_EQ(FEXECSQL(query_, "DELETE FROM EMP WHERE ID = 4"), 31177);
  EXPECT_EQ(FENDQUERY(query_), 0);
  EXPECT_EQ(vbcQueryData(query_).recCount(), -1);
  EXPECT_EQ(FENDQUERY(query_), 0);
  EXPECT_EQ(reported(31154), 1u);
  EXPECT_EQ(FEXECSQL(query_, "DELETE FROM EMP WHERE ID = 4"), 0);
  EXPECT_EQ(file().size(), 3u);
  EXPECT_EQ(FNEXT(query_), 31155);
  EXPECT_EQ(FUPDATE(query_, 0), 31158);
}

}  // namespace ctl_record_test
}  // namespace ctltest
