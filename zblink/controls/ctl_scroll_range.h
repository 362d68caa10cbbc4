// The range and position of a scroll bar bound to a Query. While the number of records is not
// known (pMaxOption 0) the range is a guess: Max starts at 10 and is doubled whenever the position
// passes growAt, the thumb scaled with it, until the end of the result gives the real count.
// Invariant: Max is never below 1, so doubling always passes a new position.
//
// Scroll codes (of the reflected scroll messages) become moves of the Query's record window:
//   0 line up -1, 1 line down +1, 2 page up -rowCount (not before record 1), 3 page down
//   +rowCount, 4 thumb position (to the end when dropped on a guessed Max), 6 top, 7 bottom;
//   5 (tracking) and 8 (end of scroll) are left to the default processing.
#pragma once

#include <cstdint>

inline constexpr uint16_t kScrollGuessing = 0x0100;
inline constexpr int32_t kScrollRangeLimit = 32767;
// A move this far goes to the end of the result.
inline constexpr int32_t kScrollToEnd = 2147483646;

// The fields of a scroll bar's instance data that its range and position use, and the bar's own
// range and thumb as the window shows them.
struct ScrollState {
  uint16_t flags = 0;
  int32_t min = 1, max = 10, smallChange = 1, largeChange = 1, value = 1;
  uint8_t maxOption = 0;
  int32_t growAt = 5;
  // The window's scroll bar.
  int32_t rangeMin = 0, rangeMax = 0, thumb = 0;
};

// The range properties' checks: 0, or 31097 (Min < 1), 31098 (Max < 1), 31099 (Min > Max),
// 31101 (SmallChange < 1), 31102 (LargeChange < 1).
uint16_t vbcScrollRangeError(const ScrollState& s);
// Resetting at a window fill and on entering or clearing QBE: the checks, then Max by pMaxOption
// (recordCount is the database count, used for option 1 outside QBE mode). 0 or a check's id.
uint16_t vbcResetScrollRange(ScrollState& s, int32_t recordCount, bool qbeMode);
// Range updates: mode 1 the count n is known (Max = n + emptyRows), 2 grow by n, 3 shrink by n.
void vbcUpdateScrollRange(ScrollState& s, uint16_t mode, int32_t n, int32_t emptyRows);
// Position updates: mode 1 to n, 2 one forward, 3 one back, 4 to Max, 5 to Min. True when Value
// changed (Change fires).
bool vbcUpdateScrollPosition(ScrollState& s, uint16_t mode, int32_t n);
// Moves the bar to position, growing a guessed range as needed. True when Value changed.
bool vbcSetScrollBarPosition(ScrollState& s, int32_t position);

// The window move a scroll code asks for.
struct ScrollMove {
  bool moves = false;          // false: only the default processing
  int32_t delta = 0;
  bool notFoundIsEnd = false;  // a jump to a guessed end: "record not found" is no failure
};
// thumbPosition: where the thumb was dropped (code 4).
ScrollMove vbcScrollMoveOf(uint16_t code, const ScrollState& s, int32_t thumbPosition, int32_t recNumber,
                           int32_t rowCount, bool countKnown);
