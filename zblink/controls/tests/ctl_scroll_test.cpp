// Scroll bars and command buttons: the guessed range, position updates, scroll codes as window
// moves, and the command button's functions with their checks and arguments.
#include <gtest/gtest.h>

#include <string>

#include "zblink/controls/ctl_command_function.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_scroll_range.h"

namespace ctl_scroll_test {

// Resets a default state with a count of 0, which leaves it guessing with a Max of 10. The tests
// that call this build on those values.
ScrollState guessing() {
  ScrollState s;
  EXPECT_EQ(vbcResetScrollRange(s, 0, false), 0);
  return s;
}

// While the number of records is unknown the bar invents a Max. Reaching growAt doubles both Max
// and thumb, so the thumb keeps its relative place, and a known count ends the guessing.
TEST(ScrollRange, AGuessedRangeDoublesAsTheBarMovesAndEndsAtTheCount) {
  ScrollState s = guessing();
  EXPECT_EQ(s.max, 10);
  EXPECT_EQ(s.rangeMax, 10);
  EXPECT_TRUE(s.flags & kScrollGuessing);
  struct Step {
    // In these rows each new growAt lies halfway between the scaled thumb and the new Max: 8 + (20
    // - 8) / 2 = 14, then 26 + (40 - 26) / 2 = 33, then 52 + (80 - 52) / 2 = 66.
    int32_t position, max, thumb, growAt;
  };
  // Line by line from 1: at 5 the range doubles and the thumb scales with it (4 x 2); it stays
  // ahead of the position until the position catches up, and doubles again at growAt.
  const Step steps[] = {{2, 10, 2, 5},  {3, 10, 3, 5},   {4, 10, 4, 5},   {5, 20, 8, 14},  {6, 20, 8, 14},
                        {8, 20, 8, 14}, {13, 20, 13, 14}, {14, 40, 26, 33}, {40, 80, 52, 66}};
  // The steps share one state, so their order matters: the thumb of 26 at position 14 is twice the
  // 13 that the step before left.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.position);
    EXPECT_TRUE(vbcSetScrollBarPosition(s, st.position));
    EXPECT_EQ(s.value, st.position);
    EXPECT_EQ(s.max, st.max);
    EXPECT_EQ(s.rangeMax, st.max);
    EXPECT_EQ(s.thumb, st.thumb);
    EXPECT_EQ(s.growAt, st.growAt);
  }
  EXPECT_FALSE(vbcSetScrollBarPosition(s, 40));  // unchanged: no Change
  // The end of the result: 100 records and 2 empty rows.
  vbcUpdateScrollRange(s, 1, 100, 2);
  EXPECT_FALSE(s.flags & kScrollGuessing);
  // 100 records plus the 2 empty rows give 102, in place of the guessed 80.
  EXPECT_EQ(s.max, 102);
  EXPECT_TRUE(vbcSetScrollBarPosition(s, 90));
  // With the count known the thumb is the position again, no longer the scaled 52 it had at
  // position 40.
  EXPECT_EQ(s.thumb, 90);
}

TEST(ScrollRange, MaxStaysAtLeastOneSoDoublingEnds) {
  ScrollState s = guessing();
  // Mode 3 takes the number off Max. 10 - 50 would be negative and changes nothing, while 10 - 10
  // below is accepted and raised to 1.
  vbcUpdateScrollRange(s, 3, 50, 0);  // shrinking past 0 is refused
  EXPECT_EQ(s.max, 10);
  vbcUpdateScrollRange(s, 3, 10, 0);
  EXPECT_EQ(s.max, 1);
  s.flags |= kScrollGuessing;
  // A growAt of 1 makes the next move double at once, starting from the smallest Max. A Max of 0
  // would stay 0 however often it was doubled.
  s.thumb = s.growAt = 1;
  EXPECT_TRUE(vbcSetScrollBarPosition(s, 1000));
  // 1 doubled ten times is 1024, the first power of two that reaches 1000.
  EXPECT_EQ(s.max, 1024);
  EXPECT_EQ(s.rangeMax, 1024);
  EXPECT_TRUE(vbcSetScrollBarPosition(s, 2000000000));  // far positions neither loop nor overflow
  // Plain doubling cannot get here: 1073741824 is still below the position, and twice that no
  // longer fits an int32_t.
  EXPECT_GT(s.max, 2000000000);
  // The range given to the bar stops at its own limit while Max goes on, so from here on the two
  // differ.
  EXPECT_EQ(s.rangeMax, kScrollRangeLimit);
  vbcUpdateScrollRange(s, 1, 0, 0);  // an empty result
  EXPECT_EQ(s.max, 1);
}

// A failed check is answered with its message id and a usable state with 0. The second row breaks
// two rules, Max below one and Min above Max, and must report the first of them.
TEST(ScrollRange, ChecksOptionsAndPositionModes) {
  const struct {
    int32_t min, max, small, large;
    uint16_t id;
  } checks[] = {{0, 10, 1, 1, kMsgScrollMinBelowOne}, {1, 0, 1, 1, kMsgScrollMaxBelowOne},
                {5, 4, 1, 1, kMsgScrollMinAboveMax},  {1, 10, 0, 1, kMsgScrollSmallBelowOne},
                {1, 10, 1, 0, kMsgScrollLargeBelowOne}, {1, 10, 1, 1, 0}};
  for (const auto& c : checks) {
    ScrollState s;
    s.min = c.min, s.max = c.max, s.smallChange = c.small, s.largeChange = c.large;
    EXPECT_EQ(vbcResetScrollRange(s, 0, false), c.id);
  }
  ScrollState counted;
  // Option 1 takes Max from the count passed in, so there is nothing to guess.
  counted.maxOption = 1;
  ASSERT_EQ(vbcResetScrollRange(counted, 57, false), 0);
  EXPECT_EQ(counted.max, 57);
  EXPECT_FALSE(counted.flags & kScrollGuessing);
  ScrollState fixed;
  // Option 2 keeps the Max that was set, and the count of 57 is ignored.
  fixed.maxOption = 2, fixed.max = 40;
  ASSERT_EQ(vbcResetScrollRange(fixed, 57, false), 0);
  EXPECT_EQ(fixed.rangeMax, 40);

  const struct {
    uint16_t mode;
    int32_t n, value;
  } moves[] = {{1, 99, 40}, {1, -3, 1}, {1, 7, 7}, {2, 0, 8}, {3, 0, 7}, {4, 0, 40}, {5, 0, 1}};
  // The moves run on from one another. Mode 1 goes to a position held between Min and Max (99
  // becomes 40, -3 becomes 1), modes 2 and 3 step from 7 to 8 and back, and 4 and 5 go to Max and
  // Min.
  for (const auto& m : moves) {
    vbcUpdateScrollPosition(fixed, m.mode, m.n);
    EXPECT_EQ(fixed.value, m.value) << m.mode;
    EXPECT_EQ(fixed.thumb, m.value) << m.mode;
  }
}

// The codes are those of the Windows scroll messages. Each one becomes a distance from the current
// record, so "top" from record 7 is -6, and a page up from record 2 stops at record 1 instead of
// going 5 back.
TEST(ScrollRange, ScrollCodesBecomeWindowMoves) {
  ScrollState s = guessing();
  const struct {
    const char* name;
    uint16_t code;
    int32_t thumb, recNumber;
    bool countKnown, moves;
    int32_t delta;
    bool toEnd;
  } cases[] = {
      {"line up", 0, 0, 7, false, true, -1, false},
      {"line down", 1, 0, 7, false, true, 1, false},
      {"page up", 2, 0, 7, false, true, -5, false},
      {"page up from record 2", 2, 0, 2, false, true, -1, false},
      {"page down", 3, 0, 7, false, true, 5, false},
      {"thumb", 4, 9, 7, false, true, 2, false},
      {"thumb on the guessed Max", 4, 10, 7, false, true, kScrollToEnd - 7, true},
      {"thumb on a known Max", 4, 10, 7, true, true, 3, false},
      {"top", 6, 0, 7, false, true, -6, false},
      {"bottom", 7, 0, 7, false, true, kScrollToEnd - 7, false},
      {"tracking", 5, 3, 7, false, false, 0, false},
      {"end of scroll", 8, 0, 7, false, false, 0, false},
      {"a key", 0x41, 0, 7, false, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 5 is the page size. A thumb dropped on the guessed Max of 10 means the end of the
    // result, not record 10, so the move aims at kScrollToEnd and not finding that record counts
    // as the end. With a known count it is simply 10 - 7 = 3.
    const ScrollMove m = vbcScrollMoveOf(c.code, s, c.thumb, c.recNumber, 5, c.countKnown);
    // Tracking gives no move, so dragging the thumb does not fetch records until it is released
    // with code 4.
    EXPECT_EQ(m.moves, c.moves);
    EXPECT_EQ(m.delta, c.delta);
    EXPECT_EQ(m.notFoundIsEnd, c.toEnd);
  }
}

// Every function is offered the same record number, row and SQL text, and must pass on only what
// its action takes: 42 reaches fRandom alone, and row 3 only the functions that work on a row.
TEST(CommandButton, FunctionsRunTheirActionWithTheirArguments) {
  const struct {
    uint8_t function;
    const char* action;
    CommandTarget target;
    int32_t recNumber;
    int16_t row, before;
    bool sql;
  } cases[] = {
      {0, nullptr, CommandTarget::None, 0, 0, 0, false},
      {1, "fDoQuery", CommandTarget::Query, 0, 0, 0, false},
      {2, "fEndQuery", CommandTarget::Query, 0, 0, 0, false},
      {3, "fNext", CommandTarget::Query, 0, 0, 0, false},
      {4, "fPrevious", CommandTarget::Query, 0, 0, 0, false},
      {5, "fRandom", CommandTarget::Query, 42, 0, 0, false},
      {6, "fNew", CommandTarget::Query, 0, 3, 1, false},
      {7, "fEnterQBE", CommandTarget::Query, 0, 0, 0, false},
      {8, "fClearQBE", CommandTarget::Query, 0, 0, 0, false},
      {9, "fInsert", CommandTarget::Query, 0, 3, 0, false},
      {10, "fUpdate", CommandTarget::Query, 0, 3, 0, false},
      {11, "fDelete", CommandTarget::Query, 0, 3, 0, false},  // the Query's row, not the button's
      {12, "fLock", CommandTarget::Query, 0, 3, 0, false},
      {13, "fTranBegin", CommandTarget::Query, 0, 0, 0, false},
      {14, "fTranCommit", CommandTarget::Query, 0, 0, 0, false},
      {15, "fTranRollback", CommandTarget::Query, 0, 0, 0, false},
      {16, "fExecSQL", CommandTarget::Query, 0, 0, 0, true},
      {17, "fLogon", CommandTarget::Connect, 0, 0, 0, false},
      {18, "fLogoff", CommandTarget::Connect, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.function));
    const CommandFunctionInfo* info = vbcCommandFunction(c.function);
    ASSERT_NE(info, nullptr);
    // The null action of function 0 is compared as an empty text, because a std::string must not
    // be built from a null pointer.
    EXPECT_EQ(info->action ? std::string(info->action) : "", c.action ? c.action : "");
    EXPECT_EQ(info->target, c.target);
    CommandButton button;
    button.function = c.function;
    // The SQL text is set for every function, to show that all but fExecSQL leave it out of their
    // call.
    button.sql = "DELETE FROM T";
    const CommandCall call = vbcCommandCall(button, 42, 1, 3);
    EXPECT_EQ(call.function, c.function);
    EXPECT_EQ(call.recNumber, c.recNumber);
    EXPECT_EQ(call.row, c.row);
    EXPECT_EQ(call.before, c.before);
    EXPECT_EQ(call.sql != nullptr, c.sql);
  }
  // 18 is the last function. A number beyond it gives null, which a caller has to check before
  // using the entry.
  EXPECT_EQ(vbcCommandFunction(19), nullptr);
}

// Two names at once are refused even when the button has no function. Otherwise function 0 needs
// nothing, and the rest need the name of the kind they act on, where an empty text counts as no
// name.
TEST(CommandButton, PressChecks) {
  const struct {
    const char* name;
    CommandButton button;
    uint16_t id;
  } cases[] = {
      {"both names", {"Query1", "Connect1", 1, nullptr}, kMsgQueryAndConnectName},
      {"both names, no function", {"Query1", "Connect1", 0, nullptr}, kMsgQueryAndConnectName},
      {"no function", {nullptr, nullptr, 0, nullptr}, 0},
      {"query function without name", {"", nullptr, 3, nullptr}, kMsgBadQueryName},
      {"logon with only a query name", {"Query1", nullptr, 17, nullptr}, kMsgBadConnectName},
      {"logoff", {nullptr, "Connect1", 18, nullptr}, 0},
      {"exec without SQL", {"Query1", nullptr, 16, ""}, kMsgNoSqlText},
      {"exec", {"Query1", nullptr, 16, "DELETE FROM T"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vbcCheckCommandPress(c.button), c.id);
  }
}

}  // namespace ctl_scroll_test
