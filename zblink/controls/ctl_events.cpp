// Firing events (see ctl_events.h). The window is taken before the event and the host asked for its
// control afterwards: a destroyed control, or a window now reused by another, reads as gone.
#include "zblink/controls/ctl_events.h"

#include <cstring>

#include "platform/user/input.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_choice_field.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/ctl_services.h"

namespace {

// Events reach Basic through one checked routine: the specific firing routines keep their values
// on the stack, pass pointers to them and hand back its result. vbcOnFieldChange builds an edit on
// top of this: it fires the event, rereads the field's state, locks the record of a still
// unchanged row, then marks the control and its row changed and, in QBE mode, stores the
// condition. The order matters, since a handler may destroy the field and a failed lock must leave
// the row unmarked. This shared variable holds the routine that does the locking.
VbcRowLocker gRowLocker = vbcLockRowRecord;

// The high bit of GetKeyState tells that the key is down; the low bit, which vbcFireKeyPress reads
// for Caps Lock, is its toggle.
bool isKeyDown(int key) { return (win::GetKeyState(key) & 0x8000) != 0; }

// Row states of a field control (its pRecState).
enum : int16_t {
  // Each changed state is its unchanged one plus 1 (2 to 3, 4 to 5, 6 to 7).
  // vbcPropagateFieldChange counts on that when it moves a row.
  kRowLoading = 1, kRowShown = 2, kRowShownChanged = 3, kRowNew = 4, kRowNewChanged = 5, kRowInserted = 6,
  kRowInsertedChanged = 7, kRowMoving = 8, kRowBusy = 9, kRowCleared = 11,
};

// In these states a change is not taken as an edit: vbcOnFieldChange still fires the event, but
// then neither locks nor marks.
bool isQuietState(int16_t state) {
  return state == 0 || state == kRowLoading || state == kRowMoving || state == kRowBusy || state == kRowCleared;
}

// A single one of these flags stops vbcOnFieldChange after the event, whatever the row state is.
constexpr uint16_t kQuietFlags = FF_MOVING | FF_COMPARE | FF_REREAD | FF_RESTORE | FF_QBEENTER;

// pQBEValue's slot in each text kind's property table.
uint16_t qbeSlotOf(uint16_t kind) { return kind == kKindList ? 26 : 27; }

// The text is owned here and freed after the set, whether or not the host accepted it.
uint16_t takeQbeValue(HCTL field) {
  char* text = nullptr;
  const uint16_t kind = vbcControlKind(field);
  const bool choice = kind == kKindCheck || kind == kKindRadioGroup;  // their condition is a list
  if (const uint16_t id = choice ? vbcChoiceQbeText(field, &text) : vbcFieldValueText(field, &text)) return id;
  if (!text) return 0;  // kinds whose condition this layer does not build
  const uint16_t result = vbcHost().s4_setControlProperty(field, qbeSlotOf(vbcControlKind(field)),
                                                          reinterpret_cast<intptr_t>(text));
  vbcPoolFree(text);
  return result ? kMsgHostSetProperty : 0;
}

// A failed lookup gives 0 and its message id is dropped, so callers treat the field as one without
// a Query.
HCTL queryOfField(HCTL field) {
  const uint8_t* data = vbcInstanceData(field);
  HCTL query = 0;
  if (!data || vbcResolveQueryNameHsz(field, vbcGet32(data, kOffFieldQueryName), &query) != 0) return 0;
  return query;
}

}  // namespace

int32_t vbcFireEventChecked(HCTL control, uint16_t event, void* params) {
  const VbHostServices& h = vbcHost();
  win::HWND window = h.s11_getControlHwnd(control);
  int32_t result = h.s3_fireEvent(control, event, params);
  // A window of 0 at the start also gives -1, although the event has fired, because nothing could
  // then show that the control still exists.
  if (!window || h.s25_getHwndControl(window) != control) return -1;
  return result;
}

int32_t vbcFirePlainEvent(HCTL control, uint16_t event) { return vbcFireEventChecked(control, event, nullptr); }

int32_t vbcFireErrorEvent(HCTL target, HCTL source, uint16_t event) {
  char name[2 * kVbcNameBytes] = {};
  if (!vbcControlNameFromHandles(target, source, name, sizeof name)) name[0] = '\0';
  const VbHostServices& h = vbcHost();
  HLSTR text = h.s20_createHlstr(name, static_cast<uint16_t>(std::strlen(name)));
  void* params[] = {&text};
  int32_t result = vbcFireEventChecked(target, event, params);
  // The string belongs to this routine, not to the control, so it is released even when the
  // handler destroyed the target.
  h.s22_destroyHlstr(text);
  return result;
}

uint16_t vbcGetShiftState() {
  return static_cast<uint16_t>((isKeyDown(win::VK_SHIFT) ? 1 : 0) | (isKeyDown(win::VK_CONTROL) ? 2 : 0) |
                               (isKeyDown(win::VK_MENU) ? 4 : 0));
}

int32_t vbcFireKeyPress(HCTL control, uint16_t key, uint16_t event) {
  const bool caps = (win::GetKeyState(win::VK_CAPITAL) & 1) != 0;
  const auto c = static_cast<char>(key);
  // Codes from 0x100 up would lose bits in the char. With Caps Lock on and Shift up, 'a' (97) goes
  // out as 'A' (65); with both active it stays 97.
  if (key < 0x100 && caps != isKeyDown(win::VK_SHIFT) && win::IsCharLower(c))
    key = static_cast<uint8_t>(win::AnsiUpperChar(c));
  int16_t code = static_cast<int16_t>(key);
  void* params[] = {&code};
  return vbcFireEventChecked(control, event, params);
}

int32_t vbcFireKeyUpDown(HCTL control, uint16_t key, uint16_t event) {
  int16_t code = static_cast<int16_t>(key);
  int16_t shift = static_cast<int16_t>(vbcGetShiftState());
  void* params[] = {&shift, &code};
  return vbcFireEventChecked(control, event, params);
}

int32_t vbcFireMouseEvent(HCTL control, uint16_t button, uint32_t position, uint16_t event) {
  const VbHostServices& h = vbcHost();
  int16_t buttons = static_cast<int16_t>(button & 0x03);
  int16_t shift = static_cast<int16_t>(vbcGetShiftState());
  // Each half is read as signed, so a point left of or above the origin stays negative: 0xFFFF is
  // -1, not 65535. A position of 0x0014000A gives x = 10 and y = 20 pixels before the conversion.
  float x = static_cast<float>(h.s26_xPixelsToTwips(static_cast<int16_t>(position & 0xFFFF)));
  float y = static_cast<float>(h.s27_yPixelsToTwips(static_cast<int16_t>(position >> 16)));
  void* params[] = {&y, &x, &shift, &buttons};
  return vbcFireEventChecked(control, event, params);
}

int32_t vbcFireFetch(HCTL query, int16_t row) {
  int16_t index = row;
  void* params[] = {&index};
  return vbcFireEventChecked(query, kQueryEventFetch, params);
}

int32_t vbcFireRecLeave(HCTL query, int32_t recordNumber, int16_t row) {
  if (recordNumber == -1) return 0;
  int16_t index = row, abort = 0;
  void* params[] = {&abort, &index};
  // The handler sets the local abort through its pointer. The destroyed case is tested first and
  // wins over whatever was written there.
  if (vbcFireEventChecked(query, kQueryEventRecLeave, params) == -1) return -1;
  return abort != 0 ? 1 : 0;
}

uint16_t vbcAttachFieldToQuery(HCTL field, HCTL* query) {
  *query = 0;
  const uint8_t* data = vbcInstanceData(field);
  if (!data) return kMsgBadQueryName;
  const HSZ name = vbcGet32(data, kOffFieldQueryName);
  if (!vbcHszText(name)) return kMsgBadQueryName;
  if (const uint16_t id = vbcResolveQueryNameHsz(field, name, query)) return id;
  VbcQueryData q = vbcQueryData(*query);
  if (!q.valid()) return kMsgNotQueryControl;
  if (!q.rows()) {
    if (const uint16_t id = vbcBindQueryFields(*query)) {
      q.setRowIndex(-1);
      return id;
    }
    // The pointer taken before the binding is not relied on after it; the row number is read
    // through a fresh one.
    data = vbcInstanceData(field);
  }
  q.setRowIndex(static_cast<int16_t>(vbcGet16(data, kOffFieldRow)));
  return 0;
}

void vbcSetFieldRowLocker(VbcRowLocker locker) { gRowLocker = locker ? locker : vbcLockRowRecord; }

void vbcPropagateFieldChange(HCTL field) {
  uint8_t* data = vbcInstanceData(field);
  if (!data) return;
  const auto state = static_cast<int16_t>(vbcGet16(data, kOffFieldRecState));
  // The row is in its changed state already, so only this control still needs its mark.
  if (state == kRowShownChanged || state == kRowNewChanged || state == kRowInsertedChanged) {
    vbcPut16(data, kOffChanged, 1);
    return;
  }
  if (state != kRowShown && state != kRowNew && state != kRowInserted) return;
  // Set before the Query is looked up, so the control keeps its mark even when its row cannot be
  // determined.
  vbcPut16(data, kOffChanged, 1);
  // The controls of the row: those bound to the same Query in the same row.
  const HCTL query = queryOfField(field);
  const uint16_t row = vbcGet16(data, kOffFieldRow);
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!query || !slot || !slot->fieldList) return;
  for (void* item : slot->fieldList->items()) {
    const HCTL other = static_cast<VbcControlRecord*>(item)->control;
    uint8_t* d = vbcInstanceData(other);
    if (!d || vbcGet16(d, kOffFieldRow) != row || queryOfField(other) != query) continue;
    // Only controls still in the field's state move on, for example from 2 to 3; one that is
    // loading or already changed keeps its own.
    if (static_cast<int16_t>(vbcGet16(d, kOffFieldRecState)) == state)
      vbcPut16(d, kOffFieldRecState, static_cast<uint16_t>(state + 1));
  }
}

uint16_t vbcOnFieldChange(HCTL field, uint16_t event) {
  if (!(vbcFieldFlags(field) & FF_CREATED)) return 0;
  // The control is gone: its Query's error properties cannot take the failure, Basic can.
  if (vbcFirePlainEvent(field, event) == -1) return static_cast<uint16_t>(vbcReportToBasic(kMsgFormDestroyed));
  // Read after the event, since the handler may have changed the state or the flags.
  const uint8_t* data = vbcInstanceData(field);
  const auto state = static_cast<int16_t>(vbcGet16(data, kOffFieldRecState));
  if ((vbcGet16(data, kOffFieldFlags) & kQuietFlags) || isQuietState(state)) return 0;
  const HCTL query = queryOfField(field);
  if (!query) return 0;
  // Only an unchanged shown record is locked. Once the row is in state 3, further edits skip this
  // step.
  if (state == kRowShown) {
    // 1: the locking reported its failure itself.
    if (const uint16_t id = gRowLocker(field)) return id == 1 ? 0 : vbcReportControlError(field, id);
  }
  vbcPropagateFieldChange(field);
  VbcQueryData q = vbcQueryData(query);
  if (q.valid() && (q.state() & kQueryQbe)) {
    if (const uint16_t id = takeQbeValue(field)) return vbcReportControlError(field, id);
  }
  return 0;
}
