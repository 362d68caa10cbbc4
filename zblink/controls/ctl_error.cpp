// Error reporting of the controls (see ctl_error.h). The composed message is cut to the 600-byte
// message buffer; password items in it (a logon text in a detail or in the C API's message) are
// masked before it is stored, shown or handed to Basic.
#include "zblink/controls/ctl_error.h"

#include <string>

#include "platform/kernel/resource.h"
#include "platform/user/dialog.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"
#include "zmutl01/connmgr/cmg_connstr.h"

namespace {

// The C API's error calls go through this table so that a test can put its own functions in their
// place.
const VbcApiErrors kApiErrors{ZBERR, ZBDBERR, ZBERRMSGBUF};
const VbcApiErrors* gApiErrors = &kApiErrors;

// An id without a string gives empty text, so a message is then composed without that part.
std::string messageText(uint16_t id) {
  char buffer[kVbcMessageBytes];
  int n = win::LoadString(vbcModuleInstance(), id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string apiMessage() {
  char buffer[512] = {};
  gApiErrors->msgBuf(buffer);
  return buffer;
}

// The parked detail, freed: it goes with the message it is appended to.
std::string takeDetail() {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!slot || !slot->pendingErrorDetail) return {};
  // Copied before the pool text is freed; clearing the pointer afterwards keeps the detail out of
  // the next message and prevents a second free.
  std::string detail = slot->pendingErrorDetail;
  vbcPoolFree(slot->pendingErrorDetail);
  slot->pendingErrorDetail = nullptr;
  return detail;
}

// Looks without taking, so that the detail stays parked for whoever composes the message.
bool hasDetail() {
  const VbcTaskSlot* slot = vbcTaskSlot();
  return slot && slot->pendingErrorDetail;
}

std::string masked(std::string text) {
  if (text.size() >= kVbcMessageBytes) text.resize(kVbcMessageBytes - 1);
  VbcTaskSlot* slot = vbcTaskSlot();
  MemPool pool = slot ? slot->taskPool : nullptr;
  char* safe = cmgMaskSecrets(pool, text.c_str());
  if (!safe) return text;
  std::string out = safe;
  MEMFREE(pool, safe);
  // Masking can change the length, so the limit is applied again to the result.
  if (out.size() >= kVbcMessageBytes) out.resize(kVbcMessageBytes - 1);
  return out;
}

// The Query or ZGrid a control without error properties reports to: the one its pQueryName names.
HCTL responsibleQuery(HCTL control) {
  // Null or an unknown name leads to 0, and vbcReportControlError then reports without storing the
  // error in a control.
  const char* name = vbcInstanceText(control, kOffQueryName);
  if (!name) return 0;
  VbcControlRecord* own = vbcFindItemByHandle(control, vbcListForControlKind(control));
  return vbcFindQueryByName(own, name, vbcListForKind(kKindQuery));
}

// A reference property that was never set: the message says so instead of naming a control.
bool unassignedReference(HCTL control, uint16_t kind, uint16_t id) {
  if (id == kMsgBadQueryName && !vbcHasErrorProperties(kind))
    return vbcInstanceText(control, kOffQueryName) == nullptr;
  if (id == kMsgBadConnectName && kind == kKindCommand)
    return vbcInstanceText(control, kOffCommandConnectName) == nullptr;
  return false;
}

// The event number that vbcFireErrorEvent is given; it differs between the two kinds that have
// error properties to report through.
uint16_t eventOfError(uint16_t kind) {
  switch (kind) {
    case kKindQuery: return 2;
    case kKindGrid: return 9;
    default: return 0;
  }
}

// What step 8 makes of a database error: the id that stands, and what the message gets.
struct Outcome {
  uint16_t id;
  std::string text;
  // False for database errors and a record not found. With error option 1 only outcomes marked
  // true open a message box.
  bool ownError;
};

// Reads the C API's error state, so no other API call should come between the failure and this
// one. It may also overwrite the database error field in data.
Outcome translate(uint8_t* data, uint16_t id) {
  switch (id) {
    case kMsgRecordNotFound: return {id, messageText(id), false};
    case kMsgDbError: {
      const int16_t e = gApiErrors->err();
      // Widened with its sign, so -5 is stored as 0xFFFFFFFB and reads back as -5 from a signed
      // 32-bit field.
      vbcPut32(data, kOffErrorDb, static_cast<uint32_t>(static_cast<int32_t>(e)));
      uint16_t mapped = 0;
      switch (e) {
        case 4:
          // For this code the database's own number replaces the API's code stored above.
          vbcPut32(data, kOffErrorDb, static_cast<uint32_t>(gApiErrors->dbErr()));
          return {kMsgSpecificDbError, apiMessage(), false};
        case 2109: mapped = kMsgSourceNotFound; break;
        case -5: mapped = kMsgRecordNotFound; break;
        case -4: mapped = kMsgLogonCancelled; break;
        case -3: mapped = kMsgOutOfMemory; break;
        case -2: mapped = kMsgNullValue; break;
        case -1: mapped = kMsgTruncated; break;
        // Unlisted codes keep the general id. Positive ones bring the API's message; zero and
        // other negative ones add no text.
        default: return {id, e > 0 ? apiMessage() : std::string(), false};
      }
      return {mapped, messageText(mapped), false};
    }
    case kMsgCannotLock:
      vbcPut32(data, kOffErrorDb, static_cast<uint32_t>(gApiErrors->dbErr()));
      return {id, messageText(id) + apiMessage(), true};
    default: return {id, messageText(id), true};
  }
}

void showBox(const std::string& message) {
  win::MessageBox(nullptr, message.c_str(), messageText(kStrErrorCaption).c_str(),
                  win::MB_OK | win::MB_ICONEXCLAMATION | win::MB_TASKMODAL);
}

// Shows the box first, so the user has closed it before the host raises the Basic error.
uint16_t reportToBasic(uint16_t id, const std::string& message, bool box) {
  const std::string safe = masked(message);
  if (box) showBox(safe);
  vbcHost().s37_runtimeError(id, safe.c_str());
  return id;
}

void replaceErrorText(uint8_t* data, const std::string& message) {
  const VbHostServices& h = vbcHost();
  if (HSZ old = vbcGet32(data, kOffErrorText)) h.s7_destroyHsz(old);
  vbcPut32(data, kOffErrorText, h.s6_createHsz(0, message.c_str()));
}

}  // namespace

uint16_t vbcReportControlError(HCTL control, uint16_t id) {
  // Nothing to report: both ids return 0 without touching the stored error or the parked detail.
  if (id == 0 || id == kVbcQuiet) return 0;
  if (!control) return reportToBasic(id, messageText(id), false);
  const uint16_t kind = vbcControlKind(control);
  char name[kVbcNameBytes] = {};
  // For a changed value the parked detail opens the message in place of the control's name. It is
  // taken here, so it is not appended a second time below.
  std::string message = id == kMsgValueChanged && hasDetail() ? takeDetail()
                                                               : (vbcControlNameText(control, name), std::string(name));
  message += messageText(kMsgHasGeneratedError);
  if (id == kMsgNotQueryControl) return reportToBasic(id, message + messageText(id), true);
  if (unassignedReference(control, kind, id))
    return reportToBasic(id, message + messageText(id) + messageText(kMsgUnassigned), true);
  const HCTL responsible = vbcHasErrorProperties(kind) ? control : responsibleQuery(control);
  uint8_t* data = responsible ? vbcInstanceData(responsible) : nullptr;
  // Without a control to hold the error there is no event either; the message goes straight to the
  // box and to Basic.
  if (!data) return reportToBasic(id, message + messageText(id) + takeDetail(), true);

  vbcPut16(data, kOffError, id);
  // Must come before translate, which may store a database code in this field.
  vbcPut32(data, kOffErrorDb, 0);
  Outcome outcome = translate(data, id);
  // The id can change here: kMsgDbError with API code -4 becomes kMsgLogonCancelled, which also
  // suppresses the box below.
  id = outcome.id;
  vbcPut16(data, kOffError, id);
  message += outcome.text + takeDetail();
  // Masked as a whole after the last part is added, since the detail or the API's message may
  // carry a logon text.
  message = masked(message);
  replaceErrorText(data, message);

  const uint16_t kindOfTarget = vbcGet16(data, kOffKind);
  // The id, the code and the text are stored by now, so the event handler can read them. A result
  // of -1 suppresses the box, but Basic still gets the error.
  if (vbcFireErrorEvent(responsible, control, eventOfError(kindOfTarget)) == -1) return reportToBasic(id, message, false);
  // The handler is program code and may have unloaded the control or changed its error, so the
  // data is fetched again; without data no box is shown.
  data = vbcInstanceData(responsible);
  const uint16_t standing = data ? vbcGet16(data, kOffError) : 0;
  bool box = false;
  if (standing != kMsgRecordNotFound && standing != kMsgLogonCancelled && standing != kMsgFieldTruncated && data) {
    const uint8_t option = vbcGet8(data, kOffErrorOption);
    // Option 0 shows a box for database errors too, option 1 only for the controls' own errors,
    // other values none.
    box = option == 0 || (option == 1 && outcome.ownError);
  }
  return reportToBasic(id, message, box);
}

// Null restores the real functions, so gApiErrors is never null.
void vbcSetApiErrorsForTesting(const VbcApiErrors* errors) { gApiErrors = errors ? errors : &kApiErrors; }

// Only one detail is parked per task; a new one replaces the old. The old text is freed before the
// copy, so text must not point into it.
char* vbcSetErrorDetail(const char* text) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!slot) return nullptr;
  vbcPoolFree(slot->pendingErrorDetail);
  slot->pendingErrorDetail = vbcPoolStrDup(text);
  return slot->pendingErrorDetail;
}

void vbcClearControlError(HCTL control) {
  uint8_t* data = control ? vbcInstanceData(control) : nullptr;
  if (!data || !vbcHasErrorProperties(vbcGet16(data, kOffKind))) return;
  vbcPut16(data, kOffError, 0);
  vbcPut32(data, kOffErrorDb, 0);
  if (HSZ old = vbcGet32(data, kOffErrorText)) vbcHost().s7_destroyHsz(old);
  // Zeroed because the handle is gone; otherwise replaceErrorText would destroy it again at the
  // next error.
  vbcPut32(data, kOffErrorText, 0);
  // Drops the parked detail too, so that it does not end up in the message of a later, unrelated
  // error.
  vbcSetErrorDetail(nullptr);
}
