// The per-task registry of controls: one list per kind family and the forms they live on, so that
// controls can name each other ("Query1", "Text1(3)", "Orders.Query1"; letter case does not
// matter), fill design-time drop-downs and name themselves in messages.
//
// A reference without a form binds within the referrer's own form instance; one qualified with a
// form name binds to the primary instance of that form (the first loaded of that name). Names live
// in 80-byte buffers; a name that would not fit (a control name with its array index, a form name
// with "." and a control name) is refused, never cut or written past its buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_list.h"

inline constexpr size_t kVbcNameBytes = 80;

struct VbcFormRecord {
  HCTL form = 0;                 // the form's control handle (first: the match reads it)
  win::HWND formWindow = nullptr;
  uint16_t primary = 0;          // 1 in the main list, 0 a duplicate in the second list
  char* name = nullptr;          // kVbcNameBytes, from the host
  uint16_t controlCount = 0;
  uint16_t duplicateCount = 0;
};

struct VbcControlRecord {
  HCTL control = 0;              // first: the match reads it
  VbcFormRecord* form = nullptr;
  char* nameCache = nullptr;     // kVbcNameBytes, made on first use
};

// The current task's list for the control's kind (read from its instance data), or for a kind.
VbcList* vbcListForControlKind(HCTL control);
VbcList* vbcListForKind(uint16_t kind);

// 0; a control that cannot be recorded (no memory, no task slot) stays unregistered.
uint16_t vbcRegisterControl(HCTL control, uint16_t kind);
void vbcUnregisterControl(HCTL control, uint16_t kind);
// 0, or 31060 when the control is not in the Query list.
uint16_t vbcCheckQueryControl(HCTL control);
VbcControlRecord* vbcFindItemByHandle(HCTL control, VbcList* list);
// The first control of the list the reference names, as seen from the referrer; 0 when none.
HCTL vbcFindQueryByName(VbcControlRecord* referrer, const char* reference, VbcList* list);
// For field controls: 0 with *query set, or 31062.
uint16_t vbcResolveQueryName(HCTL control, const char* reference, HCTL* query);
uint16_t vbcResolveQueryNameHsz(HCTL control, HSZ reference, HCTL* query);
// The connection record whose owner name (read by ownerName) equals name, letter case aside.
void* vbcFindConnectionByName(const char* name, VbcList* connections, const char* (*ownerName)(const void* record));
// The control handle of the control's form, 0 when none.
HCTL vbcFindFormOfControl(HCTL control);
// Adds to a list box the names of the registered Query and ZGrid (or Connect) controls as seen
// from the given control; 0.
uint16_t vbcListQueryNames(HCTL control, win::HWND listBox);
uint16_t vbcListConnectNames(HCTL control, win::HWND listBox);

// Name texts. Buffers hold kVbcNameBytes unless a size is given; false or null: the name does not
// fit (or the control has none).
bool vbcControlNameText(HCTL control, char* buffer);
const char* vbcFormNameText(VbcFormRecord* form);
const char* vbcControlIndexName(bool refresh, VbcControlRecord* record);
bool vbcQualifiedControlName(char* buffer, size_t size, VbcControlRecord* record);
bool vbcControlNameFrom(HCTL referrer, char* buffer, size_t size, VbcControlRecord* record);
bool vbcReferenceMatchesControl(VbcControlRecord* referrer, const char* reference, VbcControlRecord* candidate);
// The name of control as seen from referrer (both handles); false when it does not fit.
bool vbcControlNameFromHandles(HCTL referrer, HCTL control, char* buffer, size_t size);
