// The popup window and the routes from request bits to dialogs (see design_popup.h). The builder
// runs inside the empty dialog "Dummy", whose procedure ends it at once: the host's modal dialog
// service is what disables the design environment while the builder is up.
#include "zblink/controls/design/design_popup.h"

#include "platform/dos/file.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_builder.h"
#include "zblink/controls/design/design_dialogs.h"
#include "zblink/controls/design/design_ids.h"
#include "zblink/controls/grid/grid.h"

namespace {

constexpr uint16_t kCommandSlotSql = 28;
constexpr uint8_t kOffPictureFormat = 34;  // pPictureFormat in a DB_Picture's data
constexpr uint8_t kPictureFirstMetafileFormat = 2;

// The dialog properties of the controls whose popups the shared procedures answer.
struct KindPopup {
  uint16_t kind;
  uint16_t slot;
  uint16_t bits;
};
constexpr KindPopup kKindPopups[] = {
    {kKindCommand, kCommandSlotSql, kPopupCommandSql}, {kKindGrid, kGridSlotFormat, kPopupFormats},
    {kKindGrid, kGridSlotQueryExpr, kPopupFields},     {kKindGrid, kGridSlotTables, kPopupTables},
    {kKindGrid, kGridSlotWhere, kPopupWhere},
};

int runDesignDialog(const char* name, win::DLGPROC proc, win::LPARAM parameter) {
  vbcRegisterDesignResources();
  return vbcHost().s39_dialogBoxParam(vbcModuleInstance(), name, proc, parameter);
}

// The builder inside "Dummy": the word in is the mode, the word out the returned SQL text.
char* runBuilderDialog(uintptr_t mode) {
  uintptr_t word = mode;
  runDesignDialog(kDlgBuilderLink, QRYBUILDERPROC, reinterpret_cast<win::LPARAM>(&word));
  return reinterpret_cast<char*>(word);
}

void runBuilderOnControl(VbcTaskSlot&) { runBuilderDialog(0); }

// A copy of the DB_Command's pSQL in the task pool (null when it is empty).
char* commandSqlCopy(HCTL command) {
  HSZ text = 0;
  if (vbcHost().s5_getControlProperty(command, kCommandSlotSql, &text) != 0) return nullptr;
  char* copy = vbcPoolStrDup(vbcHszText(text));
  if (text != 0) vbcHost().s7_destroyHsz(text);
  return copy;
}

// The Query a DB_Command's pQueryName names, as the command sees it; 0 when none.
HCTL queryOfCommand(VbcTaskSlot& slot, HCTL command) {
  const char* name = vbcInstanceText(command, kOffQueryName);
  VbcControlRecord* record = vbcFindItemByHandle(command, slot.commandList.get());
  return name != nullptr && record != nullptr ? vbcFindQueryByName(record, name, slot.queryList.get()) : 0;
}

// The builder edits a DB_Command's pSQL on the connection of the Query it names.
void runBuilderOnCommand(VbcTaskSlot& slot) {
  const HCTL command = slot.pendingControl;
  const HCTL query = queryOfCommand(slot, command);
  if (query == 0) {
    vbcReportControlError(command, kMsgPopupQueryName);
    return;
  }
  vbcPoolFree(slot.pendingSql);
  slot.pendingSql = commandSqlCopy(command);
  slot.pendingControl = query;
  if (char* sql = runBuilderDialog(1)) {
    vbcHost().s4_setControlProperty(command, kCommandSlotSql, reinterpret_cast<intptr_t>(sql));
    vbcPoolFree(sql);
  }
  slot.pendingControl = command;
  vbcPoolFree(slot.pendingSql);
  slot.pendingSql = nullptr;
}

// The dialog walks folders by making them current; the design session's relative names must not
// move with it, so its drive and folder come back whatever the dialog's end.
void runPathDialog(VbcTaskSlot&) {
  const uint8_t drive = dos::GetCurrentDrive();
  char folder[4096] = "\\";
  dos::GetCurrentDirectory(0, folder + 1, sizeof folder - 1);
  runDesignDialog(kDlgPath, ZVPIXDIRDLG, 0);
  dos::SetCurrentDrive(drive);
  dos::ChangeDirectory(folder);
}
void runFormatDialog(VbcTaskSlot&) { runDesignDialog(kDlgFormats, ZVFMTDLG, 0); }
void runAboutDialog(VbcTaskSlot&) { runDesignDialog(kDlgAbout, ZVABOUTDLG, 0); }

struct PopupRoute {
  uint16_t bits;
  void (*run)(VbcTaskSlot& slot);
};
constexpr PopupRoute kPopupRoutes[] = {
    {kPopupTables | kPopupWhere | kPopupFields, runBuilderOnControl},
    {kPopupCommandSql, runBuilderOnCommand},
    {kPopupPath, runPathDialog},
    {kPopupFormats, runFormatDialog},
    {kPopupAbout | kPopupAboutOther, runAboutDialog},
};

void runRequest() {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (slot == nullptr) return;
  for (const PopupRoute& route : kPopupRoutes)
    if ((slot->requestBits & route.bits) != 0) {
      route.run(*slot);
      return;
    }
}

}  // namespace

win::HWND vbcCreatePopupWindow() {
  return win::CreateWindow(kVbcPopupClass, "ZBVBPopupWin", win::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           vbcModuleInstance(), nullptr);
}

win::HWND vbcOpenPropertyPopup(HCTL control, uint16_t requestBits) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (slot == nullptr) return nullptr;
  slot->pendingControl = control;
  slot->requestBits = requestBits;
  return vbcCreatePopupWindow();
}

int32_t vbcAnswerPropertyPopup(HCTL control, uint16_t requestBits, win::LPARAM lParam) {
  win::HWND window = vbcOpenPropertyPopup(control, requestBits);
  if (lParam != 0) *reinterpret_cast<win::HWND*>(lParam) = window;
  return window != nullptr ? 0 : -1;
}

uint16_t vbcPicturePathRequest(uint8_t pictureFormat) {
  // Formats 2 and 3 are metafiles: their files are listed, not the bitmaps of formats 0 and 1.
  return pictureFormat >= kPictureFirstMetafileFormat ? kPopupPath | kPopupMetafiles : kPopupPath;
}

bool vbcAnswerKindPopup(uint16_t kind, HCTL control, win::WPARAM slot, win::LPARAM lParam, int32_t* result) {
  if (kind == kKindGrid && slot == kGridSlotConnectName) {
    // The drop-down's list box (a whole window handle here); when it cannot be filled, the popup
    // opens without a request.
    *result = 0;
    if (const uint16_t id = vbcListConnectNames(control, reinterpret_cast<win::HWND>(lParam)); id != 0)
      win::DestroyWindow(vbcOpenPopupAfterListFailure(control, kMsgQueryNamesList));
    return true;
  }
  uint16_t bits = 0;
  if (kind == kKindPicture && slot == kPictureSlotFilePath) {
    const uint8_t* data = vbcInstanceData(control);
    bits = vbcPicturePathRequest(data != nullptr ? vbcGet8(data, kOffPictureFormat) : 0);
  }
  for (const KindPopup& k : kKindPopups)
    if (k.kind == kind && k.slot == slot) bits = k.bits;
  if (bits == 0 || !vbcIsDesignTime()) return false;
  *result = vbcAnswerPropertyPopup(control, bits, lParam);
  return true;
}

win::HWND vbcOpenPopupAfterListFailure(HCTL control, uint16_t id) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (slot == nullptr) return nullptr;
  slot->requestBits = 0;
  vbcReportControlError(control, id);
  return vbcOpenPropertyPopup(control, 0);
}

win::LRESULT ZBVBPOPUPWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (message == win::WM_SHOWWINDOW && wParam != 0) {
    win::PostMessage(window, win::WM_USER, 0, 0);
    return 0;
  }
  if (message != win::WM_USER) return win::DefWindowProc(window, message, wParam, lParam);
  runRequest();
  // One popup serves one request; none may outlive the task, whose end takes the class away.
  win::DestroyWindow(window);
  return 0;
}

win::BOOL QRYBUILDERPROC(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM lParam) noexcept {
  if (message != win::WM_INITDIALOG) return 0;
  auto* word = reinterpret_cast<uintptr_t*>(lParam);
  const uint16_t mode = word != nullptr && *word != 0 ? 1 : 0;
  char* sql = vbcRunQueryBuilder(dialog, mode);
  if (word != nullptr) *word = reinterpret_cast<uintptr_t>(sql);
  win::EndDialog(dialog, 0);
  return 1;
}
