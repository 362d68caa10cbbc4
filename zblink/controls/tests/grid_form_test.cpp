// A form with a ZGrid on a 100,000-record table, saved as pictures at the top, after a page down,
// after thumb drags to the middle and to the bottom, with the rows each shows checked against the
// table as another reader (python's dbfread) reads it; and the properties the grid computes or
// keeps itself (format list, text of the current cell, statement, mode, record count).
#include <map>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "platform/kernel/profile.h"
#include "platform/user/script.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/design/design_help.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace grid_form_test {
namespace {

using grid_fixture::GridTest;

constexpr int32_t kRecords = 100000;

class GridForm : public GridTest {
 protected:
  // The records the grid shows now, as record number -> "ID|NAME".
  void collectShown(std::map<int32_t, std::string>& shown) const {
    VbcGridData d = data();
    for (int r = 1; r < d.rowCount(); ++r)
      if (d.row(r) != nullptr) shown[d.recNumber() + r - 1] = cell(d, r, 1) + "|" + cell(d, r, 2);
  }
  void picture(const char* name) const {
    win::UpdateWindow(window_);
    ASSERT_TRUE(host_->savePng(form_, ScreenshotPath(name).c_str()));
  }
};

TEST_F(GridForm, BigTableAtTopPageDownMiddleAndBottom) {
  people(kRecords);
  openGrid(420, 300, "      pColWidth = \"900,900\"\n");
  std::map<int32_t, std::string> shown;
  expectRowsMatch(kRecords);
  EXPECT_EQ(data().recNumber(), 1);
  collectShown(shown);
  picture("grid_form_top");

  vscroll(win::SB_PAGEDOWN);
  EXPECT_EQ(data().recNumber(), 1 + data().rowCount() - 2) << "the last record shown becomes the top one";
  expectRowsMatch(kRecords);
  collectShown(shown);
  picture("grid_form_page_down");

  // Reading pRecCount counts the whole result; the bar then spans it.
  EXPECT_EQ(host_->property(grid_, "pRecCount"), std::to_string(kRecords));
  EXPECT_TRUE(data().atEnd());
  vscroll(win::SB_THUMBPOSITION, vMax() / 2);
  EXPECT_NEAR(data().recNumber(), kRecords / 2, kRecords / 100);
  expectRowsMatch(kRecords);
  collectShown(shown);
  picture("grid_form_middle");

  vscroll(win::SB_THUMBPOSITION, vMax());
  EXPECT_EQ(data().recNumber(), kRecords - (data().rowCount() - 2));
  expectRowsMatch(kRecords);
  collectShown(shown);
  picture("grid_form_bottom");

  // Each record as dbfread reads it, "ID|NAME|": the closing bar keeps NAME's blanks to its width.
  const std::vector<std::string> peer = dbfreadRows("PEOPLE.DBF", "'%d|%-12s|' % (r['ID'], r['NAME'])");
  ASSERT_EQ(peer.size(), static_cast<size_t>(kRecords));
  for (const auto& [recno, text] : shown) EXPECT_EQ(peer[static_cast<size_t>(recno - 1)], text + "|") << "record " << recno;
}

// At design time the grid shows its three default columns and no rows; its properties go into the
// form file and come back.
TEST_F(GridForm, DesignTimeGridSavedAndLoaded) {
  start(true);
  form_ = load("Begin Form Design\n   Width = 6000\n   Height = 4000\n"
               "   Begin ZGrid Grid1\n      Left = 150\n      Top = 150\n      Width = 4500\n      Height = 2400\n"
               "      pQueryExpr = \"ID, NAME\"\n      pTables = \"PEOPLE\"\n      pColWidth = \"600,,1500\"\n"
               "      pColHeader = \"No,Ident,Name\"\n      pFormatString = \"000,'#,##0'\"\n      pDistinct = True\n   End\nEnd\n");
  ASSERT_NE(form_, nullptr);
  grid_ = control(form_, "Grid1");
  EXPECT_EQ(data().colCount(), 3);
  EXPECT_EQ(host_->property(grid_, "pMode"), "0");
  EXPECT_EQ(host_->property(grid_, "pVersion"), "1") << "loaded from a form file";
  ASSERT_TRUE(host_->savePng(form_, ScreenshotPath("grid_design_time").c_str()));
  const std::string saved = host_->saveForm(form_);
  for (const char* p : {"pColWidth", "pColHeader", "pFormatString", "pQueryExpr", "pDistinct"}) {
    SCOPED_TRACE(p);
    EXPECT_NE(saved.find(std::string(p) + " = "), std::string::npos);
  }
  host_->unloadForm(form_);
  form_ = load(saved);
  ASSERT_NE(form_, nullptr);
  EXPECT_EQ(host_->saveForm(form_), saved);
  EXPECT_EQ(host_->property(control(form_, "Grid1"), "pFormatString"), "000,'#,##0'");
}

// At design time the grid's format list, select list, tables and conditions open their dialogs
// through the popup, and F1 opens the topic of the grid or of its property, with or without the
// control's handle.
TEST_F(GridForm, DesignPopupsAndHelp) {
  start(true);
  form_ = load("Begin Form Design\n   Begin ZGrid Grid1\n   End\nEnd\n");
  ASSERT_NE(form_, nullptr);
  grid_ = control(form_, "Grid1");
  const struct {
    uint16_t slot;
    uint16_t bits;
  } requests[] = {{31, 0x80}, {32, 0x100}, {38, 0x04}, {41, 0x10}};
  for (const auto& r : requests) {
    SCOPED_TRACE(r.slot);
    win::HWND popup = nullptr;
    EXPECT_EQ(host_->services()->s14_sendControlMsg(grid_, kVbmPopup, r.slot, reinterpret_cast<win::LPARAM>(&popup)), 0);
    EXPECT_NE(popup, nullptr);
    EXPECT_EQ(vbcTaskSlot()->requestBits, r.bits);
    EXPECT_EQ(vbcTaskSlot()->pendingControl, grid_);
    win::DestroyWindow(popup);
  }
  win::HWND window = host_->formWindow(form_);
  const struct {
    HCTL control;
    win::WPARAM request;
    uintptr_t topic;
  } helps[] = {{grid_, 1 | 38 << 8, 12401}, {grid_, 3, 12200}, {0, 1 | 31 << 8, 12002}};
  for (const auto& h : helps) {
    SCOPED_TRACE(h.topic);
    win::ResetScriptForTesting();
    EXPECT_EQ(DBGRIDCTLPROC(h.control, window, 0x1022, h.request, 0), 0);
    ASSERT_EQ(win::RecordedWinHelp().size(), 1u);
    EXPECT_EQ(win::RecordedWinHelp()[0].data, h.topic);
  }
}

// The properties the grid answers itself.
TEST_F(GridForm, ComputedProperties) {
  people(25);
  openGrid(300, 200, "      pWhere = \"ORDER BY ID DESC\"\n");
  EXPECT_EQ(host_->property(grid_, "pSelect"), "SELECT ID, NAME FROM PEOPLE ORDER BY ID DESC") << "a tail without WHERE";
  EXPECT_EQ(host_->property(grid_, "pMode"), "1");
  EXPECT_EQ(host_->property(grid_, "pColCount"), "3");
  EXPECT_EQ(cell(data(), 1, 1), "25");
  EXPECT_EQ(host_->property(grid_, "Text"), "") << "cell (0, 0): the record-number column's empty header";
  ASSERT_EQ(host_->setProperty(grid_, "pRec", "3"), 0);
  ASSERT_EQ(host_->setProperty(grid_, "pCol", "1"), 0);
  EXPECT_EQ(host_->property(grid_, "Text"), "23");
  EXPECT_EQ(host_->property(grid_, "pRecCount"), "25");
  vscroll(win::SB_BOTTOM);
  ASSERT_GT(data().recNumber(), 3);
  EXPECT_EQ(host_->property(grid_, "Text"), "23") << "a record scrolled out of view is fetched for its cell";
  vscroll(win::SB_LINEUP);
  for (int r = 1; r < data().rowCount() && data().row(r) != nullptr; ++r)
    EXPECT_EQ(cell(data(), r, 1), std::to_string(26 - (data().recNumber() + r - 1))) << "descending IDs, row " << r;
  vbcGridEndSQL(data());
  EXPECT_EQ(host_->property(grid_, "Text"), "");
}

// The action functions reach the grid: fDoQuery runs it, fNext and fPrevious scroll it by a line,
// fRandom shows it from a record, fEndQuery ends it (once: a second call reports 31154); the
// functions for a Query only refuse it.
TEST_F(GridForm, ActionFunctions) {
  people(60);
  openGrid(300, 200);
  vscroll(win::SB_PAGEDOWN);
  ASSERT_EQ(FDOQUERY(grid_), 0);
  EXPECT_EQ(data().recNumber(), 1) << "a new run starts at the top";
  EXPECT_EQ(host_->property(grid_, "pMode"), "1");
  EXPECT_EQ(FNEXT(grid_), 0);
  EXPECT_EQ(FNEXT(grid_), 0);
  EXPECT_EQ(FPREVIOUS(grid_), 0);
  EXPECT_EQ(data().recNumber(), 2);
  EXPECT_EQ(FRANDOM(grid_, 40), 0);
  EXPECT_EQ(data().recNumber(), 40);
  expectRowsMatch(60);
  EXPECT_EQ(FNEW(grid_, 0, 0), 31116);
  EXPECT_EQ(FENDQUERY(grid_), 0);
  EXPECT_EQ(data().hstmt(), 0);
  EXPECT_EQ(host_->property(grid_, "pMode"), "0");
  EXPECT_EQ(FNEXT(grid_), 0) << "without a statement the grid stays";
  EXPECT_EQ(data().recNumber(), 40);
  EXPECT_EQ(FENDQUERY(grid_), 0);
  EXPECT_EQ(host_->property(grid_, "pError"), "31154");
  ASSERT_EQ(FDOQUERY(grid_), 0);
  expectRowsMatch(60);
}

// A new run ends the statement of the last one, also when its own statement cannot be made; its
// conditions take field references outside quotes only.
TEST_F(GridForm, RunEndsTheLastStatement) {
  people(8);
  openGrid(300, 200);
  const int16_t first = data().hstmt();
  ASSERT_EQ(host_->setProperty(grid_, "pTables", "NOSUCH"), 0);
  EXPECT_EQ(vbcGridRunQuery(grid_, window_), kMsgDbError);
  EXPECT_EQ(data().hstmt(), 0);
  EXPECT_EQ(host_->property(grid_, "pMode"), "0");
  EXPECT_NE(ZBENDSQL(first), 0) << "the first statement was ended by the run";
  ASSERT_EQ(host_->setProperty(grid_, "pTables", "PEOPLE"), 0);
  ASSERT_EQ(host_->setProperty(grid_, "pWhere", "NAME <> '?x' AND ID > ?Nobody"), 0);
  EXPECT_EQ(vbcGridRunQuery(grid_, window_), 31064) << "a field reference outside quotes names no field";
  ASSERT_EQ(host_->setProperty(grid_, "pWhere", "NAME <> '?x' AND ID > 2"), 0);
  ASSERT_EQ(vbcGridRunQuery(grid_, window_), 0);
  EXPECT_EQ(host_->property(grid_, "pSelect"), "SELECT ID, NAME FROM PEOPLE WHERE NAME <> '?x' AND ID > 2");
  EXPECT_EQ(cell(data(), 1, 1), "3");
}

// A stored procedure's statement is pTables as written; pQueryExpr lists the result columns shown,
// in any order and more than once (the API gives a row's values once, in increasing column order).
TEST_F(GridForm, StoredProcedureColumns) {
  people(6);
  openGrid(300, 200, "      pQueryType = 1\n      pQueryExpr = \"3, 1, 3\"\n      pTables = \"SELECT NAME, ID * 2, ID FROM PEOPLE\"\n");
  EXPECT_EQ(host_->property(grid_, "pSelect"), "SELECT NAME, ID * 2, ID FROM PEOPLE");
  EXPECT_EQ(host_->property(grid_, "pQueryType"), "1");
  ASSERT_EQ(data().colCount(), 4);
  EXPECT_EQ(cell(data(), 0, 2), "NAME");
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(cell(data(), r, 1), std::to_string(r));
    EXPECT_EQ(cell(data(), r, 2), grid_fixture::nameCell(r));
    EXPECT_EQ(cell(data(), r, 3), std::to_string(r)) << "a column shown twice";
  }
}

// An [Intl] section with a decimal comma: the format list shows in local form and is kept in US
// form; an item holding a comma is quoted, and the list reads back as written.
TEST_F(GridForm, FormatListInLocalForm) {
  people(5);
  openGrid(300, 200);
  // The settings are the process's: the test's own go again whatever way it ends.
  struct DecimalComma {
    DecimalComma() {
      win::WriteProfileString("intl", "sDecimal", ",");
      win::WriteProfileString("intl", "sThousand", ".");
      BCVINIT();
    }
    ~DecimalComma() {
      win::WriteProfileString("intl", nullptr, nullptr);
      BCVINIT();
    }
  } decimalComma;
  struct Case {
    const char* local;
    const char* us;
  };
  const Case cases[] = {
      {"'0,00',0", "'0.00',0"},
      {"000000,\"#.##0,00\"", "000000,\"#,##0.00\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    ASSERT_EQ(host_->setProperty(grid_, "pFormatString", c.local), 0);
    EXPECT_STREQ(data().formatText() != nullptr ? data().formatText() : "", c.us);
    EXPECT_EQ(host_->property(grid_, "pFormatString"), c.local);
  }
  ASSERT_EQ(host_->setProperty(grid_, "pFormatString", "000,'0,00'"), 0);
  ASSERT_EQ(vbcGridRunQuery(grid_, window_), 0);
  EXPECT_EQ(cell(data(), 2, 0), "002") << "the record number through its format";
  EXPECT_EQ(cell(data(), 2, 1), "2,00") << "the value through its format, shown in local form";
}

// Format lists as long as the Format dialog accepts (4,095 characters) are kept whole, through the
// property and through the form file; longer ones are refused and the list stays.
TEST_F(GridForm, LongFormatListsKeptWhole) {
  people(5);
  openGrid(300, 200);
  std::string list = "000";
  while (list.size() < kGridFormatMax) list += ",0";
  list.resize(kGridFormatMax);
  if (list.back() == ',') list.back() = '0';
  ASSERT_EQ(host_->setProperty(grid_, "pFormatString", list), 0);
  EXPECT_EQ(host_->property(grid_, "pFormatString"), list);
  EXPECT_EQ(host_->setProperty(grid_, "pFormatString", list + "0"), 380) << "one character too many";
  EXPECT_EQ(host_->property(grid_, "pFormatString"), list);

  const std::string saved = host_->saveForm(form_);
  host_->unloadForm(form_);
  form_ = load(saved);
  ASSERT_NE(form_, nullptr);
  EXPECT_EQ(host_->property(control(form_, "Grid1"), "pFormatString"), list);
}

// A list too long is refused with the host's 380 alone, whether set as a property or as the text
// of a form file: the host reports the result itself, so the grid raises nothing of its own.
TEST_F(GridForm, TooLongFormatListReportedOnce) {
  people(5);
  openGrid(300, 200);
  ASSERT_EQ(host_->setProperty(grid_, "pFormatString", "000"), 0);
  const std::string tooLong(kGridFormatMax + 1, '0');
  const struct {
    const char* path;
    win::UINT message;
  } cases[] = {{"property", VBM_SETPROPERTY}, {"form text", VBM_SETPROPERTYTEXT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    host_->clearRecords();
    EXPECT_EQ(host_->services()->s14_sendControlMsg(grid_, c.message, kGridSlotFormat,
                                                    reinterpret_cast<win::LPARAM>(tooLong.c_str())),
              380);
    size_t raised = 0;
    for (const vbhost::BasicError& e : host_->basicErrors()) raised += e.id == 380;
    EXPECT_EQ(raised, 0u);
    EXPECT_STREQ(data().formatText(), "000") << "the list stays";
  }
}

}  // namespace
}  // namespace grid_form_test
