// The Connect control's procedure: its data set up, registered and freed, its properties that it
// keeps itself (pSource, pLogonInfo) or computes (pTranPending, pMode, About...), the logon when
// its form has loaded, the logoff when it goes, and its picture.
#include "zblink/controls/ctl_connect.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_connect_paint.h"
#include "zblink/controls/ctl_connection_text.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_help.h"
#include "zblink/controls/design/design_popup.h"

namespace {

// Handles the host's messages for a Connect control, from creation through loading, property
// access and popups to destruction. CONNECTCTLPROC dispatches to the helpers; a property helper's
// answer of -1, or a case that breaks, passes the message on to the host's default procedure.
// State lives in the control's instance data, read through VbcConnectData, and the kind word must
// be written before that data counts as valid. A creation-state bit tells loaded controls from
// newly placed ones. The automatic logon happens at VBM_LOADED and relies on the registration done
// at VBM_CREATED.
constexpr uint16_t kConnectVersionNew = 2;

int32_t connectDefault(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}

void connectPutHsz(win::LPARAM out, const char* text) {
  *reinterpret_cast<HSZ*>(out) = vbcHost().s6_createHsz(0, text != nullptr ? text : "");
}

void connectPutShort(win::LPARAM out, int16_t value) { *reinterpret_cast<int16_t*>(out) = value; }

// The logon items as a program reads them and as the form file keeps them: without passwords.
void connectPutLogonInfo(win::LPARAM out, const char* info) {
  // Without a task slot there is no pool for the stripped copy, so shown stays null and the
  // program reads an empty text. The unstripped info is never used as a fallback.
  VbcTaskSlot* slot = vbcTaskSlot();
  char* shown = slot != nullptr ? vbcLogonInfoWithoutSecrets(slot->taskPool, info) : nullptr;
  connectPutHsz(out, shown);
  if (shown != nullptr) MEMFREE(slot->taskPool, shown);
}

// Answers 0 once the value is written to out, or -1 for a slot left to the host. Invalid data also
// gives -1, so the default procedure takes over.
int32_t connectGetProperty(VbcConnectData data, win::WPARAM slot, win::LPARAM out) {
  if (!data.valid()) return -1;
  const VbcConnRecord* record = data.record();
  switch (slot) {
    case kConnectSlotTranPending:
      // A control without a connection reads 0, and so does one whose record lacks
      // kConnTranWritten.
      connectPutShort(out, record != nullptr && (record->flags & kConnTranWritten) != 0 ? 2 : 0);
      return 0;
    case kConnectSlotSource: connectPutHsz(out, data.source()); return 0;
    case kConnectSlotLogonInfo: connectPutLogonInfo(out, data.logonInfo()); return 0;
    case kConnectSlotMode: connectPutShort(out, record != nullptr && (record->flags & kConnRunTime) != 0 ? 1 : 0); return 0;
    case kConnectSlotAbout: *reinterpret_cast<HSZ*>(out) = vbcNewAboutHsz(); return 0;
    default: return -1;
  }
}

// Stores a task-pool copy of a text property (null for none): 0 or 31051, reported.
uint16_t connectStoreText(HCTL control, const char* text, char* (VbcConnectData::*get)() const,
                          void (VbcConnectData::*set)(char*)) {
  VbcConnectData data = vbcConnectData(control);
  // The copy is made before the old text is freed, so running out of memory leaves the property as
  // it was. An empty text is stored as null.
  char* copy = nullptr;
  if (text != nullptr && *text != '\0') {
    copy = vbcPoolStrDup(text);
    if (copy == nullptr) return vbcReportControlError(control, kMsgNoMemory);
  }
  // get and set are member pointers that pick the field, so one routine serves both pSource and
  // pLogonInfo.
  vbcPoolFree((data.*get)());
  (data.*set)(copy);
  return 0;
}

// A connection record is found again by its owner name, so a rename has to be carried into it;
// otherwise connectFormLoaded would miss a connection kept open for this control. The picture
// shows the name, hence the repaint at design time.
void connectRenamed(HCTL control, win::HWND window, VbcConnectData data) {
  if (VbcConnRecord* record = data.record()) {
    char owner[kVbcNameBytes] = "";
    if (VbcControlRecord* reg = vbcConnectRegistryRecord(control)) vbcQualifiedControlName(owner, sizeof owner, reg);
    if (const uint16_t id = vbcCopyStringProperty(owner, record); id != 0) vbcReportControlError(control, id);
  }
  if (data.created() && vbcIsDesignTime()) win::InvalidateRect(window, nullptr, win::TRUE);
}

int32_t connectSetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM value) {
  VbcConnectData data = vbcConnectData(control);
  if (!data.valid()) return -1;
  const auto* text = reinterpret_cast<const char*>(value);
  switch (slot) {
    // The answer -1 lets the default procedure still handle the name property itself.
    case kConnectSlotName: connectRenamed(control, window, data); return -1;
    case kConnectSlotSource:
      // While its form loads the control only keeps the text; later a change may log off.
      if ((vbcCreationState() & kCreationPropertyLoaded) != 0 && !data.created())
        return connectStoreText(control, text, &VbcConnectData::source, &VbcConnectData::setSource);
      return vbcSetConnectSource(control, text);
    case kConnectSlotLogonInfo:
      return connectStoreText(control, text, &VbcConnectData::logonInfo, &VbcConnectData::setLogonInfo);
    case kConnectSlotEscEnabled: vbcSetConnectionEsc(data.record(), value != 0); return 0;
    default: return -1;
  }
}

int32_t connectCreated(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  if (!vbcIsRunTime()) connectDefault(control, window, VBM_CREATED, wParam, lParam);
  // valid() tests this word, so it is written before the data is wrapped and checked.
  if (uint8_t* bytes = vbcInstanceData(control)) vbcPut16(bytes, kOffKind, kKindConnect);
  VbcConnectData data = vbcConnectData(control);
  if (!data.valid()) return 0;
  uint8_t& state = vbcCreationState();
  // VBM_LOADPROPERTY and VBM_SETPROPERTYTEXT set this bit. A control that got neither is new and
  // receives version 2, while a loaded one keeps its version word. The bit is cleared below so
  // that it does not carry over to the next control created.
  if ((state & kCreationPropertyLoaded) == 0) data.setVersion(kConnectVersionNew);
  data.setCreated();
  state &= static_cast<uint8_t>(~kCreationPropertyLoaded);
  vbcRegisterControl(control, kKindConnect);
  // Looking the record up shows whether the registration worked; if not, the message id goes back
  // to the host as a nonzero answer.
  VbcControlRecord* reg = vbcConnectRegistryRecord(control);
  if (reg == nullptr) {
    char text[256] = "";
    win::LoadString(vbcModuleInstance(), kMsgListInsert, text, sizeof text);
    vbcHost().s37_runtimeError(kMsgListInsert, text);
    return kMsgListInsert;
  }
  data.setRegistryRecord(reg);
  return 0;
}

// The form has loaded: adopt the connection that the design environment kept open for this
// control, then log on when the program asks for it.
int32_t connectFormLoaded(HCTL control) {
  VbcConnectData data = vbcConnectData(control);
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!data.valid() || slot == nullptr) return 0;
  VbcControlRecord* reg = vbcConnectRegistryRecord(control);
  // Only a control on a primary form, or one whose record has no form, takes over an open
  // connection. A control on a duplicate form skips this and logs on for itself.
  if (data.source() != nullptr && reg != nullptr && (reg->form == nullptr || reg->form->primary != 0)) {
    char owner[kVbcNameBytes] = "";
    vbcQualifiedControlName(owner, sizeof owner, reg);
    if (VbcConnRecord* record = vbcConnectionOfOwner(owner)) {
      // pSource follows the adopted connection. If the copy fails, the old text stays and the
      // connection is adopted all the same.
      if (char* source = vbcPoolStrDup(record->source)) {
        vbcPoolFree(data.source());
        data.setSource(source);
      }
      data.setRecord(record);
    }
  }
  // With an adopted record vbcLogonConnectControl only adds the run-time flag and opens nothing
  // new. autoLogon() holds for exactly -1 (0xFFFF), not for other nonzero values.
  if (vbcIsRunTime() && data.autoLogon())
    if (const uint16_t id = vbcLogonConnectControl(slot, control); id != 0) vbcReportControlError(control, id);
  return 0;
}

// The order matters: the logoff still looks up the registry record and the instance data, so the
// control is unregistered last. Fields are zeroed once their memory or handle is released, so the
// data does not refer to anything freed.
void connectDestroyed(HCTL control) {
  VbcConnectData data = vbcConnectData(control);
  if (!data.valid()) return;
  const VbcConnRecord* record = data.record();
  if (!vbcIsDesignTime() && record != nullptr && (record->flags & kConnRunTime) != 0) {
    // The logoff is not forced, so vbcLogoffConnection decides whether the connection is closed or
    // kept for a later adoption. It may free the record, which must not be used after this call.
    vbcLogoffConnection(vbcTaskSlot(), control, false, data.record());
    if (data.autoLogonOff()) vbcReportControlError(control, kMsgAutoLogoff);
  }
  vbcPoolFree(data.source());
  data.setSource(nullptr);
  vbcPoolFree(data.logonInfo());
  data.setLogonInfo(nullptr);
  // At design time the logoff above is skipped: the record stays in the task's connection list and
  // only this control's pointer to it is dropped.
  data.setRecord(nullptr);
  data.setRegistryRecord(nullptr);
  // The host frees the string handles it stores itself; pErrorText is the reporter's.
  if (const HSZ text = vbcGet32(data.bytes(), kOffErrorText); text != 0) vbcHost().s7_destroyHsz(text);
  vbcPut32(data.bytes(), kOffErrorText, 0);
  if (data.picture() != 0) win::DeleteObject(data.picture());
  data.setPicture(0);
  vbcUnregisterControl(control, kKindConnect);
}

int32_t connectPopup(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  if (slot == kConnectSlotSource) {
    // The host hands over the drop-down's list box (a whole window handle here); the filled box
    // is the answer.
    auto* list = reinterpret_cast<win::HWND>(lParam);
    vbcFillSourceList(list);
    return 0;
  }
  if (slot == kConnectSlotAbout) return vbcAnswerPropertyPopup(control, kPopupAbout, lParam);
  return connectDefault(control, window, kVbmPopup, slot, lParam);
}

}  // namespace

HSZ vbcNewAboutHsz() {
  char title[128] = "";
  char version[64] = "";
  win::LoadString(vbcModuleInstance(), kStrProductTitle, title, sizeof title);
  win::LoadString(vbcModuleInstance(), kStrVersion, version, sizeof version);
  // LoadString cuts to its buffer, so the longest text is 127 + 1 + 63 characters plus the
  // terminating null: 192 bytes in a buffer of 193.
  char text[sizeof title + sizeof version + 1];
  std::strcpy(text, title);
  std::strcat(text, " ");
  std::strcat(text, version);
  return vbcHost().s6_createHsz(0, text);
}

VbcControlRecord* vbcConnectRegistryRecord(HCTL control) {
  VbcTaskSlot* slot = vbcTaskSlot();
  return slot != nullptr && slot->connectList != nullptr ? vbcFindItemByHandle(control, slot->connectList.get()) : nullptr;
}

VbcConnectData vbcConnectData(HCTL control) {
  uint8_t* data = control != 0 ? vbcInstanceData(control) : nullptr;
  VbcConnectData d(data);
  // Data of another kind is swapped for a null wrapper, so that not even bytes() leads into a
  // foreign control's layout.
  return d.valid() ? d : VbcConnectData(nullptr);
}

ZB_EXPORT int32_t CONNECTCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                                 win::LPARAM lParam) noexcept {
  switch (message) {
    case win::WM_CREATE:
      // The data is wrapped directly because vbcConnectData would demand the kind word, which is
      // written only at VBM_INITIALIZE and VBM_CREATED.
      if (uint8_t* data = vbcInstanceData(control)) VbcConnectData(data).setPicture(vbcLoadControlPicture(kVbcConnectPictureId));
      return 0;
    case win::WM_PAINT:
      vbcPaintNamedPicture(control, window, vbcConnectData(control).picture(), VbcNamePlace::kLowerEighth);
      return 0;
    // The cleanup reads the instance data, so it runs before the break hands the message to the
    // default procedure.
    case win::WM_NCDESTROY: connectDestroyed(control); break;
    case VBM_CREATED: return connectCreated(control, window, wParam, lParam);
    case VBM_LOADED: return connectFormLoaded(control);
    case VBM_INITIALIZE:
      if (uint8_t* data = vbcInstanceData(control)) {
        vbcPut16(data, kOffKind, kKindConnect);
        // True is the starting value, so a control logs on by itself unless its properties say
        // otherwise.
        VbcConnectData(data).setAutoLogon(-1);
      }
      vbcCreationState() &= static_cast<uint8_t>(~kCreationPropertyLoaded);
      break;
    case VBM_GETPROPERTY:
      if (const int32_t r = connectGetProperty(vbcConnectData(control), wParam, lParam); r >= 0) return r;
      break;
    case VBM_SETPROPERTY:
      if (const int32_t r = connectSetProperty(control, window, wParam, lParam); r >= 0) return r;
      break;
    case VBM_LOADPROPERTY:
    // From here until creation connectSetProperty only stores pSource, and connectCreated will
    // leave the version word alone.
    case VBM_SETPROPERTYTEXT: vbcCreationState() |= kCreationPropertyLoaded; break;
    case kVbmPopup: return connectPopup(control, window, wParam, lParam);
    case kVbmHelp: return vbcControlHelp(kKindConnect, control, window, wParam);
    default: break;
  }
  return connectDefault(control, window, message, wParam, lParam);
}
