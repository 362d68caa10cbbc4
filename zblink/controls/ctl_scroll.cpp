// The scroll-bar controls (see ctl_scroll.h).
#include "zblink/controls/ctl_scroll.h"

#include <vector>

#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_scroll_range.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_window.h"

namespace {

// Keeps scroll bars and the Query they name in step, in both directions. Scrolling, keys and a
// Value set at run time become relative moves of the Query's record window. In the other
// direction, the functions called for a Query find its bars by resolving the Query name of each
// registered bar, then load a ScrollState, let the range functions change it and store it back.
// The property code and the window procedure share passing flags that tell form loading and
// default values from real changes.
constexpr uint8_t kOffScrollFlags = 2, kOffScrollMin = 8, kOffScrollMax = 12, kOffScrollSmall = 16,
                  kOffScrollLarge = 20, kOffScrollValue = 24, kOffScrollMaxOption = 28, kOffScrollGrowAt = 29,
                  kOffScrollVersion = 33;
// The fields are packed: a single byte at 28 puts the next 32-bit field at 29, unaligned, so they
// are read and written through the vbcGet and vbcPut helpers.
static_assert(kOffScrollVersion + 2 == kVbcScrollDataSize);
constexpr uint16_t kSlotScrollValue = 20, kSlotScrollMaxOption = 21;
constexpr uint16_t kScrollEventChange = 0;
// The procedures' passing flags: a form is being loaded, defaults are being applied.
constexpr uint8_t kScrollLoading = 0x01, kScrollDefaults = 0x08;

// One set of flags serves all scroll bars, so whoever raises a flag must have it lowered before
// another bar's properties are handled.
uint8_t& scrollPassing() {
  static uint8_t flags = 0;
  return flags;
}

ScrollState loadScroll(HCTL scroll) {
  ScrollState s;
  const uint8_t* d = vbcInstanceData(scroll);
  if (!d) return s;
  s.flags = vbcGet16(d, kOffScrollFlags);
  s.min = static_cast<int32_t>(vbcGet32(d, kOffScrollMin));
  s.max = static_cast<int32_t>(vbcGet32(d, kOffScrollMax));
  s.smallChange = static_cast<int32_t>(vbcGet32(d, kOffScrollSmall));
  s.largeChange = static_cast<int32_t>(vbcGet32(d, kOffScrollLarge));
  s.value = static_cast<int32_t>(vbcGet32(d, kOffScrollValue));
  s.maxOption = vbcGet8(d, kOffScrollMaxOption);
  s.growAt = static_cast<int32_t>(vbcGet32(d, kOffScrollGrowAt));
  // Range and thumb are not in the instance data; the window is their only store.
  const win::HWND w = vbcHost().s11_getControlHwnd(scroll);
  win::GetScrollRange(w, win::SB_CTL, &s.rangeMin, &s.rangeMax);
  s.thumb = win::GetScrollPos(w, win::SB_CTL);
  return s;
}

// Writes back only what the range functions may change here: flags, Max, Value, the growth point
// and the window's range and thumb. A change to another ScrollState field would be lost.
void storeScroll(HCTL scroll, const ScrollState& s) {
  uint8_t* d = vbcInstanceData(scroll);
  if (!d) return;
  vbcPut16(d, kOffScrollFlags, s.flags);
  vbcPut32(d, kOffScrollMax, static_cast<uint32_t>(s.max));
  vbcPut32(d, kOffScrollValue, static_cast<uint32_t>(s.value));
  vbcPut32(d, kOffScrollGrowAt, static_cast<uint32_t>(s.growAt));
  const win::HWND w = vbcHost().s11_getControlHwnd(scroll);
  int shownMin = 0, shownMax = 0;
  win::GetScrollRange(w, win::SB_CTL, &shownMin, &shownMax);
  // The range goes first because Windows clips a position to the current range: with 0 to 10 shown
  // and 0 to 20 wanted, setting thumb 15 first would leave it at 10. Unchanged values are skipped
  // to spare a redraw.
  if (shownMin != s.rangeMin || shownMax != s.rangeMax) win::SetScrollRange(w, win::SB_CTL, s.rangeMin, s.rangeMax, win::TRUE);
  if (win::GetScrollPos(w, win::SB_CTL) != s.thumb) win::SetScrollPos(w, win::SB_CTL, s.thumb, win::TRUE);
}

// The Query the scroll bar names, as seen from its form: 0, or 31062.
uint16_t scrollQuery(HCTL scroll, HCTL* query) {
  // The name is resolved anew on each call, so a renamed or reloaded Query needs no notice to the
  // bar. On failure *query is 0.
  const uint8_t* d = vbcInstanceData(scroll);
  const char* name = d ? vbcHszText(vbcGet32(d, kOffQueryName)) : nullptr;
  VbcList* bars = vbcListForKind(kKindScroll);
  *query = name && bars ? vbcFindQueryByName(vbcFindItemByHandle(scroll, bars), name, vbcListForKind(kKindQuery)) : 0;
  return *query ? 0 : kMsgBadQueryName;
}

// The scroll bars bound to query.
std::vector<HCTL> boundScrollBars(HCTL query) {
  std::vector<HCTL> bars;
  VbcList* list = vbcListForKind(kKindScroll);
  if (!list) return bars;
  // The handles are copied out, so callers that fire events walk this copy and not the registry's
  // list.
  for (void* item : list->items()) {
    const HCTL scroll = static_cast<VbcControlRecord*>(item)->control;
    HCTL bound = 0;
    if (scrollQuery(scroll, &bound) == 0 && bound == query) bars.push_back(scroll);
  }
  return bars;
}

// Sets the position and fires Change when Value changed: false when the bar went away.
bool moveBar(HCTL scroll, ScrollState& s, int32_t position, bool viaMode, uint16_t mode) {
  const bool changed = viaMode ? vbcUpdateScrollPosition(s, mode, position) : vbcSetScrollBarPosition(s, position);
  // Stored before the event, so a Change handler already reads the new Value.
  storeScroll(scroll, s);
  return !changed || vbcFirePlainEvent(scroll, kScrollEventChange) != -1;
}

void setDefaults(HCTL scroll) {
  uint8_t* d = vbcInstanceData(scroll);
  if (!d) return;
  const ScrollState s;
  vbcPut32(d, kOffScrollMin, static_cast<uint32_t>(s.min));
  vbcPut32(d, kOffScrollMax, static_cast<uint32_t>(s.max));
  vbcPut32(d, kOffScrollSmall, static_cast<uint32_t>(s.smallChange));
  vbcPut32(d, kOffScrollLarge, static_cast<uint32_t>(s.largeChange));
  vbcPut32(d, kOffScrollValue, static_cast<uint32_t>(s.value));
  vbcPut8(d, kOffScrollMaxOption, s.maxOption);
  vbcPut32(d, kOffScrollGrowAt, static_cast<uint32_t>(s.growAt));
}

// Moves the Query's window as the scroll code asks; the failure is reported.
uint16_t scrollTheQuery(HCTL scroll, uint16_t code, int32_t thumbPosition) {
  HCTL query = 0;
  uint16_t id = scrollQuery(scroll, &query);
  VbcQueryData q = vbcQueryData(query);
  // The tests run in order and the first failure is kept; the Query's data is consulted only once
  // the name has resolved.
  if (id == 0 && !q.valid()) id = kMsgBadQueryName;
  if (id == 0 && q.hdbc() == 0) id = kMsgNoQueryConnection;
  if (id == 0 && q.hstmt() == 0) id = kMsgNoStatement;
  if (id != 0) return vbcReportControlError(scroll, id);
  const ScrollMove move = vbcScrollMoveOf(code, loadScroll(scroll), thumbPosition, q.recNumber(),
                                          static_cast<int32_t>(q.rowCount()), q.countKnown());
  if (!move.moves) return 0;
  vbcSetWaitCursor(true);
  vbcClearControlError(query);
  id = vbcQueryMoveWindow(query, move.delta);
  // For a move marked notFoundIsEnd, running out of records is the expected end and no error.
  if (move.notFoundIsEnd && id == kMsgRecordNotFound) id = 0;
  vbcSetWaitCursor(false);
  return id == 0 || id == kVbcQuiet ? 0 : vbcReportControlError(scroll, id);
}

bool isArrowKey(win::WPARAM key) { return key >= 0x25 && key <= 0x28; }

// A bar still being loaded from its form is not registered yet.
bool beingLoaded(HCTL scroll) {
  VbcList* bars = vbcListForKind(kKindScroll);
  return bars == nullptr || vbcFindItemByHandle(scroll, bars) == nullptr;
}

int32_t scrollSetProperty(HCTL scroll, win::WPARAM slot) {
  // While defaults are applied or a form is loading, Value is only stored; otherwise setting it at
  // run time moves the Query.
  if (slot == kSlotScrollValue && !(scrollPassing() & (kScrollDefaults | kScrollLoading)) && vbcIsRunTime()) {
    HCTL query = 0;
    if (scrollQuery(scroll, &query) != 0) return vbcReportControlError(scroll, kMsgBadQueryName);
    VbcQueryData q = vbcQueryData(query);
    if (q.valid() && q.hstmt() != 0) {
      const int32_t value = static_cast<int32_t>(vbcGet32(vbcInstanceData(scroll), kOffScrollValue));
      // Value is a record number and the move is relative: Value 25 with record 20 current moves
      // by 5.
      const uint16_t id = vbcQueryMoveWindow(query, value - q.recNumber());
      if (id != 0 && id != kVbcQuiet) return vbcReportControlError(scroll, id);
    }
  } else if (slot == kSlotScrollMaxOption) {
    uint8_t* d = vbcInstanceData(scroll);
    if (d && vbcGet8(d, kOffScrollMaxOption) == 0) {
      // With pMaxOption 0 the maximum is a guess, starting at 10, until the Query's record count
      // is known.
      vbcPut16(d, kOffScrollFlags, vbcGet16(d, kOffScrollFlags) | kScrollGuessing);
      // Max is saved before pMaxOption: a Max loaded with the form stays, so it loads back as saved.
      if (!beingLoaded(scroll)) vbcPut32(d, kOffScrollMax, 10);
    }
  }
  return -2;  // the default processing follows
}

}  // namespace

uint16_t vbcCheckScrollBarRange(HCTL query, HCTL scroll) {
  ScrollState s = loadScroll(scroll);
  VbcQueryData q = vbcQueryData(query);
  const bool qbe = q.valid() && q.has(kQueryQbe);
  int32_t count = 0;
  // The count is fetched only when it will be used: pMaxOption 1, no QBE and a consistent range.
  // Otherwise 0 is passed on.
  if (s.maxOption == 1 && !qbe && vbcScrollRangeError(s) == 0) {
    if (uint16_t id = vbcGetRecordCount(query, &count)) return id;
  }
  if (uint16_t id = vbcResetScrollRange(s, count, qbe)) return id;
  storeScroll(scroll, s);
  return 0;
}

uint16_t vbcResetScrollBarsOfQuery(HCTL query) {
  for (HCTL scroll : boundScrollBars(query))
    if (uint16_t id = vbcCheckScrollBarRange(query, scroll)) return vbcReportControlError(scroll, id);
  return 0;
}

void vbcUpdateScrollBarsOfQuery(HCTL query, uint16_t mode, int32_t n) {
  // Empty rows matter in mode 1 only, and are counted once for all the bars.
  const int32_t empty = mode == 1 ? vbcCountEmptyRows(query) : 0;
  for (HCTL scroll : boundScrollBars(query)) {
    ScrollState s = loadScroll(scroll);
    vbcUpdateScrollRange(s, mode, n, empty);
    storeScroll(scroll, s);
  }
}

uint16_t vbcUpdateScrollBarsOfQuery2(HCTL query, uint16_t mode, int32_t n) {
  for (HCTL scroll : boundScrollBars(query)) {
    ScrollState s = loadScroll(scroll);
    // Unlike the range update above, this fires Change, and a handler may remove the bar; the walk
    // then stops.
    if (!moveBar(scroll, s, n, true, mode)) return kVbcQuiet;
  }
  return 0;
}

void vbcSyncScrollBarsOfQuery(HCTL query) {
  VbcQueryData q = vbcQueryData(query);
  if (!q.valid()) return;
  for (HCTL scroll : boundScrollBars(query)) {
    ScrollState s = loadScroll(scroll);
    // A guessed maximum gives way to the real count. This comes before the positioning below, so
    // that the thumb is placed within the final range.
    if (q.countKnown() && (s.flags & kScrollGuessing) && s.maxOption == 0) {
      vbcUpdateScrollRange(s, 1, q.recCount(), vbcCountEmptyRows(query));
      storeScroll(scroll, s);
    }
  }
  if (q.recNumber() > 0) vbcUpdateScrollBarsOfQuery2(query, 1, q.recNumber());
}

void vbcSetScrollBarPosition(HCTL scroll, int32_t position) {
  ScrollState s = loadScroll(scroll);
  moveBar(scroll, s, position, false, 0);
}

ZB_EXPORT int32_t SCROLLCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                                win::LPARAM lParam) noexcept {
  switch (message) {
    case VBM_INITIALIZE: {
      scrollPassing() |= kScrollDefaults;
      setDefaults(control);
      const int32_t r = vbcControlProc(kKindScroll, control, window, message, wParam, lParam);
      scrollPassing() &= static_cast<uint8_t>(~kScrollDefaults);
      return r;
    }
    case VBM_CREATED:
      // A new bar is stamped with version 2, while one loaded from a form keeps the version it
      // has. Loading ends here, having begun with the first VBM_LOADPROPERTY.
      if (!(scrollPassing() & kScrollLoading))
        if (uint8_t* d = vbcInstanceData(control)) vbcPut16(d, kOffScrollVersion, 2);
      scrollPassing() &= static_cast<uint8_t>(~kScrollLoading);
      break;
    case VBM_LOADPROPERTY: scrollPassing() |= kScrollLoading; break;
    case VBM_GETPROPERTYHSZ:
      // Value follows the Query's record window and is set to 1 when a loaded form binds the bar:
      // the form keeps none (a Value loaded at run time would move a Query that has run nothing).
      if (wParam != kSlotScrollValue) break;
      if (lParam) *reinterpret_cast<HSZ*>(lParam) = 0;
      return 0;
    case VBM_SETPROPERTY:
      // -2 lets the default processing follow; any other result is returned at once and skips it.
      if (int32_t r = scrollSetProperty(control, wParam); r != -2) return r;
      break;
    case VBM_REFLECT + win::WM_HSCROLL:
    case VBM_REFLECT + win::WM_VSCROLL: {
      const uint16_t code = static_cast<uint16_t>(win::GET_WM_SCROLL_CODE(wParam));
      // Dragging does not move the Query at each step; it moves when the thumb is released, which
      // arrives as another code.
      if (code != win::SB_THUMBTRACK && code != win::SB_ENDSCROLL)
        scrollTheQuery(control, code, win::GET_WM_SCROLL_POS(wParam));
      break;
    }
    case win::WM_KEYDOWN:
      // The key code is passed in place of a scroll code, 0x22 for Page Down for example. Arrow
      // keys go straight to the default processing.
      if (!isArrowKey(wParam)) scrollTheQuery(control, static_cast<uint16_t>(wParam), 0);
      break;
    default: break;
  }
  return vbcControlProc(kKindScroll, control, window, message, wParam, lParam);
}
