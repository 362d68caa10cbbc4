// The per-task registry of controls and forms, and name resolution (see ctl_registry.h).
// Invariants: a control is registered at most once; every control record's form record is listed
// or null; primary form names are unique (letter case aside); a duplicate carries the name of a
// primary with another form handle. A form record lives while a control record points to it, and a
// primary with duplicates until its last duplicate goes.
#include "zblink/controls/ctl_registry.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_services.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Keeps the task's controls in lists by kind, ties each to a record of the form it sits on, and
// resolves names such as "Form.Name(3)" to handles. Registering finds the form through the parent
// windows, shares or creates its record and counts the control there; unregistering undoes this
// and may release the form. Names are fetched from the host and composed into text, which the
// lookups compare without regard to case. The lists come from the task slot, so without a slot
// lookups find nothing and registration does nothing.
constexpr win::UINT kListBoxAddString = win::LB_ADDSTRING;

bool sameNameI(const char* a, const char* b) { return a && b && utlStrCmpI(a, b) == 0; }

template <class T>
T* newPoolRecord() {
  void* block = nullptr;
  if (vbcPoolAllocZero(&block, sizeof(T)) != 0) return nullptr;
  return new (block) T{};
}

char* newNameBuffer() {
  void* block = nullptr;
  return vbcPoolAllocZero(&block, kVbcNameBytes) == 0 ? static_cast<char*>(block) : nullptr;
}

// The host's name of a control or form, at most 79 characters.
void hostName(HCTL control, char* buffer) {
  char name[kVbcNameBytes] = {};
  vbcHost().s42_getControlName(control, name);
  name[kVbcNameBytes - 1] = '\0';
  std::memcpy(buffer, name, kVbcNameBytes);
}

VbcFormRecord* primaryNamed(VbcFormList& forms, const char* name) {
  for (void* item : forms.primaries.items()) {
    auto* p = static_cast<VbcFormRecord*>(item);
    if (sameNameI(p->name, name)) return p;
  }
  return nullptr;
}

void freeFormRecord(VbcFormRecord* form) {
  vbcPoolFree(form->name);
  vbcPoolFree(form);
}

// Looks by handle in both lists before creating anything, so controls on one form share a record.
// A new form whose name is already taken goes to the duplicates and is counted at the primary.
// Returns null when memory runs out, with nothing added.
VbcFormRecord* findOrAddForm(VbcFormList& forms, HCTL formHandle) {
  if (void* found = forms.primaries.find(&formHandle)) return static_cast<VbcFormRecord*>(found);
  if (void* found = forms.duplicates.find(&formHandle)) return static_cast<VbcFormRecord*>(found);
  auto* form = newPoolRecord<VbcFormRecord>();
  char* name = form ? newNameBuffer() : nullptr;
  if (!name) {
    vbcPoolFree(form);
    return nullptr;
  }
  form->form = formHandle;
  form->formWindow = vbcHost().s11_getControlHwnd(formHandle);
  form->primary = 1;
  form->name = name;
  hostName(formHandle, name);
  if (VbcFormRecord* primary = primaryNamed(forms, name)) {
    ++primary->duplicateCount;
    form->primary = 0;
    forms.duplicates.append(form);
  } else {
    forms.primaries.append(form);
  }
  return form;
}

// Called when a form's control count is zero. A primary that still has duplicates is kept, because
// they are matched to it by name; when its last duplicate goes and it has no controls itself, both
// records are freed.
void releaseForm(VbcFormList& forms, VbcFormRecord* form) {
  VbcFormRecord* primary = primaryNamed(forms, form->name);
  if (!primary) return;
  if (form->primary && form->duplicateCount == 0) {
    forms.primaries.remove(&primary->form);
    freeFormRecord(primary);
  } else if (!form->primary && primary->controlCount == 0 && primary->duplicateCount == 1) {
    forms.primaries.remove(&primary->form);
    // The primary can go first, as the duplicate's removal below uses only its own handle and
    // record.
    freeFormRecord(primary);
    forms.duplicates.remove(&form->form);
    freeFormRecord(form);
  } else if (!form->primary) {
    --primary->duplicateCount;
    forms.duplicates.remove(&form->form);
    freeFormRecord(form);
  }
}

// Appends text to out unless the result would reach limit characters.
bool appendBounded(std::string& out, std::string_view text, size_t limit) {
  // Reaching the limit counts as too long, which leaves room for the terminating zero: with limit
  // 80 the result has at most 79 characters.
  if (out.size() + text.size() >= limit) return false;
  out.append(text);
  return true;
}

bool copyOut(const std::string& text, char* buffer, size_t size) {
  // A text that does not fit with its terminating zero is refused whole, and buffer stays
  // unchanged.
  if (text.size() >= size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// "Form.Name(3)", or "Name(3)" for a record without a form; empty when a part is missing.
std::string qualifiedName(VbcControlRecord* record) {
  const char* control = vbcControlIndexName(false, record);
  if (!control) return {};
  if (!record->form) return control;
  const char* form = vbcFormNameText(record->form);
  return std::string(form ? form : "") + "." + control;
}

// Records without a form give 0, so two such records compare as being on the same form.
HCTL formHandleOf(const VbcControlRecord* record) { return record && record->form ? record->form->form : 0; }

}  // namespace

VbcList* vbcListForKind(uint16_t kind) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!slot) return nullptr;
  switch (kind) {
    case kKindConnect: return slot->connectList.get();
    // Grids share the query list, so query lookups and vbcCheckQueryControl find them too. Kinds
    // not named here fall into the field list.
    case kKindQuery: case kKindGrid: return slot->queryList.get();
    case kKindCommand: return slot->commandList.get();
    case kKindScroll: return slot->scrollList.get();
    default: return slot->fieldList.get();
  }
}

VbcList* vbcListForControlKind(HCTL control) { return vbcListForKind(vbcControlKind(control)); }

// The result is 0 on every path, also when nothing was registered; whether a record exists shows
// only in the list.
uint16_t vbcRegisterControl(HCTL control, uint16_t) {
  VbcTaskSlot* slot = vbcTaskSlot();
  VbcList* list = vbcListForControlKind(control);
  if (!slot || !list) return 0;
  VbcFormRecord* form = nullptr;
  if (HCTL formHandle = vbcFindFormOfControl(control)) {
    form = findOrAddForm(*slot->formList, formHandle);
    if (!form) return 0;
  }
  auto* record = newPoolRecord<VbcControlRecord>();
  if (!record) {
    // A form record just created for this control has no other user, so it is released again. One
    // that other controls use has a count above zero and stays.
    if (form && form->controlCount == 0) releaseForm(*slot->formList, form);
    return 0;
  }
  record->control = control;
  record->form = form;
  if (form) ++form->controlCount;
  list->append(record);
  return 0;
}

// kind must select the list the control was registered in; otherwise no record is found and
// nothing is released. The name pointer handed out by vbcControlIndexName ends with the record.
void vbcUnregisterControl(HCTL control, uint16_t kind) {
  VbcTaskSlot* slot = vbcTaskSlot();
  VbcList* list = vbcListForKind(kind);
  auto* record = list ? static_cast<VbcControlRecord*>(list->remove(&control)) : nullptr;
  if (!record) return;
  // The form pointer is saved first because the record is freed before the form's count is
  // lowered.
  VbcFormRecord* form = record->form;
  vbcPoolFree(record->nameCache);
  vbcPoolFree(record);
  if (form && --form->controlCount == 0) releaseForm(*slot->formList, form);
}

uint16_t vbcCheckQueryControl(HCTL control) {
  VbcTaskSlot* slot = vbcTaskSlot();
  return slot && slot->queryList->find(&control) ? 0 : kMsgNotQueryControl;
}

VbcControlRecord* vbcFindItemByHandle(HCTL control, VbcList* list) {
  return list ? static_cast<VbcControlRecord*>(list->find(&control)) : nullptr;
}

// Returns the first match in list order. A null referrer matches no candidate, so the result is
// then 0.
HCTL vbcFindQueryByName(VbcControlRecord* referrer, const char* reference, VbcList* list) {
  if (!list) return 0;
  for (void* item : list->items()) {
    auto* candidate = static_cast<VbcControlRecord*>(item);
    if (vbcReferenceMatchesControl(referrer, reference, candidate)) return candidate->control;
  }
  return 0;
}

uint16_t vbcResolveQueryName(HCTL control, const char* reference, HCTL* query) {
  VbcTaskSlot* slot = vbcTaskSlot();
  *query = 0;
  if (!slot) return kMsgBadQueryName;
  // The referrer is sought in the field list only; a control of another kind gives a null referrer
  // and so the bad name message.
  VbcControlRecord* referrer = vbcFindItemByHandle(control, slot->fieldList.get());
  *query = vbcFindQueryByName(referrer, reference, slot->queryList.get());
  return *query ? 0 : kMsgBadQueryName;
}

uint16_t vbcResolveQueryNameHsz(HCTL control, HSZ reference, HCTL* query) {
  const char* text = vbcHszText(reference);
  if (!text) {
    *query = 0;
    return kMsgBadQueryName;
  }
  return vbcResolveQueryName(control, text, query);
}

// The caller supplies ownerName because the list items are opaque here; it is called for each item
// until a name matches.
void* vbcFindConnectionByName(const char* name, VbcList* connections, const char* (*ownerName)(const void* record)) {
  if (!name || !connections) return nullptr;
  for (void* item : connections->items())
    if (sameNameI(ownerName(item), name)) return item;
  return nullptr;
}

HCTL vbcFindFormOfControl(HCTL control) {
  win::HWND window = vbcHost().s11_getControlHwnd(control);
  while (window) {
    // The climb starts at the parent, so the control's own window is never tested. Running out of
    // parents, or a failed class name query, gives 0.
    window = win::GetParent(window);
    if (!window) return 0;
    char className[kVbcNameBytes + 1] = {};
    if (win::GetClassName(window, className, static_cast<int>(kVbcNameBytes)) <= 0) return 0;
    if (sameNameI(className, "ThunderForm")) return vbcHost().s25_getHwndControl(window);
  }
  return 0;
}

namespace {

uint16_t listNames(HCTL control, win::HWND listBox, VbcList* list) {
  if (!list) return 0;
  for (void* item : list->items()) {
    // Room for two names of up to 79 characters, the dot between them and the terminating zero. A
    // name that cannot be built is left out of the list box.
    char name[2 * kVbcNameBytes];
    if (vbcControlNameFrom(control, name, sizeof name, static_cast<VbcControlRecord*>(item)))
      win::SendMessage(listBox, kListBoxAddString, 0, reinterpret_cast<win::LPARAM>(name));
  }
  return 0;
}

}  // namespace

uint16_t vbcListQueryNames(HCTL control, win::HWND listBox) {
  return listNames(control, listBox, vbcListForKind(kKindQuery));
}

uint16_t vbcListConnectNames(HCTL control, win::HWND listBox) {
  return listNames(control, listBox, vbcListForKind(kKindConnect));
}

bool vbcControlNameText(HCTL control, char* buffer) {
  hostName(control, buffer);
  // The host's name may end in blanks, which are cut here; a name made only of blanks therefore
  // counts as missing.
  for (size_t n = std::strlen(buffer); n > 0 && buffer[n - 1] == ' '; --n) buffer[n - 1] = '\0';
  return buffer[0] != '\0';
}

// The pointer is to the record's own buffer, so it lasts as long as the record, and a later call
// may change the text behind it.
const char* vbcFormNameText(VbcFormRecord* form) {
  if (!form) return nullptr;
  char fresh[kVbcNameBytes];
  hostName(form->form, fresh);
  if (fresh[0]) std::memcpy(form->name, fresh, kVbcNameBytes);  // a form being unloaded keeps its last name
  return form->name;
}

const char* vbcControlIndexName(bool refresh, VbcControlRecord* record) {
  if (!record) return nullptr;
  // At run time a cached name is returned without asking the host, unless refresh is set; at
  // design time the name is read on every call, as it can be edited.
  if (vbcIsRunTime() && !refresh && record->nameCache) return record->nameCache;
  if (!record->nameCache && !(record->nameCache = newNameBuffer())) return nullptr;
  char name[kVbcNameBytes];
  hostName(record->control, name);
  std::string text = name;
  int16_t index = -1;
  // An index of -1 marks a control outside an array and adds nothing; index 3 turns "Name" into
  // "Name(3)".
  if (vbcHost().s5_getControlProperty(record->control, 1, &index) == 0 && index != -1) {
    // An array member's name with its index must still fit the buffer; it is refused, not cut.
    if (!appendBounded(text, "(" + std::to_string(index) + ")", kVbcNameBytes)) return nullptr;
  }
  copyOut(text, record->nameCache, kVbcNameBytes);
  return record->nameCache;
}

bool vbcQualifiedControlName(char* buffer, size_t size, VbcControlRecord* record) {
  std::string text = qualifiedName(record);
  return !text.empty() && copyOut(text, buffer, size);
}

bool vbcControlNameFrom(HCTL referrer, char* buffer, size_t size, VbcControlRecord* record) {
  VbcControlRecord* own = vbcFindItemByHandle(referrer, vbcListForControlKind(referrer));
  // On the referrer's own form the short name is enough, and vbcReferenceMatchesControl later adds
  // the same form name back. For any other form, or an unregistered referrer, the name is
  // qualified.
  if (own && record && formHandleOf(own) == formHandleOf(record)) {
    const char* name = vbcControlIndexName(false, record);
    return name && copyOut(name, buffer, size);
  }
  return vbcQualifiedControlName(buffer, size, record);
}

bool vbcControlNameFromHandles(HCTL referrer, HCTL control, char* buffer, size_t size) {
  VbcControlRecord* record = vbcFindItemByHandle(control, vbcListForControlKind(control));
  if (record) return vbcControlNameFrom(referrer, buffer, size, record);
  // An unregistered control is named by the host alone.
  char name[kVbcNameBytes];
  return vbcControlNameText(control, name) && copyOut(name, buffer, size);
}

bool vbcReferenceMatchesControl(VbcControlRecord* referrer, const char* reference, VbcControlRecord* candidate) {
  if (!referrer || !reference || !candidate) return false;
  std::string full;
  // A reference without a dot is taken as one on the referrer's form: "Query1" from Form1 becomes
  // "Form1.Query1". Without a form it becomes ".Query1", the shape given below to candidates that
  // have no form.
  if (!std::strchr(reference, '.')) {
    const char* form = vbcFormNameText(referrer->form);
    full = std::string(form ? form : "") + ".";
  }
  full += reference;
  std::string candidateName = qualifiedName(candidate);
  if (candidateName.empty() || !candidate->form) candidateName = "." + candidateName;
  if (!sameNameI(full.c_str(), candidateName.c_str())) return false;
  // Equal names are not enough when a form is loaded twice, so the handles decide first. From
  // outside its own form, a control on a duplicate cannot be reached, only one on the primary.
  if (formHandleOf(candidate) == formHandleOf(referrer)) return true;
  if (candidate->form && !candidate->form->primary) return false;
  const char* referrerForm = vbcFormNameText(referrer->form);
  const char* candidateForm = vbcFormNameText(candidate->form);
  // Two forms of the same name but different handles are separate copies. A control on the second
  // Form1 that asks for "Query1" must get its own, not the one on the primary.
  return !sameNameI(referrerForm ? referrerForm : "", candidateForm ? candidateForm : "");
}
