// DB_HScroll and DB_VScroll: scroll bars that follow a Query's record window and move it. Their
// instance data (VbcScrollData, 35 bytes):
//
//   offset  width  field
//   0       16     kind (9)
//   2       16     flags (0x0100 the range is guessed)
//   4       32     pQueryName (string handle)
//   8       32     Min            12  32  Max           16  32  SmallChange
//   20      32     LargeChange    24  32  Value         28  8   pMaxOption (0 guess, 1 count, 2 Max)
//   29      32     growAt         33  16  version (2 for a control created new)
//
// The range and position rules are ctl_scroll_range; this file keeps them in step with the
// window's scroll bar and with the Query.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"

inline constexpr uint16_t kVbcScrollDataSize = 35;

// Every scroll bar bound to the Query: reset (at a window fill and on entering or clearing QBE): 0
// or the first failure; ranges (mode 1 count known, 2 grow, 3 shrink by n); positions (mode 1 to
// n, 2 next, 3 previous, 4 Max, 5 Min; Change fires where Value changed): 0 or the first failure.
uint16_t vbcResetScrollBarsOfQuery(HCTL query);
void vbcUpdateScrollBarsOfQuery(HCTL query, uint16_t mode, int32_t n);
uint16_t vbcUpdateScrollBarsOfQuery2(HCTL query, uint16_t mode, int32_t n);
// After the window moved or filled: ranges take a count that has become known, positions follow
// the first record of the window.
void vbcSyncScrollBarsOfQuery(HCTL query);
uint16_t vbcCheckScrollBarRange(HCTL query, HCTL scroll);
void vbcSetScrollBarPosition(HCTL scroll, int32_t position);
