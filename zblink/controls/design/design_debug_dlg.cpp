// Debug Properties (template "DEBUGDLG", fDebug): every property of a control with its current
// value, and the host flags of the one selected. String values are shown as they are, except the
// password items of a logon text (pLogonInfo), whose values are masked: the dialog may be open
// while someone looks over the programmer's shoulder.
#include <cstring>
#include <string>

#include "platform/user/user.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_dialogs.h"
#include "zblink/controls/design/design_ids.h"
#include "zmutl01/connmgr/cmg_connstr.h"

namespace {

// Longest property name taken from a list line when looking its record up again.
constexpr size_t kDebugNameMax = 63;
// Matched exactly and with case by maskedCopy. A logon property under another name would be listed
// with its passwords readable.
constexpr const char* kLogonInfoName = "pLogonInfo";

// The control under inspection while the dialog runs.
HCTL& inspected() {
  // One variable for all runs of the dialog. WM_INITDIALOG fills it, and the later notifications,
  // which do not carry the control, read it.
  static HCTL control = 0;
  return control;
}

// A model's property table mixes pointers to records with 16-bit values for the host's standard
// properties. An entry must pass this test before it is dereferenced.
bool isRecord(const void* entry) { return reinterpret_cast<uintptr_t>(entry) > 0xFFFF; }

// Ties a check box to a host flag. Boxes that state the opposite of their flag have whenSet false.
struct FlagBox {
  int id;
  uint32_t flag;  // 0: always unchecked
  bool whenSet;   // checked when the flag is set (else when it is clear)
};
// The three owner boxes are inverted: they are checked when the matching SET, GET or SAVE flag is
// clear.
constexpr FlagBox kFlagBoxes[] = {
    {kIdDbgNoShow, VB_PF_NOSHOW, true},        {kIdDbgRunReadOnly, VB_PF_RUNTIME_READONLY, true},
    {kIdDbgOwnerSet, VB_PF_SET_DATA, false},   {kIdDbgOwnerGet, VB_PF_GET_DATA, false},
    {kIdDbgOwnerSave, VB_PF_SAVE_DATA, false}, {kIdDbgArray, VB_PF_ARRAY, true},
    {kIdDbgCheck, VB_PF_CHECK_MSG, true},      {kIdDbgRunWriteOnly, 0, true},
    {kIdDbgDefault, 0, true},                  {kIdDbgEditable, 0, true},
    {kIdDbgPreHwnd, 0, true},                  {kIdDbgUpdateOnEdit, 0, true},
};

// Both branches give a task-pool text, so the caller frees the result the same way whether or not
// it was masked.
char* maskedCopy(const char* name, const char* text) {
  if (std::strcmp(name, kLogonInfoName) != 0) return vbcPoolStrDup(text);
  VbcTaskSlot* slot = vbcTaskSlot();
  // Without a task slot there is no pool to mask into, so the result is null and the line shows
  // the name alone, not the unmasked text.
  return slot != nullptr ? cmgMaskSecrets(slot->taskPool, text) : nullptr;
}

// Measures in the list's own font, since a fresh device context has the system font selected and
// would give a different width.
int textWidth(win::HWND list, const char* text) {
  win::HDC dc = win::GetDC(list);
  // WM_GETFONT answers 0 when the list uses the system font. The context's default is then already
  // right.
  const auto font = static_cast<win::HFONT>(win::SendMessage(list, win::WM_GETFONT, 0, 0));
  const win::HGDIOBJ old = font != 0 ? win::SelectObject(dc, font) : 0;
  win::SIZE extent{};
  win::GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &extent);
  // The context must not be released while the list's font is still selected in it.
  if (old != 0) win::SelectObject(dc, old);
  win::ReleaseDC(list, dc);
  return extent.cx;
}

}  // namespace

// Null also stands for a failed read, so a property that cannot be read at the moment is listed by
// name without a value.
char* vbcPropertyValueText(HCTL control, uint16_t slot, const VbProperty* record) {
  // The low byte of the flags is the data type; the bits above it are the VB_PF_ flags the check
  // boxes show.
  switch (record->flags & 0xFF) {
    case VB_DT_HSZ: {
      HSZ text = 0;
      if (vbcHost().s5_getControlProperty(control, slot, &text) != 0) return nullptr;
      const char* value = vbcHszText(text);
      // Copied before the handle is destroyed, because value is the text behind that handle.
      char* copy = value != nullptr ? maskedCopy(record->name, value) : nullptr;
      if (text != 0) vbcHost().s7_destroyHsz(text);
      return copy;
    }
    case VB_DT_BOOL: {
      // Visual Basic booleans are 16 bits wide, and any value but 0 counts as True.
      int16_t value = 0;
      if (vbcHost().s5_getControlProperty(control, slot, &value) != 0) return nullptr;
      return vbcPoolStrDup(value != 0 ? "True" : "False");
    }
    default: return nullptr;
  }
}

// Gives for example "pDistinct", two tabs and "True". vbcFindPropertyByName cuts the line at the
// first tab to get the name back, so the two must change together.
char* vbcPropertyLineText(HCTL control, uint16_t slot, const VbProperty* record) {
  std::string line = record->name;
  if (char* value = vbcPropertyValueText(control, slot, record)) {
    line += "\t\t";
    line += value;
    vbcPoolFree(value);
  }
  return vbcPoolStrDup(line.c_str());
}

void vbcFillPropertyList(win::HWND list, HCTL control) {
  const VbModel* model = control != 0 ? vbcHost().s13_getControlModel(control) : nullptr;
  if (model == nullptr) return;
  int widest = 0;
  // The table index is the slot number the host expects, so standard entries are counted even
  // though they are not listed.
  for (uint16_t slot = 0; model->properties[slot] != nullptr; ++slot) {
    const void* entry = model->properties[slot];
    if (!isRecord(entry)) continue;
    char* line = vbcPropertyLineText(control, slot, static_cast<const VbProperty*>(entry));
    if (line == nullptr) continue;
    win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(line));
    // A list box does not work out its scroll range from its strings, so the widest line so far is
    // kept and set as the extent.
    widest = std::max(widest, textWidth(list, line));
    win::SendMessage(list, win::LB_SETHORIZONTALEXTENT, static_cast<win::WPARAM>(widest), 0);
    vbcPoolFree(line);
  }
}

// Looks the record up by name because the list position is not the slot: skipped standard entries
// make the two differ.
uint32_t vbcFindPropertyByName(win::HWND dialog, HCTL control) {
  const win::LRESULT index = win::SendDlgItemMessage(dialog, kIdDbgProperties, win::LB_GETCURSEL, 0, 0);
  const VbModel* model = control != 0 ? vbcHost().s13_getControlModel(control) : nullptr;
  // With nothing selected LB_GETCURSEL gives -1.
  if (index < 0 || model == nullptr) return 0;
  const auto length = win::SendDlgItemMessage(dialog, kIdDbgProperties, win::LB_GETTEXTLEN, static_cast<win::WPARAM>(index), 0);
  // The length excludes the terminator, hence the extra byte. An error result of -1 is clamped to
  // 0.
  std::string line(static_cast<size_t>(std::max<win::LRESULT>(length, 0)) + 1, '\0');
  win::SendDlgItemMessage(dialog, kIdDbgProperties, win::LB_GETTEXT, static_cast<win::WPARAM>(index),
                          reinterpret_cast<win::LPARAM>(line.data()));
  // The count of 2 makes the NUL part of the search set, so a line without a value ends at its
  // terminator. "pTables", two tabs and "EMP" give "pTables".
  std::string name = line.substr(0, std::min(line.find_first_of("\t\0", 0, 2), kDebugNameMax));
  for (const void* const* entry = model->properties; *entry != nullptr; ++entry)
    if (isRecord(*entry) && name == static_cast<const VbProperty*>(*entry)->name)
      return static_cast<const VbProperty*>(*entry)->flags;
  return 0;
}

void vbcShowPropertyFlags(win::HWND dialog, uint32_t flags) {
  for (const FlagBox& box : kFlagBoxes) {
    // For an inverted box with its flag clear, false == false gives checked. The test for 0 comes
    // first so that boxes without a flag stay unchecked.
    const bool checked = box.flag != 0 && ((flags & box.flag) != 0) == box.whenSet;
    win::CheckDlgButton(dialog, box.id, checked ? 1 : 0);
  }
}

void vbcFillFormControlList(win::HWND combo, HCTL control) {
  const HCTL form = vbcFindFormOfControl(control);
  win::HWND formWindow = form != 0 ? vbcHost().s11_getControlHwnd(form) : nullptr;
  if (formWindow == nullptr) return;
  // Walks the direct children of the form's window; windows nested deeper are not visited.
  for (win::HWND child = win::GetWindow(formWindow, win::GW_CHILD); child != nullptr;
       child = win::GetWindow(child, win::GW_HWNDNEXT)) {
    const HCTL each = vbcHost().s25_getHwndControl(child);
    // A child window the host does not know as a control has no name to show.
    if (each == 0) continue;
    char name[kVbcNameBytes] = "";
    vbcHost().s42_getControlName(each, name);
    win::SendMessage(combo, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name));
  }
}

// The resources are registered before the host is asked for the template. The control travels as
// the dialog parameter, and the button that closed the dialog makes no difference to the result.
uint16_t vbcRunDebugDialog(HCTL control) {
  vbcRegisterDesignResources();
  vbcHost().s39_dialogBoxParam(vbcModuleInstance(), kDlgDebug, DEBUGDLGPROC, static_cast<win::LPARAM>(control));
  return 0;
}

win::BOOL DEBUGDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  switch (message) {
    case win::WM_INITDIALOG:
      // Stored before the lists are filled, as the selection handler relies on it from then on.
      inspected() = static_cast<HCTL>(lParam);
      vbcFillPropertyList(win::GetDlgItem(dialog, kIdDbgProperties), inspected());
      vbcFillFormControlList(win::GetDlgItem(dialog, kIdDbgControls), inspected());
      return 1;
    case win::WM_COMMAND:
      switch (win::GET_WM_COMMAND_ID(wParam)) {
        case win::IDOK: win::EndDialog(dialog, 1); return 1;
        case win::IDCANCEL: win::EndDialog(dialog, 0); return 1;
        case kIdDbgProperties:
          // Other notifications of the list are treated as handled without touching the check
          // boxes.
          if (win::GET_WM_COMMAND_CMD(wParam) == win::LBN_SELCHANGE)
            vbcShowPropertyFlags(dialog, vbcFindPropertyByName(dialog, inspected()));
          return 1;
        default: return 0;
      }
    default: return 0;
  }
}
