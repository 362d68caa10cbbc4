// The message protocol the field-control procedures share (see ctl_field_proc.h).
#include "zblink/controls/ctl_field_proc.h"

#include <cstring>
#include <string>

#include "platform/kernel/resource.h"
#include "platform/user/controls.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_columns.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_help.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

// A US mask grows at most 15 times in national notation (an am/pm marker).
constexpr size_t kLocalGrowth = 15;

const VbcFieldSlots kNoSlots{};
const VbcFieldSlots kTextSlots{24, 25, 26, 27, 0, 0};
const VbcFieldSlots kComboSlots{24, 25, 26, 27, 30, 31};
const VbcFieldSlots kListSlots{23, 24, 25, 26, 29, 30};
const VbcFieldSlots kChoiceSlots{24, 25, 26, 27, 0, 0};   // DB_Check, DB_RadioGroup
const VbcFieldSlots kPictureSlots{23, 24, 0, 26, 0, 0};   // its format is a host string

char* formatTextOf(const uint8_t* data) { return vbcGetPointerAs<char>(data, kOffFormatText); }

void replaceFormat(uint8_t* data, char* text) {
  vbcPoolFree(formatTextOf(data));
  vbcPutPointer(data, kOffFormatText, text);
}

// The Query a name property names is active: its statement is open.
bool queryIsActive(HCTL control, unsigned nameOffset) {
  HCTL query = 0;
  if (vbcResolveQueryNameHsz(control, vbcGet32(vbcInstanceData(control), nameOffset), &query) != 0) return false;
  VbcQueryData q = vbcQueryData(query);
  return q.valid() && (q.state() & kQueryActive);
}

int32_t fieldCreated(uint16_t kind, VbcRecreateProc recreate, HCTL control, win::HWND window, win::WPARAM wParam,
                win::LPARAM lParam) {
  vbcHost().s2_defControlProc(control, window, VBM_CREATED, wParam, lParam);
  if ((vbcCreationState() & kCreationRecreatePending) && recreate)
    if (const uint16_t id = recreate(control)) vbcReportControlError(control, id);
  uint8_t* data = vbcInstanceData(control);
  if (!data) return 0;
  vbcPut16(data, kOffKind, kind);
  vbcPut16(data, kOffFieldFlags, static_cast<uint16_t>(vbcGet16(data, kOffFieldFlags) | FF_CREATED));
  int16_t index = 0;
  vbcHost().s5_getControlProperty(control, 1, &index);
  vbcPut16(data, kOffArrayIndex, static_cast<uint16_t>(index));
  vbcCreationState() = 0;
  VbcList* list = vbcListForKind(kind);
  if (list && !vbcFindItemByHandle(control, list)) vbcRegisterControl(control, kind);
  if (!list || !vbcFindItemByHandle(control, list)) return vbcReportControlError(control, kMsgListInsert);
  return 0;
}

int32_t fieldLoaded(uint16_t kind, HCTL control) {
  const bool active = queryIsActive(control, kOffFieldQueryName) ||
                      (kind != kKindText && queryIsActive(control, kOffListQName));
  return active ? vbcReportControlError(control, kMsgFieldWhileActive) : 0;
}

void initialise(HCTL control) {
  vbcCreationState() = 0;
  if (uint8_t* data = vbcInstanceData(control)) vbcPut16(data, kOffFieldRow, 0xFFFF);
}

int32_t checkProperty(const VbcFieldSlots& s, HCTL control, win::WPARAM slot) {
  if (!(vbcFieldFlags(control) & FF_CREATED) || vbcIsDesignTime()) return 0;
  struct Guard {
    uint16_t slot;
    unsigned nameOffset;
    uint16_t id;
  };
  const Guard guards[] = {{s.queryName, kOffFieldQueryName, kMsgQueryNameWhileActive},
                          {s.queryExpr, kOffFieldQueryName, kMsgQueryExprWhileActive},
                          {s.listQName, kOffListQName, kMsgListQNameWhileActive},
                          {s.listQExpr, kOffListQName, kMsgListQExprWhileActive}};
  for (const Guard& g : guards)
    if (g.slot != 0 && g.slot == slot && queryIsActive(control, g.nameOffset))
      return vbcReportControlError(control, g.id);
  return 0;
}

int32_t getFormat(HCTL control, win::LPARAM lParam) {
  const uint8_t* data = vbcInstanceData(control);
  const char* us = formatTextOf(data);
  if (!us) {
    vbcAnswerText(lParam, "");
    return 0;
  }
  std::string local(std::strlen(us) * kLocalGrowth + 1, '\0');
  BCVUSTOLOCAL(local.data(), us, vbcGet16(data, kOffValueType), 0, 0);
  vbcAnswerText(lParam, local.c_str());
  return 0;
}

int32_t setFormat(HCTL control, const char* local) {
  uint8_t* data = vbcInstanceData(control);
  replaceFormat(data, nullptr);
  if (!*local) return 0;
  // National notation never grows in US notation.
  std::string us(std::strlen(local) * kLocalGrowth + 1, '\0');
  BCVLOCALTOUS(us.data(), local, vbcGet16(data, kOffValueType), 0, 0);
  char* copy = vbcPoolStrDup(us.c_str());
  if (!copy) return vbcReportControlError(control, kMsgNoMemory);
  replaceFormat(data, copy);
  return 0;
}

int32_t loadFormat(HCTL control, win::LPARAM lParam) {
  uint8_t* data = vbcInstanceData(control);
  replaceFormat(data, nullptr);
  char* text = nullptr;
  const uint16_t id = vbcLoadStringProperty(reinterpret_cast<VbFormFile*>(lParam), &text);
  replaceFormat(data, text);
  return id ? vbcReportControlError(control, id) : 0;
}

// The design-time drop-down of a property: the Query names, the Query's columns, or the formats
// that suit the field's column; lParam is the list box to fill.
int32_t fieldPopup(uint16_t kind, const VbcFieldSlots& s, HCTL control, win::HWND window, win::WPARAM slot,
                   win::LPARAM lParam) {
  const auto list = reinterpret_cast<win::HWND>(lParam);
  const auto is = [slot](uint16_t own) { return own != 0 && slot == own; };
  if (is(s.queryName) || is(s.listQName)) {
    vbcPut16(vbcInstanceData(control), kOffKind, kind);
    return vbcListQueryNames(control, list) != 0 ? vbcReportControlError(control, kMsgQueryNamesList) : 0;
  }
  if (is(s.queryExpr) || is(s.listQExpr)) return vbcListQueryExprs(control, list);
  if (is(s.formatString)) {
    const uint16_t id = vbcListFieldChoices(control, list);
    const bool silent = id == 0 || id == kMsgBadQueryName || id == kMsgNoColumnType || id == kMsgNoQueryExpr;
    return silent ? id : vbcReportControlError(control, kMsgFormatList);
  }
  return vbcHost().s2_defControlProc(control, window, kVbmPopup, slot, lParam);
}

void fieldDestroyed(uint16_t kind, HCTL control) {
  // After the task's end (VBTERMCC) its pool, with the texts and tables, is gone already.
  if ((vbcCreationState() & kCreationRecreating) || !vbcTaskSlot()) return;
  vbcFreeFieldTexts(control);
  vbcUnbindFieldControl(control);
  vbcUnregisterControl(control, kind);
}

}  // namespace

const VbcFieldSlots& vbcFieldSlotsOf(uint16_t kind) {
  switch (kind) {
    case kKindText: return kTextSlots;
    case kKindCombo: return kComboSlots;
    case kKindList: return kListSlots;
    case kKindCheck:
    case kKindRadioGroup: return kChoiceSlots;
    case kKindPicture: return kPictureSlots;
    default: return kNoSlots;
  }
}

int32_t vbcReportToBasic(uint16_t id) {
  if (id == 0 || id == kHostIllegalCall || id == kHostInvalidValue || id == kHostInvalidIndex) return id;
  char text[512] = "";
  win::LoadString(vbcModuleInstance(), id, text, sizeof text);
  vbcHost().s37_runtimeError(id, text);
  return id;
}

void vbcAttachFieldOnFocus(HCTL control) {
  HCTL query = 0;
  // A control bound to nothing has no row to make current.
  if (const uint16_t id = vbcAttachFieldToQuery(control, &query); id != kMsgBadQueryName) vbcReportToBasic(id);
}

void vbcAnswerText(win::LPARAM lParam, const char* text) {
  if (lParam) *reinterpret_cast<HSZ*>(lParam) = vbcHost().s6_createHsz(0, text);
}

char* vbcWindowTextCopy(win::HWND window) {
  const int length = window ? win::GetWindowTextLength(window) : 0;
  std::string text(static_cast<size_t>(length < 0 ? 0 : length) + 2, '\0');
  if (window) win::GetWindowText(window, text.data(), static_cast<int>(text.size()));
  return vbcPoolStrDup(text.c_str());
}

void vbcRecreateWithStyle(HCTL control, uint32_t style, uint32_t restoredStyle) {
  VbModel* model = vbcHost().s13_getControlModel(control);
  if (model) model->windowStyle = style;
  vbcRecreateControlWindow(control);
  if (model) model->windowStyle = restoredStyle;
}

int32_t vbcRecreateNowOrLater(HCTL control, VbcRecreateProc recreate) {
  if (vbcIsDesignTime() && !(vbcCreationState() & kCreationPropertyLoaded)) return recreate(control);
  vbcCreationState() |= kCreationRecreatePending;
  return 0;
}

bool vbcFieldCommonMessage(uint16_t kind, VbcRecreateProc recreate, HCTL control, win::HWND window,
                           win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int32_t* result) {
  const VbcFieldSlots& s = vbcFieldSlotsOf(kind);
  // Slot 0 is the Name: a kind whose format the host keeps has no format slot here.
  const bool formatSlot = s.formatString != 0 && wParam == s.formatString;
  *result = 0;
  switch (message) {
    case VBM_CREATED: *result = fieldCreated(kind, recreate, control, window, wParam, lParam); return true;
    case VBM_LOADED: *result = fieldLoaded(kind, control); return true;
    case VBM_INITIALIZE:
      initialise(control);
      *result = vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
      return true;
    case VBM_GETPROPERTY:
      if (!formatSlot) return false;
      *result = getFormat(control, lParam);
      return true;
    case VBM_CHECKPROPERTY: *result = checkProperty(s, control, wParam); return *result != 0;
    case VBM_SETPROPERTY:
      if (!formatSlot) return false;
      *result = setFormat(control, vbcSetText(lParam));
      return true;
    case VBM_SAVEPROPERTY:
      if (!formatSlot) return false;
      *result = vbcSaveStringProperty(reinterpret_cast<VbFormFile*>(lParam), formatTextOf(vbcInstanceData(control)));
      return true;
    case VBM_LOADPROPERTY:
      vbcCreationState() |= kCreationPropertyLoaded;
      if (!formatSlot) return false;
      *result = loadFormat(control, lParam);
      return true;
    case kVbmHelp: *result = vbcControlHelp(kind, control, window, wParam); return true;
    case kVbmPopup:
      if (!vbcIsDesignTime()) return false;
      *result = fieldPopup(kind, s, control, window, wParam, lParam);
      return true;
    case VBM_GETPROPERTYHSZ:
      if (!formatSlot) return false;
      if (const char* us = formatTextOf(vbcInstanceData(control)); lParam) *reinterpret_cast<HSZ*>(lParam) =
          vbcHost().s6_createHsz(0, us ? us : "");
      return true;
    case VBM_SETPROPERTYTEXT:
      vbcCreationState() |= kCreationPropertyLoaded;
      if (!formatSlot) return false;
      {
        const char* text = vbcSetText(lParam);
        char* copy = *text ? vbcPoolStrDup(text) : nullptr;
        replaceFormat(vbcInstanceData(control), copy);
      }
      return true;
    case win::WM_SETFOCUS:
      if (!vbcIsDesignTime()) vbcAttachFieldOnFocus(control);
      return false;
    case win::WM_NCDESTROY:
      fieldDestroyed(kind, control);
      return false;
    default: return false;
  }
}
