// The record window on the real dBASE driver: a five-row DB_Text array over tables of 3 and 20
// records, moved by fNext, fPrevious and fRandom, rows opened by fNew and removed by fDelete,
// with the record number and text of every row and the eFetch/eRecLeave sequence after each.
#include <algorithm>
#include <string>
#include <vector>

#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_window.h"

namespace ctltest {
namespace ctl_window_test {

// Builds the form text with `rows` controls named T, indexes 0 to rows - 1, each bound to NAME of
// Query1; the size of this array gives the window its row count. `where` goes unescaped between
// double quotes, so it must not contain one.
std::string windowForm(const std::string& where, int rows) {
  std::string text =
      "Begin Form Form1\n"
      "   Begin Connect Connect1\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n      pErrorOption = 2\n   End\n"
      "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n"
      "      pWhere = \"" + where + "\"\n      pErrorOption = 2\n   End\n";
  for (int i = 0; i < rows; ++i)
    text += "   Begin DB_Text T\n      Index = " + std::to_string(i) +
            "\n      pQueryName = \"Query1\"\n      pQueryExpr = \"NAME\"\n   End\n";
  return text + "End\n";
}

// Fixture for the window tests: open() loads the form and hooks two Query events into a log,
// window() puts the row state into one string, and takeEvents() hands over the log. Tests compare
// both strings after each call, so one line shows which records moved and which rows fired.
class CtlWindow : public FormTest {
 protected:
  // The table is made and the connection logged on before a test runs the query, since pAutoLogon
  // is False. A failed logon assertion leaves this function but not the calling test, and the
  // event handlers are then not installed.
  void open(int records, int rows = 5, const std::string& where = "ORDER BY ID") {
    numbers(records);
    start(false, 1);
    form_ = load(windowForm(where, rows));
    connect_ = control(form_, "Connect1");
    query_ = control(form_, "Query1");
    ASSERT_EQ(FLOGON(connect_), 0);
    // The parameter array holds pointers: for eFetch, entry 0 points to the row index, logged as
    // "F4 " for row 4.
    host_->onEvent(query_, "eFetch", [this](HCTL, void* params) {
      events_ += "F" + std::to_string(*static_cast<int16_t**>(params)[0]) + " ";
    });
    // Here entry 1 points to the row index and entry 0 to the answer. Writing -1 there aborts the
    // move; leaving it untouched lets the move go on.
    host_->onEvent(query_, "eRecLeave", [this](HCTL, void* params) {
      auto** p = static_cast<int16_t**>(params);
      events_ += "L" + std::to_string(*p[1]) + " ";
      if (abortLeave_) *p[0] = -1;
    });
  }

  // Record numbers of the rows, then the texts the controls show ("-" for an empty row).
  std::string window() {
    VbcQueryData q = vbcQueryData(query_);
    std::string s;
    for (int r = 0; r < q.rowCount(); ++r) {
      const int32_t record = q.rows()[r].recordNumber;
      // The record number comes from the Query's row table and the text from the control, so a row
      // whose two sides disagree shows up, as "1=2". substr(4) drops the four characters before
      // the number in NAME, and a text that is not empty must have at least that many.
      const std::string text = host_->property(control(form_, ("T(" + std::to_string(r) + ")").c_str()), "Text");
      s += (record == -1 ? "-" : std::to_string(record)) + "=" + (text.empty() ? "-" : text.substr(4)) + " ";
    }
    return s + "| " + std::to_string(q.recNumber()) + "/" + std::to_string(q.recCount());
  }
  // Empties the log as it returns it, so each step sees just its own events. Tests also call it to
  // drop the events of the opening fetch.
  std::string takeEvents() {
    std::string e = events_;
    events_.clear();
    return e;
  }

  // Null once a handler has unloaded the form; handlers test it so that a second call does not
  // unload again.
  vbhost::FormRec* form_ = nullptr;
  HCTL connect_ = 0, query_ = 0;
  std::string events_;
  bool abortLeave_ = false;
};

TEST_F(CtlWindow, FiveRowsOverThreeRecords) {
  open(3);
  ASSERT_EQ(FDOQUERY(query_), 0);
  // The pWhere text follows the table name as it stands, with no WHERE added, which is why an
  // ORDER BY can be passed there.
  EXPECT_EQ(host_->property(query_, "pSelect"), "SELECT NAME  FROM NUMS ORDER BY ID");
  EXPECT_EQ(window(), "1=1 2=2 3=3 -=- -=- | 1/3");
  EXPECT_EQ(takeEvents(), "F0 F1 F2 ");
  // Each step starts from the window the last one left. Moving on from 1,2,3 drops record 1 (L0)
  // and fetches nothing, as no record follows 3. At the last record the call fails and the window
  // stays.
  const struct {
    uint16_t result;
    const char* window;
    const char* events;
  } steps[] = {
      {0, "2=2 3=3 -=- -=- -=- | 2/3", "L0 "},
      {0, "3=3 -=- -=- -=- -=- | 3/3", "L0 "},
      {kMsgRecordNotFound, "3=3 -=- -=- -=- -=- | 3/3", ""},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(FNEXT(query_), s.result);
    EXPECT_EQ(window(), s.window);
    EXPECT_EQ(takeEvents(), s.events);
  }
}

TEST_F(CtlWindow, MovesOverTwentyRecords) {
  open(20);
  ASSERT_EQ(FDOQUERY(query_), 0);
  EXPECT_EQ(window(), "1=1 2=2 3=3 4=4 5=5 | 1/5");
  takeEvents();
  // Records in both windows are shifted, not fetched again: going from 2-6 to 5-9 keeps 5 and 6,
  // leaves rows 0 to 2 and fetches rows 2 to 4. Backward moves work from the bottom row up, hence
  // L4 before L0. The count is the highest record reached so far, 5, 6, then 9, until a move past
  // the end finds all 20; that move reports not found, yet shows record 20 in row 0.
  const struct {
    const char* action;
    int32_t argument;
    uint16_t result;
    const char* window;
    const char* events;
  } steps[] = {
      {"next", 0, 0, "2=2 3=3 4=4 5=5 6=6 | 2/6", "L0 F4 "},
      {"random", 5, 0, "5=5 6=6 7=7 8=8 9=9 | 5/9", "L0 L1 L2 F2 F3 F4 "},
      {"previous", 0, 0, "4=4 5=5 6=6 7=7 8=8 | 4/9", "L4 F0 "},
      {"random", 0, kMsgBadRecordNumber, "4=4 5=5 6=6 7=7 8=8 | 4/9", ""},
      {"random", 100, kMsgRecordNotFound, "20=20 -=- -=- -=- -=- | 20/20", "L0 L1 L2 L3 L4 F0 "},
      {"previous", 0, 0, "19=19 20=20 -=- -=- -=- | 19/20", "F0 "},
      {"random", 10, 0, "10=10 11=11 12=12 13=13 14=14 | 10/20", "L1 L0 F4 F3 F2 F1 F0 "},
      {"random", 1, 0, "1=1 2=2 3=3 4=4 5=5 | 1/20", "L4 L3 L2 L1 L0 F4 F3 F2 F1 F0 "},
      {"previous", 0, kMsgRecordNotFound, "1=1 2=2 3=3 4=4 5=5 | 1/20", ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " " + std::to_string(s.argument));
    const std::string a = s.action;
    const uint16_t r = a == "next" ? FNEXT(query_) : a == "previous" ? FPREVIOUS(query_) : FRANDOM(query_, s.argument);
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(window(), s.window);
    EXPECT_EQ(takeEvents(), s.events);
  }
}

TEST_F(CtlWindow, AbortInRecLeaveStopsTheMoveBeforeAnyChange) {
  open(20);
  ASSERT_EQ(FDOQUERY(query_), 0);
  // The first row asked refuses, so both a shift by one row and a jump to a window with no common
  // record must leave rows and counters as they were.
  abortLeave_ = true;
  EXPECT_EQ(FNEXT(query_), kMsgAborted);
  EXPECT_EQ(window(), "1=1 2=2 3=3 4=4 5=5 | 1/5");
  EXPECT_EQ(FRANDOM(query_, 9), kMsgAborted);
  EXPECT_EQ(window(), "1=1 2=2 3=3 4=4 5=5 | 1/5");
}

// A row index past the window's rows is refused even where the counted records would allow it.
TEST_F(CtlWindow, RowIndexBeyondTheWindowIsRefused) {
  open(20);
  ASSERT_EQ(FDOQUERY(query_), 0);
  // Running past the end brings the count to 20. With the opening count of 5, the count alone
  // would rule out these rows and the window limit would not be tested.
  ASSERT_EQ(FRANDOM(query_, 100), kMsgRecordNotFound);
  ASSERT_EQ(FRANDOM(query_, 1), 0);  // pRecCount 20, pRecNumber 1: 19 rows "valid" by the count
  // Rows 0 to 4 exist, so 5 is the first one outside. Row 19 would be record 1 + 19 = 20, still
  // within the count.
  for (int16_t row : {5, 10, 19, -1}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(FNEW(query_, row, 0), kMsgBadRowIndex);
    EXPECT_EQ(FUPDATE(query_, row), kMsgBadRowIndex);
    EXPECT_EQ(FDELETE(query_, row), kMsgBadRowIndex);
    EXPECT_EQ(FLOCK(query_, row), kMsgBadRowIndex);
    EXPECT_EQ(FINSERT(query_, row), kMsgBadRowIndex);
  }
  EXPECT_EQ(window(), "1=1 2=2 3=3 4=4 5=5 | 1/20");
}

// A row copy the host refuses ends the move with the destination row emptied; the Query's current
// row stays the one the program had, not the source row the copy was reading.
TEST_F(CtlWindow, RefusedRowCopyKeepsTheCurrentRow) {
  const struct {
    // Next copies row 1 to row 0; previous, and a new row before row 2, start at the bottom by
    // copying row 3 to row 4. Starting at record 10 gives each move a neighbour to go to.
    const char* action;
    int16_t destination;  // the first row a copy goes to
  } cases[] = {{"next", 0}, {"previous", 4}, {"new before row 2", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    open(20);
    ASSERT_EQ(FDOQUERY(query_), 0);
    ASSERT_EQ(FRANDOM(query_, 10), 0);
    // Row 2 is neither source nor destination of the first copy, so a current row left on the
    // source would show as 1 or 3.
    vbcQueryData(query_).setRowIndex(2);
    const std::string a = c.action;
    uint16_t result = 0;
    {
      // The inner block ends the refusing host's life right after the one call, before the results
      // are read.
      const RefusingHost refusing(host_->services());
      result = a == "next" ? FNEXT(query_) : a == "previous" ? FPREVIOUS(query_) : FNEW(query_, 2, 1);
    }
    EXPECT_EQ(result, kMsgHostSetProperty);
    const VbcQueryData q = vbcQueryData(query_);
    EXPECT_EQ(q.rowIndex(), 2);
    EXPECT_EQ(q.rows()[c.destination].recordNumber, -1);
    EXPECT_EQ(vbcGetRowState(query_, c.destination), kRowStateEmpty);
    host_->unloadForm(form_);
    form_ = nullptr;
    stop();
  }
}

TEST_F(CtlWindow, NewRowsBeforeAndAfter) {
  open(20);
  ASSERT_EQ(FDOQUERY(query_), 0);
  ASSERT_EQ(FRANDOM(query_, 100), kMsgRecordNotFound);
  ASSERT_EQ(FRANDOM(query_, 1), 0);
  takeEvents();
  // With -1 the new row takes row 2 and the rows from there move down, pushing record 4 out of row
  // 4. With 0, below, the rows up to row 1 move up instead: record 1 leaves row 0, record 2 takes
  // its place and the new row stands in row 1. Each new row adds one to the count, 20 to 21 to 22.
  EXPECT_EQ(FNEW(query_, 2, -1), 0);
  EXPECT_EQ(window(), "1=1 2=2 -=- 3=3 4=4 | 1/21");
  EXPECT_EQ(takeEvents(), "L4 ");
  EXPECT_EQ(vbcGetRowState(query_, 2), kRowStateNew);
  EXPECT_EQ(vbcGetRowState(query_, 3), kRowStateShown);
  EXPECT_EQ(FNEW(query_, 1, 0), 0);
  EXPECT_EQ(window(), "2=2 -=- -=- 3=3 4=4 | 2/22");
  EXPECT_EQ(takeEvents(), "L0 ");
}

TEST_F(CtlWindow, DeleteAtTopMiddleAndLastRow) {
  open(7);
  ASSERT_EQ(FDOQUERY(query_), 0);
  takeEvents();
  // The left number is the position in the result and the right one the stored name, so deleting
  // the first record gives "1=2". Rows below move up and the bottom row is fetched while records
  // remain: the count drops by one and rises again, staying 5. Once name 7 is deleted nothing is
  // left to fetch, and it falls to 4, then 3.
  const struct {
    int16_t row;
    const char* window;
  } steps[] = {
      {0, "1=2 2=3 3=4 4=5 5=6 | 1/5"},
      {2, "1=2 2=3 3=5 4=6 5=7 | 1/5"},
      {4, "1=2 2=3 3=5 4=6 -=- | 1/4"},
      {3, "1=2 2=3 3=5 -=- -=- | 1/3"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.row);
    EXPECT_EQ(FDELETE(query_, s.row), 0);
    EXPECT_EQ(window(), s.window);
  }
}

// Query by example: the window becomes an empty search form; browsing and writing are refused
// until the query runs again.
TEST_F(CtlWindow, EnterAndClearQueryByExample) {
  open(3);
  ASSERT_EQ(FDOQUERY(query_), 0);
  takeEvents();
  EXPECT_EQ(FENTERQBE(query_), 0);
  EXPECT_EQ(host_->property(query_, "pMode"), "2");
  EXPECT_EQ(vbcQueryData(query_).recNumber(), -1);
  EXPECT_EQ(vbcGetRowState(query_, 0), kRowStateQbe);
  EXPECT_EQ(vbcGetRowState(query_, 4), kRowStateQbe);
  // Search mode refuses the move by its return code; clearing, next, empties the search but stays
  // in that mode.
  EXPECT_EQ(FNEXT(query_), 31104);
  EXPECT_EQ(FUPDATE(query_, 0), 31104);
  EXPECT_EQ(FCLEARQBE(query_), 0);
  EXPECT_EQ(vbcGetRowState(query_, 0), kRowStateQbe);
  ASSERT_EQ(FDOQUERY(query_), 0);
  EXPECT_EQ(host_->property(query_, "pMode"), "1");
  // No search text was entered, so the same three records come back. Clearing outside search mode
  // is then refused.
  EXPECT_EQ(window(), "1=1 2=2 3=3 -=- -=- | 1/3");
  EXPECT_EQ(FCLEARQBE(query_), 31151);
}

TEST_F(CtlWindow, FormUnloadedInsideEFetchEndsQuietly) {
  open(20);
  host_->onEvent(query_, "eFetch", [this](HCTL, void*) {
    if (form_) host_->unloadForm(form_);
    form_ = nullptr;
  });
  // The query call still returns 0, and the old handle now yields query data that reports itself
  // as not valid.
  EXPECT_EQ(FDOQUERY(query_), 0);
  EXPECT_EQ(vbcQueryData(query_).valid(), false);
}

// Handlers that end the query or unload the form in the middle of a move: the move stops there,
// the ended query is reported once (31061), and nothing touches the gone controls.
TEST_F(CtlWindow, HandlersEndingTheQueryOrTheFormStopTheMove) {
  for (const char* event : {"eRecLeave", "eFetch"}) {
    for (bool unload : {false, true}) {
      SCOPED_TRACE(std::string(event) + (unload ? " unload" : " end query"));
      open(20);
      ASSERT_EQ(FDOQUERY(query_), 0);
      // Installed after the query has run, so that the handler first fires inside FNEXT and not
      // during the opening fetch.
      host_->onEvent(query_, event, [this, unload](HCTL, void*) {
        if (!form_) return;
        if (unload) {
          host_->unloadForm(form_);
          form_ = nullptr;
        } else {
          FENDQUERY(query_);
        }
      });
      // A move cut short by a handler returns 0; the ended query is reported through the host's
      // error list instead, exactly once even if more than one step notices it.
      EXPECT_EQ(FNEXT(query_), 0);
      if (!unload) {
        EXPECT_EQ(std::count_if(host_->basicErrors().begin(), host_->basicErrors().end(),
                                [](const vbhost::BasicError& e) { return e.id == kMsgQueryInvalid; }),
                  1);
        host_->unloadForm(form_);
      }
      // Cleared before the host stops, so the next round's open() starts without a pointer to a
      // form that is gone.
      form_ = nullptr;
      stop();
    }
  }
}

}  // namespace ctl_window_test
}  // namespace ctltest
