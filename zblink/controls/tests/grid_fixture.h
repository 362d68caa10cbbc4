// What the grid tests share: a dBASE table PEOPLE of n records (ID = the record number, NAME =
// "name<ID>"), a run-time form with a Connect control logged on to it and a ZGrid showing
// "ID, NAME" of PEOPLE, and checks of the grid's row cache against that model of the table.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ctl_form_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/grid/grid.h"

namespace grid_fixture {

inline std::string nameOf(int32_t id) { return "name" + std::to_string(id); }
// NAME as a cell shows it: a character value keeps its blanks to the field's width.
inline std::string nameCell(int32_t id) {
  std::string name = nameOf(id);
  name.resize(12, ' ');
  return name;
}

class GridTest : public ctltest::FormTest {
 protected:
  // PEOPLE with records 1..n.
  void people(int32_t n) const {
    dbftest::TestTable t{{{"ID", 'N', 7}, {"NAME", 'C', 12}}, {}};
    t.rows.reserve(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) t.rows.push_back({std::to_string(i), nameOf(i)});
    dbftest::writeDbf(folder_ / "PEOPLE.DBF", t);
  }

  // A run-time form with the grid (width and height in pixels) and its query run; extra lines
  // go into the grid's block.
  void openGrid(int width, int height, const std::string& extra = "") {
    start(false, 1);
    const std::string text = "Begin Form People\n   Width = 9000\n   Height = 7000\n"
                             "   Begin Connect Connect1\n      Left = 7500\n      Top = 5500\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n"
                             "      pErrorOption = 2\n   End\n"
                             "   Begin ZGrid Grid1\n      Left = 150\n      Top = 150\n"
                             "      Width = " + std::to_string(width * 15) + "\n      Height = " + std::to_string(height * 15) + "\n"
                             "      pConnectName = \"Connect1\"\n      pQueryExpr = \"ID, NAME\"\n      pTables = \"PEOPLE\"\n" +
                             extra + "   End\nEnd\n";
    form_ = load(text);
    ASSERT_NE(form_, nullptr);
    ASSERT_EQ(FLOGON(control(form_, "Connect1")), 0);
    grid_ = control(form_, "Grid1");
    window_ = host_->services()->s11_getControlHwnd(grid_);
    ASSERT_EQ(vbcGridRunQuery(grid_, window_), 0);
  }

  VbcGridData data() const { return vbcGridDataOf(grid_); }

  uint16_t vscroll(win::UINT code, int thumb = 0) const {
    return static_cast<uint16_t>(
        win::SendMessage(window_, win::WM_VSCROLL, win::MAKE_WM_SCROLL_WPARAM(code, static_cast<int16_t>(thumb)), 0));
  }
  int vMax() const {
    int lo = 0, hi = 0;
    win::GetScrollRange(window_, win::SB_VERT, &lo, &hi);
    return hi;
  }

  static std::string cell(VbcGridData d, int row, int col) {
    const GridRow r = d.row(row);
    return r != nullptr && r[col] != nullptr ? r[col] : "";
  }

  // Every data row holds record recNumber + r - 1 of a table of `records` records, or is empty
  // past its end.
  void expectRowsMatch(int32_t records) const {
    VbcGridData d = data();
    ASSERT_GE(d.recNumber(), 1);
    for (int r = 1; r < d.rowCount(); ++r) {
      const int32_t recno = d.recNumber() + r - 1;
      SCOPED_TRACE("row " + std::to_string(r) + ", record " + std::to_string(recno));
      if (recno > records) {
        EXPECT_EQ(d.row(r), nullptr);
        continue;
      }
      ASSERT_NE(d.row(r), nullptr);
      EXPECT_EQ(cell(d, r, 0), std::to_string(recno));
      EXPECT_EQ(cell(d, r, 1), std::to_string(recno));
      EXPECT_EQ(cell(d, r, 2), nameCell(recno));
    }
  }

  vbhost::FormRec* form_ = nullptr;
  HCTL grid_ = 0;
  win::HWND window_ = nullptr;
};

}  // namespace grid_fixture
