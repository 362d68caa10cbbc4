// The list control's rows without windows: row kinds, inserting, replacing, deleting the first
// selected row with its parentheses, undo, moving rows, selecting and parentheses.
#include <string>
#include <vector>

#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/tests/qry_test_support.h"

namespace {

// One condition row as the owner sees it.
struct Cond {
  // Exercises the list control's row functions on lists created without a window. Tests build
  // lists with make and fill, act through the mcl functions, and read the rows back with
  // conditions or texts to compare them whole. A recurring rule is that parentheses and connectors
  // belong to the structure of the condition, so deleting or moving a row must keep them
  // consistent. The fixture owns the lists and destroys them when a test ends.
  std::string text;
  uint8_t connector;
  uint8_t open;
  uint8_t close;
  bool selected;
  // Compares every field, so an expected row also fixes its connector, parentheses and selection.
  bool operator==(const Cond&) const = default;
};

// Used for failure messages. The uint8_t fields are widened to int, since a stream would print
// them as characters.
std::ostream& operator<<(std::ostream& out, const Cond& c) {
  return out << "{" << c.text << " c" << int{c.connector} << " (" << int{c.open} << " )" << int{c.close}
             << (c.selected ? " sel" : "") << "}";
}

class McListModel : public qrytest::BuilderRun {
 protected:
  // Each list is remembered for TearDown, so a test never destroys one itself.
  McList* make(uint8_t style) {
    McList* list = mclCreate(nullptr, nullptr, 0, nullptr, style, 7, 80);
    lists_.push_back(list);
    return list;
  }
  void TearDown() override {
    // The lists go first, while the base fixture's run is still set up.
    for (McList* list : lists_) mclDestroy(list);
    qrytest::BuilderRun::TearDown();
  }
  static McList* fill(McList* list, const std::vector<Cond>& rows) {
    for (const Cond& c : rows) {
      // The returned index is used to select the row, which works even when the list already holds
      // rows.
      const int32_t i = mclAddCondition(list, c.text.c_str(), c.connector, c.open, c.close, 0, 0);
      if (c.selected) mclSelItemRange(list, true, i, i);
    }
    return list;
  }
  static std::vector<Cond> conditions(McList* list) {
    // One element more than the row count, so that data() points at real storage for an empty list
    // too.
    std::vector<int32_t> selected(static_cast<size_t>(mclGetCount(list)) + 1);
    const int32_t n = mclGetSelItems(list, selected.data(), static_cast<int32_t>(selected.size()));
    selected.resize(static_cast<size_t>(n));
    std::vector<Cond> out;
    for (int32_t i = 0; i < mclGetCount(list); ++i) {
      // Enough for the short texts used here; a longer one would be cut and would compare as
      // different.
      char text[64];
      Cond c{};
      int32_t left = 0;
      int32_t right = 0;
      mclGetCondition(list, i, text, sizeof text, &c.connector, &c.open, &c.close, &left, &right);
      c.text = text;
      c.selected = std::find(selected.begin(), selected.end(), i) != selected.end();
      out.push_back(c);
    }
    return out;
  }
  static std::vector<std::string> texts(McList* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < mclGetCount(list); ++i) {
      // The extra character holds the terminator, and resizing to the returned length drops it
      // again. The buffer must fit the whole text, because mclGetText returns the full length even
      // when it cuts.
      std::string text(static_cast<size_t>(mclGetTextLen(list, i)) + 1, '\0');
      text.resize(static_cast<size_t>(mclGetText(list, i, text.data(), static_cast<int32_t>(text.size()))));
      out.push_back(text);
    }
    return out;
  }
  std::vector<McList*> lists_;
};

TEST_F(McListModel, RowKindsHandTheirFieldsBack) {
  McList* plain = make(0);
  EXPECT_EQ(mclAddString(plain, "EMP"), 0);
  EXPECT_EQ(mclAddString(plain, ""), 1);
  EXPECT_EQ(texts(plain), (std::vector<std::string>{"EMP", ""}));
  EXPECT_EQ(mclIsSortList(plain), 0);

  McList* sort = make(MCLS_SORT | MCLS_MOVABLE);
  // Asking for a row that does not exist gives direction 0.
  EXPECT_EQ(mclGetSortDirection(sort, 0), 0);
  mclAddSortItem(sort, "NAME", kMclAscending);
  mclAddSortItem(sort, "SALARY", kMclDescending);
  char text[16];
  uint8_t direction = 0;
  // The result is the length of the text, 6 for "SALARY", and the direction comes back through the
  // pointer.
  EXPECT_EQ(mclGetSortItem(sort, 1, text, sizeof text, &direction), 6);
  EXPECT_STREQ(text, "SALARY");
  EXPECT_EQ(direction, kMclDescending);
  mclSetSortDirection(sort, 0, kMclDescending);
  EXPECT_EQ(mclGetSortDirection(sort, 0), kMclDescending);
  EXPECT_NE(mclIsSortList(sort), 0);
  // Replacing keeps a sort row's direction and selects it.
  EXPECT_EQ(mclReplaceString(sort, 1, "BONUS"), 1);
  EXPECT_EQ(mclGetSortItem(sort, 1, text, sizeof text, &direction), 5);
  EXPECT_EQ(direction, kMclDescending);
  EXPECT_EQ(mclGetSelCount(sort), 1);

  McList* cond = make(MCLS_CONDITION | MCLS_SINGLESEL | MCLS_MOVABLE);
  mclAddCondition(cond, "A = 1", 0, 2, 0, 1, 4);
  mclAddCondition(cond, "B = 2", kMclOr, 0, 2, 1, 4);
  int32_t left = 0;
  int32_t right = 0;
  uint8_t connector = 0;
  uint8_t open = 0;
  uint8_t close = 0;
  EXPECT_EQ(mclGetCondition(cond, 1, text, sizeof text, &connector, &open, &close, &left, &right), 5);
  EXPECT_EQ(connector, kMclOr);
  EXPECT_EQ(close, 2);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 4);
  // Replacing a condition keeps its parentheses and its selected flag.
  mclSelItemRange(cond, true, 0, 0);
  // The call takes no parentheses, so the two opening ones in the expected row can only come from
  // the row it replaced.
  mclReplaceCondition(cond, 0, "A > 1", kMclAnd, 1, 4);
  EXPECT_EQ(conditions(cond)[0], (Cond{"A > 1", kMclAnd, 2, 0, true}));
  // With both bits set, OR is the name given; a connector of 0, as on a first row, has an empty
  // name.
  EXPECT_EQ(std::string(mclConnectorName(kMclAndNot | kMclOr)), "OR");
  EXPECT_EQ(std::string(mclConnectorName(0)), "");
}

TEST_F(McListModel, InsertingLandsBeforeTheRowNamedAndNeverAppends) {
  struct Case {
    const char* name;
    int rows;
    // The position asked for, which is limited to the existing rows: with three rows, 3 becomes 2
    // and -4 becomes 0.
    int32_t n;
    std::vector<std::string> expected;
    int32_t result;
  };
  const Case cases[] = {
      {"empty list, any n", 0, 5, {"new"}, 0},
      {"n equal to the count goes before the last row", 3, 3, {"r0", "r1", "new", "r2"}, 2},
      {"n inside", 3, 1, {"r0", "new", "r1", "r2"}, 1},
      {"negative n goes first", 3, -4, {"new", "r0", "r1", "r2"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    McList* list = make(0);
    for (int i = 0; i < c.rows; ++i) mclAddString(list, ("r" + std::to_string(i)).c_str());
    EXPECT_EQ(mclInsertString(list, c.n, "new"), c.result);
    // The inserted row also becomes the current one.
    EXPECT_EQ(mclGetCurSel(list), c.result);
    EXPECT_EQ(texts(list), c.expected);
  }
}

TEST_F(McListModel, DeletingTheFirstSelectedRowKeepsParenthesesBalanced) {
  struct Case {
    const char* name;
    std::vector<Cond> rows;
    std::vector<Cond> expected;
  };
  // Deleting a row must not leave its partner parentheses behind. In the second case B opens two,
  // so C and D each lose their closing one. In the fourth B closes one of the two that A opens; A
  // drops to one, which C still closes.
  const Case cases[] = {
      {"the first row goes: the next one takes connector 0",
       {{"A", 0, 0, 0, true}, {"B", kMclAnd, 0, 0, false}, {"C", kMclOr, 0, 0, false}},
       {{"B", 0, 0, 0, false}, {"C", kMclOr, 0, 0, false}}},
      {"a row opening two takes two closing from the rows after it, nearest first",
       {{"A", 0, 0, 0, false}, {"B", kMclAnd, 2, 0, true}, {"C", kMclAnd, 0, 1, false}, {"D", kMclOr, 0, 1, false}},
       {{"A", 0, 0, 0, false}, {"C", kMclAnd, 0, 0, false}, {"D", kMclOr, 0, 0, false}}},
      {"a row closing takes the opening from the rows before it",
       {{"A", 0, 1, 0, false}, {"B", kMclAnd, 1, 0, false}, {"C", kMclAnd, 0, 2, true}},
       {{"A", 0, 0, 0, false}, {"B", kMclAnd, 0, 0, false}}},
      {"surplus is taken only as far as needed",
       {{"A", 0, 2, 0, false}, {"B", kMclAnd, 0, 1, true}, {"C", kMclAnd, 0, 1, false}},
       {{"A", 0, 1, 0, false}, {"C", kMclAnd, 0, 1, false}}},
      {"only the first of two selected rows goes",
       {{"A", 0, 0, 0, false}, {"B", kMclAnd, 0, 0, true}, {"C", kMclOr, 0, 0, true}},
       {{"A", 0, 0, 0, false}, {"C", kMclOr, 0, 0, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    McList* list = fill(make(MCLS_CONDITION | MCLS_SINGLESEL | MCLS_MOVABLE), c.rows);
    // The result is the number of rows left, not the index of the deleted one.
    EXPECT_EQ(mclDeleteFirstSelected(list), static_cast<int32_t>(c.expected.size()));
    // No row is current afterwards, even in the last case, where C is still selected.
    EXPECT_EQ(mclGetCurSel(list), -1);
    EXPECT_EQ(conditions(list), c.expected);
    EXPECT_EQ(mclCanUndo(list), 1);
  }
}

TEST_F(McListModel, UndoPutsTheDeletedRowBack) {
  McList* list = make(0);
  for (const char* t : {"a", "b", "c"}) mclAddString(list, t);
  EXPECT_EQ(mclDeleteString(list, 1), 2);
  EXPECT_EQ(mclUndoDelete(list), 1);
  EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "b", "c"}));
  // The held row is given back once; a second undo finds nothing and returns 0.
  EXPECT_EQ(mclUndoDelete(list), 0);
  // Index 2 equals the count once the row has gone, so undo follows the insertion rule and lands
  // before the last row.
  EXPECT_EQ(mclDeleteString(list, 2), 2);
  EXPECT_EQ(mclUndoDelete(list), 1);
  // The last row went: it comes back before the new last row.
  EXPECT_EQ(texts(list), (std::vector<std::string>{"a", "c", "b"}));
  mclDeleteString(list, 0);
  mclResetContent(list);
  EXPECT_EQ(mclGetCount(list), 0);
  EXPECT_EQ(mclGetCurSel(list), -1);
  EXPECT_EQ(mclCanUndo(list), 1);  // the held row stays
}

TEST_F(McListModel, MovingARowKeepsTheParenthesesInPlace) {
  McList* list = fill(make(MCLS_CONDITION | MCLS_MOVABLE),
                      {{"A", 0, 1, 0, false}, {"B", kMclOr, 0, 0, false}, {"C", kMclAnd, 0, 1, false}});
  mclSetCurSel(list, 1);
  // The text and the selection travel with the row, while the connector and parentheses stay at
  // their index. B arrives at row 0 and takes over connector 0 and the opening parenthesis; A gets
  // the OR of row 1.
  list->MoveRowsUp(1);
  // The test sets the current row itself after the move, to follow the row that moved.
  list->current = 0;
  EXPECT_EQ(conditions(list), (std::vector<Cond>{{"B", 0, 1, 0, true}, {"A", kMclOr, 0, 0, false},
                                                 {"C", kMclAnd, 0, 1, false}}));
  mclSetCurSel(list, 0);
  // Moving B back down restores the original order, which shows that the two moves are inverse.
  list->MoveRowsDown(1);
  list->current = 1;
  EXPECT_EQ(conditions(list), (std::vector<Cond>{{"A", 0, 1, 0, false}, {"B", kMclOr, 0, 0, true},
                                                 {"C", kMclAnd, 0, 1, false}}));
}

TEST_F(McListModel, SelectingAndParentheses) {
  McList* list = fill(make(MCLS_CONDITION), {{"A", 0, 0, 0, false}, {"B", kMclAnd, 0, 0, false}, {"C", kMclAnd, 0, 0, false}});
  // SelectString is exact; without a match it falls back to row 0.
  mclSelectString(list, "b");
  EXPECT_EQ(mclGetCurSel(list), 0);
  EXPECT_EQ(mclGetSelCount(list), 1);
  mclSelectString(list, "C");
  EXPECT_EQ(mclGetCurSel(list), 2);
  EXPECT_EQ(mclGetSelCount(list), 1);
  EXPECT_EQ(mclCanDeleteParens(list), 0);
  // With one row selected, both the opening and the closing parenthesis go on that row.
  mclAddParens(list);
  EXPECT_EQ(conditions(list)[2], (Cond{"C", kMclAnd, 1, 1, true}));
  EXPECT_EQ(mclCanDeleteParens(list), 1);
  mclDeleteParens(list);
  EXPECT_EQ(conditions(list)[2], (Cond{"C", kMclAnd, 0, 0, true}));
  // Adds rows 0 and 1 to the selected row 2, so the new pair encloses all three: it opens on the
  // first and closes on the last.
  mclSelItemRange(list, true, 0, 1);
  mclAddParens(list);
  const auto rows = conditions(list);
  EXPECT_EQ(rows[0].open, 1);
  EXPECT_EQ(rows[2].close, 1);
  int32_t items[2];
  // Three rows are selected but the buffer holds two, so only the first two indices are written
  // and counted.
  EXPECT_EQ(mclGetSelItems(list, items, 2), 2);
  EXPECT_EQ(items[1], 1);
}

TEST_F(McListModel, ReadingARowRestoresTheCurrentRowAndCutsToTheBuffer) {
  McList* list = make(0);
  mclAddString(list, "first");
  mclAddString(list, "a longer second text");
  mclSetCurSel(list, 0);
  char small[6];
  // Six bytes hold five characters and the terminator, yet the result is the full length of 20, so
  // a caller can tell that the text was cut.
  EXPECT_EQ(mclGetText(list, 1, small, sizeof small), 20);
  EXPECT_STREQ(small, "a lon");
  EXPECT_EQ(mclGetCurSel(list), 0);
  EXPECT_EQ(mclGetTextLen(list, 0), 5);
  // No row of that index: the empty text, and the current row stays.
  EXPECT_EQ(mclGetText(list, -1, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(mclGetCurSel(list), 0);
  // A text past the row limit is refused.
  const std::string huge(kMclRowTextMax + 1, 'x');
  EXPECT_EQ(mclAddString(list, huge.c_str()), -1);
  EXPECT_EQ(mclGetCount(list), 2);
}

}  // namespace
