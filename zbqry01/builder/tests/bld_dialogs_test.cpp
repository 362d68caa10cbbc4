// The dialogs' shared routines: name parts, the wildcard search, flattening, the list buttons'
// enabling, row copying and centring.
#include <string>

#include "platform/kernel/module.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/tests/qry_test_support.h"

namespace bld_dialogs_test {

// The expected number is the offset where the last part starts. With path set, backslash and colon
// separate parts and the dot does not: C:\DATA\EMP.DBF gives 8, the E of EMP. Without it only the
// dot counts, so C:\DIR.X\F gives 7, just after the dot, backslash and all.
TEST(BldLastNamePart, PathsAndQualifiedNames) {
  struct Case {
    const char* text;
    bool path;
    int offset;
  };
  const Case cases[] = {
      {"C:\\DATA\\EMP.DBF", true, 8}, {"C:EMP.DBF", true, 2},      {"EMP.DBF", true, 0},
      {"\\A\\B", true, 3},            {"OWNER.EMP.SAL", false, 10}, {"NAME", false, 0},
      {"C:\\DIR.X\\F", false, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(bldLastNamePart(c.text, c.path), c.offset) << c.text;
}

TEST(BldWildcardFind, SpansOnOneLineAndTrailingStar) {
  struct Case {
    const char* text;
    const char* pattern;
    int offset;
    int length;
  };
  const Case cases[] = {
      {"xxAbcBy", "A*B", 2, 4},   // to the next B on the line, case-sensitive
      {"A\nB", "A*B", -1, 0},     // a line feed ends the span of "*"
      {"AB", "A*", 0, 1},         // a trailing "*" needs one more character
      {"A", "A*", -1, 0},
      {"abc", "b?", 1, 2},
      {"aab", "ab", -1, 0},       // the mismatching character is not tried against the start again
      {"SELECT", "ELE", 1, 3},
      {"", "x", -1, 0},
  };
  for (const Case& c : cases) {
    // A value no match could produce, so a search that finds nothing must itself write 0 to pass.
    int length = -7;
    EXPECT_EQ(bldWildcardFind(c.text, c.pattern, '*', '?', &length), c.offset) << c.text << " " << c.pattern;
    EXPECT_EQ(length, c.length) << c.text << " " << c.pattern;
  }
}

// Each tab, CR or LF outside quotes becomes one space, so CR LF turns into two spaces and the text
// keeps its length. The tab between literal quotes and the line feed between identifier quotes
// stay, which is why both quote characters are set on the connection.
TEST(BldFlattenWhitespace, KeepsBreaksInsideQuotes) {
  CmgConnection connection{};
  connection.literalQuote = '\'';
  connection.identifierQuote = '"';
  // A writable array, because the text is changed in place.
  char text[] = "'a\tb'\tc\r\n\"x\ny\"\tz";
  bldFlattenWhitespace(&connection, text);
  EXPECT_STREQ(text, "'a\tb' c  \"x\ny\" z");
}

// Gives each test a real dialog with three buttons and an edit field, since the routines work on
// window handles and control ids. Lists are made on demand as children of that dialog.
class BldDialogRoutines : public qrytest::BuilderRun {
 protected:
  void SetUp() override {
    qrytest::BuilderRun::SetUp();
    dialog_ = win::CreateDialogIndirectParam(nullptr, &kDialog, nullptr, &dialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    // Every list made through list() is destroyed here, so a test must not destroy one itself.
    for (McList* list : lists_) mclDestroy(list);
    qrytest::BuilderRun::TearDown();
  }
  McList* list(uint8_t style) {
    Rect at{0, 0, 100, 60};
    lists_.push_back(mclCreate(win::ModuleOfAddress(&kDialog), dialog_, 0, &at, style, 50, 255));
    return lists_.back();
  }
  bool enabled(int id) const { return win::IsWindowEnabled(win::GetDlgItem(dialog_, id)) != 0; }

  // Returning 0 leaves every message to the dialog manager's default handling.
  static win::BOOL dialogProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }
  // The ids 11 to 14 are the ones the tests hand to bldListDlgEnable: replace, delete, insert,
  // expression field.
  static constexpr win::DialogItemTemplate kItems[] = {
      {win::kButtonClass, "Replace", 11, win::WS_VISIBLE, 0, 0, 40, 14},
      {win::kButtonClass, "Delete", 12, win::WS_VISIBLE, 0, 16, 40, 14},
      {win::kButtonClass, "Insert", 13, win::WS_VISIBLE, 0, 32, 40, 14},
      {win::kEditClass, nullptr, 14, win::WS_VISIBLE, 0, 48, 40, 12},
  };
  static constexpr win::DialogTemplate kDialog{win::WS_POPUP, 0, 0, 100, 80, "", nullptr, 0, kItems};

  win::HWND dialog_ = nullptr;
  std::vector<McList*> lists_;
};

TEST_F(BldDialogRoutines, ListButtonsFollowTheCurrentRowAndTheExpression) {
  McList* clause = list(0);
  mclAddString(clause, "");  // only the insertion row
  mclSetCurSel(clause, 0);
  win::SetDlgItemText(dialog_, 14, "");
  // On the insertion row there is nothing to replace or delete, and an empty expression leaves
  // nothing to insert, so all three buttons go off.
  bldListDlgEnable(dialog_, clause, 11, 12, 13, 14, true, false);
  EXPECT_FALSE(enabled(11));
  EXPECT_FALSE(enabled(12));
  EXPECT_FALSE(enabled(13));
  win::SetDlgItemText(dialog_, 14, "SAL");
  bldListDlgEnable(dialog_, clause, 11, 12, 13, 14, true, false);
  EXPECT_FALSE(enabled(11));
  EXPECT_FALSE(enabled(12));
  EXPECT_TRUE(enabled(13));
  // A fixed list has no insertion row: its last row may be replaced.
  bldListDlgEnable(dialog_, clause, 11, 12, 13, 14, true, true);
  EXPECT_TRUE(enabled(11));
  mclInsertString(clause, 0, "NAME");
  mclSetCurSel(clause, 0);
  // Row 0 is now a real row, so Delete comes on. Replace also needs the modified flag, which is
  // false here. Id 0 names no expression field, and Insert is still expected to be enabled.
  bldListDlgEnable(dialog_, clause, 11, 12, 13, 0, false, false);
  EXPECT_FALSE(enabled(11));  // not modified
  EXPECT_TRUE(enabled(12));
  EXPECT_TRUE(enabled(13));
}

TEST_F(BldDialogRoutines, CopyingRowsIntoASortList) {
  McList* source = list(0);
  McList* target = list(MCLS_SORT);
  for (const char* text : {"NAME", "SAL"}) mclAddString(source, text);
  mclSetCurSel(source, 1);
  bldCopyAllRows(source, target);
  // Two copied rows plus the empty row that stays last in the target.
  ASSERT_EQ(mclGetCount(target), 3);
  EXPECT_EQ(mclGetCurSel(target), 0);
  EXPECT_EQ(mclGetCurSel(source), 1);
  // (Reading a sort row makes it current.)
  char text[40];
  // Neither ascending nor 0, so the checks below show that the direction was really written.
  uint8_t direction = 9;
  mclGetSortItem(target, 0, text, sizeof text, &direction);
  EXPECT_STREQ(text, "NAME");
  EXPECT_EQ(direction, kMclAscending);
  mclGetSortItem(target, 2, text, sizeof text, &direction);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(direction, 0);

  // "->" puts the source's current row before the target's and moves both on.
  mclSetCurSel(source, 0);
  // The reads above moved the target's current row, so it is set again. Row 2 is the empty last
  // row: NAME goes in at 2, the empty row moves to 3 and stays current, and the source steps from
  // 0 to 1.
  mclSetCurSel(target, 2);
  bldCopyCurrentRow(source, target);
  ASSERT_EQ(mclGetCount(target), 4);
  EXPECT_EQ(mclGetCurSel(target), 3);
  EXPECT_EQ(mclGetCurSel(source), 1);
  mclGetSortItem(target, 2, text, sizeof text, &direction);
  EXPECT_STREQ(text, "NAME");
  EXPECT_EQ(direction, kMclAscending);
}

TEST_F(BldDialogRoutines, CentringKeepsTheWindowOnTheScreen) {
  // Popups without a frame or parent, so the sizes given are the whole window and positions are
  // screen coordinates.
  const win::HWND reference = win::CreateWindow("STATIC", "", win::WS_POPUP, 100, 100, 200, 200, nullptr, nullptr,
                                                nullptr, nullptr);
  const win::HWND window = win::CreateWindow("STATIC", "", win::WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                                             nullptr);
  bldCenterWindow(reference, window);
  win::RECT r{};
  win::GetWindowRect(window, &r);
  // The reference spans 100 to 300 both ways, centre 200. Half of 100 by 50 taken off gives 150
  // and 175.
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 175);
  win::MoveWindow(reference, -300, -300, 200, 200, false);
  bldCenterWindow(reference, window);
  win::GetWindowRect(window, &r);
  // The reference's centre is now at -200, which would put the window at -250, so it is held at
  // the screen's edge.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  const int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
  win::MoveWindow(reference, screenWidth - 50, 0, 200, 200, false);
  bldCenterWindow(reference, window);
  win::GetWindowRect(window, &r);
  // Centred, the window would start at screenWidth and lie wholly outside; it is pulled back until
  // its right edge meets the screen's.
  EXPECT_EQ(r.right, screenWidth);
}

}  // namespace
