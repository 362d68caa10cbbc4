// The controls on a database source, the connection manager's scriptable test driver standing in
// for one: a record another user changed since it was shown is read again by its key before the
// row is edited, and a change that reaches two records is undone when the lock's own transaction
// holds it and left to the program inside its transaction. These paths reach the manager's cursor
// behind a statement handle, which only a program holding the C API itself has.
#include <sstream>
#include <string>
#include <vector>

#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/ctl_window.h"
#include "zblink/controls/tests/ctl_form_fixture.h"

namespace ctltest {
namespace ctl_database_source_test {

class DatabaseSource : public FormTest {
 protected:
  // A two-row window on K (the key) and V of T: rows a|one and b|two.
  // caps: the source's fetch orientations, 0x3F scrolling, 0x01 forward-only (rows kept in a log).
  void open(const char* caps = "0x3F") {
    ini("ZBTST", "Cap9.0", caps);
    ini("ZBTST", "Info1", "Ingres");
    ini("ZBTST", "Result", "K:1:1:5,V:1:1:8");
    ini("ZBTST", "Rows", "a|one;b|two");
    start(false, 1);
    form_ = load("Begin Form Form1\n"
                 "   Begin Connect Connect1\n      pSource = \"Test\"\n      pAutoLogon = False\n"
                 "      pErrorOption = 2\n   End\n"
                 "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"T\"\n"
                 "      pErrorOption = 2\n   End\n" +
                 textArray("K", "Query1", "K", 2, "      pKey = True\n", 120, 1200) + textArray("V", "Query1", "V", 2, "", 1440, 2400) +
                 "End\n");
    query_ = control(form_, "Query1");
    ASSERT_EQ(FLOGON(control(form_, "Connect1")), 0);
    ASSERT_EQ(FDOQUERY(query_), 0);
    ASSERT_EQ(shown("V", 1), "two");
  }
  HCTL at(const char* name, int i) { return control(form_, (std::string(name) + "(" + std::to_string(i) + ")").c_str()); }
  void type(const char* name, int i, const char* text) { host_->setProperty(at(name, i), "Text", text); }
  std::string shown(const char* name, int i) { return host_->property(at(name, i), "Text"); }
  // The driver's calls since `from` (a size of its journal) that begin with `call`.
  std::vector<std::string> calls(size_t from, const std::string& call) const {
    std::vector<std::string> lines;
    std::istringstream in(journal().substr(from));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(call, 0) == 0) lines.push_back(line);
    return lines;
  }
  uint8_t tranFlags() {
    const VbcConnRecord* conn = vbcOpenConnectionOf(query_);
    return conn ? static_cast<uint8_t>(conn->flags & kConnTranBits) : uint8_t{0xFF};
  }

  vbhost::FormRec* form_ = nullptr;
  HCTL query_ = 0;
};

// Another user changed row 1's record: the lock finds it changed, the change is reported once, the
// record is read again by its key and the row shows it; the next edit locks it and the update
// finds it by its key, on a scrolling source as on one whose rows the cursor logs.
TEST_F(DatabaseSource, RecordChangedSinceShownIsReadAgain) {
  for (const char* caps : {"0x3F", "0x01"}) {
    SCOPED_TRACE(caps);
    open(caps);
    ini("ZBTST", "Rows", "b|TWO");  // what the database now holds; the driver serves it to the re-read
    ini("ZBTST", "LockRows", "b|TWO");
    const size_t from = journal().size();
    type("V", 1, "zwei");
    EXPECT_EQ(reported(kMsgRecordChangedShown), 1u);
    const std::vector<std::string> reread = calls(from, "DBPREPARE SELECT");
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_NE(reread[0].find("K = ?"), std::string::npos) << reread[0];
    EXPECT_EQ(shown("V", 1), "TWO");
    EXPECT_EQ(tranFlags(), kConnLockTran) << "the lock holds its transaction";

    type("V", 1, "zwei");
    EXPECT_EQ(reported(kMsgRecordChangedShown), 1u);
    EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateChanged);
    ini("ZBTST", "ChangeCount", "1");
    const size_t update = journal().size();
    EXPECT_EQ(FUPDATE(query_, 1), 0);
    // The row is fetched again: the cursor's log holds the change; a scrolling source is asked
    // again, and the test driver serves its rows as they were when the statement ran.
    if (caps[3] == '1') {
      EXPECT_EQ(shown("V", 1), "zwei");
    }
    EXPECT_EQ(calls(update, "DBSETPARAM"),
              (std::vector<std::string>{"DBSETPARAM 1 t=1 n=1 'zwei    '", "DBSETPARAM 2 t=1 n=1 'b'"}));
    EXPECT_EQ(vbcGetRowState(query_, 1), kRowStateShown);
    EXPECT_EQ(tranFlags(), 0);
    EXPECT_EQ(calls(update, "DBTRANSACT"), std::vector<std::string>{"DBTRANSACT op=1"});
    if (caps[3] == '1') {
      ASSERT_TRUE(host_->savePng(form_, ScreenshotPath("ctl_database_source_updated").c_str()));
    }
    ASSERT_EQ(FLOGOFF(control(form_, "Connect1")), 0);
    host_->unloadForm(form_);
    stop();
    for (const char* key : {"Rows", "LockRows", "ChangeCount"}) ini("ZBTST", key, nullptr);
  }
}

// An update or a delete that reaches two records, which the manager refuses: with the lock's own
// transaction it is rolled back and reported, so that no later commit writes it; inside the
// program's transaction the transaction is marked written, the message returned, and the rollback
// or commit is the program's.
TEST_F(DatabaseSource, ChangeOfTwoRecords) {
  struct Case {
    const char* label;
    bool del;
    bool program;
  };
  for (const Case& k : {Case{"update", false, false}, Case{"update in a transaction", false, true},
                        Case{"delete", true, false}, Case{"delete in a transaction", true, true}}) {
    SCOPED_TRACE(k.label);
    open();
    ini("ZBTST", "LockRows", "a|one");
    ini("ZBTST", "ChangeCount", "2");
    if (k.program) {
      ASSERT_EQ(FTRANBEGIN(query_), 0);
    }
    const size_t from = journal().size();
    uint16_t id = 0;
    if (k.del) {
      id = FDELETE(query_, 0);
    } else {
      type("V", 0, "uno");
      EXPECT_EQ(tranFlags(), k.program ? kConnTranBegun : kConnLockTran);
      id = FUPDATE(query_, 0);
    }
    // The manager refuses a change that reached two records, with its text.
    EXPECT_EQ(id, kMsgDbError);
    EXPECT_NE(host_->property(query_, "pErrorText").find("key is not unique"), std::string::npos)
        << host_->property(query_, "pErrorText");
    // The row still holds its record.
    EXPECT_EQ(vbcQueryData(query_).rows()[0].recordNumber, 1);
    if (k.program) {
      EXPECT_EQ(tranFlags(), kConnTranBegun | kConnTranWritten);
      EXPECT_EQ(calls(from, "DBTRANSACT"), std::vector<std::string>{});
      EXPECT_EQ(host_->property(query_, "pTranPending"), "2");
      const size_t end = journal().size();
      EXPECT_EQ(FTRANROLLBACK(query_), 0);
      EXPECT_EQ(calls(end, "DBTRANSACT"), std::vector<std::string>{"DBTRANSACT op=2"});
    } else {
      EXPECT_EQ(tranFlags(), 0);
      EXPECT_EQ(calls(from, "DBTRANSACT"), std::vector<std::string>{"DBTRANSACT op=2"});
    }
    EXPECT_EQ(tranFlags(), 0);
    ASSERT_EQ(FLOGOFF(control(form_, "Connect1")), 0);
    host_->unloadForm(form_);
    stop();
    ini("ZBTST", "ChangeCount", nullptr);
  }
}

}  // namespace ctl_database_source_test
}  // namespace ctltest
