// Scroll bar range, position and moves (see ctl_scroll_range.h).
#include "zblink/controls/ctl_scroll_range.h"

#include <algorithm>
#include <limits>

#include "zblink/controls/ctl_messages.h"

namespace {

// Works out the range, thumb and value of a record scroll bar on a plain ScrollState, with no
// window or Query calls. A reset chooses Max, range updates adjust it as the count becomes known
// or changes, and position updates turn a mode into a position for vbcSetScrollBarPosition. That
// function moves the thumb and is where a guessed range grows. vbcScrollMoveOf goes the other way,
// turning a scroll code into a record move without changing the state.
constexpr int32_t kScrollInt32Max = std::numeric_limits<int32_t>::max();

void showScrollRange(ScrollState& s) {
  s.rangeMin = s.min;
  s.rangeMax = std::min(s.max, kScrollRangeLimit);
}

// Doubles Max, and again until it passes position; the factor it grew by.
int64_t growGuessedMax(ScrollState& s, int32_t position) {
  // Starting from at least 1 lets the doubling end, since zero would stay zero. The product is
  // 64-bit because a large Max doubled leaves int32. Max 10 with position 25 goes to 20, then 40,
  // and returns factor 4.
  int64_t max = std::max(s.max, 1);
  int64_t factor = 1;
  do {
    max *= 2;
    factor *= 2;
  } while (max <= position);
  s.max = static_cast<int32_t>(std::min<int64_t>(max, kScrollInt32Max));
  return factor;
}

}  // namespace

uint16_t vbcScrollRangeError(const ScrollState& s) {
  if (s.min < 1) return kMsgScrollMinBelowOne;
  if (s.max < 1) return kMsgScrollMaxBelowOne;
  if (s.min > s.max) return kMsgScrollMinAboveMax;
  if (s.smallChange < 1) return kMsgScrollSmallBelowOne;
  if (s.largeChange < 1) return kMsgScrollLargeBelowOne;
  return 0;
}

uint16_t vbcResetScrollRange(ScrollState& s, int32_t recordCount, bool qbeMode) {
  if (uint16_t rc = vbcScrollRangeError(s)) return rc;
  // Option 2, and option 1 in QBE mode, leave Max as it stands, and the range no longer counts as
  // guessed.
  s.flags &= static_cast<uint16_t>(~kScrollGuessing);
  if (s.maxOption == 1 && !qbeMode) {
    s.max = std::max(recordCount, 1);
  } else if (s.maxOption == 0) {
    s.flags |= kScrollGuessing;
    s.max = 10;
    s.growAt = 5;
  }
  // Thumb and Value go back to 1 only when the shown range differs, so a reset to the same range
  // keeps the position.
  if (s.rangeMin != s.min || s.rangeMax != std::min(s.max, kScrollRangeLimit)) {
    showScrollRange(s);
    s.thumb = 1;
    s.value = 1;
  }
  return 0;
}

void vbcUpdateScrollRange(ScrollState& s, uint16_t mode, int32_t n, int32_t emptyRows) {
  const int64_t max = s.max;
  switch (mode) {
    case 1:
      s.flags &= static_cast<uint16_t>(~kScrollGuessing);
      s.max = static_cast<int32_t>(std::min<int64_t>(int64_t{n} + emptyRows, kScrollInt32Max));
      break;
    case 2:
      // Growth that would reach the limit is dropped whole, not cut: 32760 grown by 10 stays
      // 32760.
      if (max + n < kScrollRangeLimit) s.max = static_cast<int32_t>(max + n);
      break;
    case 3:
      if (max - n >= 0) s.max = static_cast<int32_t>(max - n);
      break;
    default: break;
  }
  s.max = std::max(s.max, 1);  // an empty result still has a range of one, and doubling ends
  showScrollRange(s);
}

bool vbcUpdateScrollPosition(ScrollState& s, uint16_t mode, int32_t n) {
  int32_t position = s.value;
  switch (mode) {
    // std::clamp needs its low bound not above its high one, and a range update can leave Max
    // below Min, so Min then serves as both.
    case 1: position = std::clamp(n, s.min, std::max(s.min, s.max)); break;
    case 2: position = std::min(s.value + 1, s.max); break;
    case 3: position = std::max(s.value - 1, s.min); break;
    case 4: position = s.max; break;
    case 5: position = s.min; break;
    default: return false;
  }
  return vbcSetScrollBarPosition(s, position);
}

bool vbcSetScrollBarPosition(ScrollState& s, int32_t position) {
  if (!(s.flags & kScrollGuessing) || position < s.value) {
    s.thumb = position;
  } else if (s.thumb > position) {
    // The scaled thumb is ahead of the position already: nothing to draw.
  } else if (s.thumb < s.growAt && position < s.growAt) {
    s.thumb = position;
  } else {
    // Say Value and thumb are 4, Max 10, growAt 5, and position 5 arrives. Max becomes 20, the
    // thumb 4 * 2 = 8, and growAt 8 + (20 - 8) / 2 = 14. Positions 6 and 7 then leave the thumb at
    // 8, and it moves again from position 9.
    const int64_t factor = growGuessedMax(s, position);
    showScrollRange(s);
    s.thumb = static_cast<int32_t>(std::min<int64_t>(int64_t{s.thumb} * factor, kScrollInt32Max));
    s.growAt = static_cast<int32_t>(s.thumb + (int64_t{s.max} - s.thumb) / 2);
  }
  const bool changed = s.value != position;
  s.value = position;
  return changed;
}

ScrollMove vbcScrollMoveOf(uint16_t code, const ScrollState& s, int32_t thumbPosition, int32_t recNumber,
                           int32_t rowCount, bool countKnown) {
  // Subtracting the current record makes recNumber + delta land exactly on kScrollToEnd, so the
  // sum stays within int32.
  const int32_t toEnd = kScrollToEnd - recNumber;
  switch (code) {
    case 0: return {true, -1, false};
    case 1: return {true, 1, false};
    // With 10 rows at record 4 the move is -3; at record 1 or below it is 0.
    case 2: return {true, -std::min(rowCount, std::max(recNumber - 1, 0)), false};
    case 3: return {true, rowCount, false};
    case 4: {
      const bool guessedEnd = thumbPosition == s.max && s.max < 65536 && s.maxOption == 0 && !countKnown;
      return guessedEnd ? ScrollMove{true, toEnd, true} : ScrollMove{true, thumbPosition - recNumber, false};
    }
    case 6: return {true, 1 - recNumber, false};
    case 7: return {true, toEnd, false};
    default: return {};
  }
}
