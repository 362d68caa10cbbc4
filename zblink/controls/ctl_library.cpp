// The control library's start-up and task slots: VBINITCC gives a task its slot, task pool, registry
// lists, the design-time popup class and the models; VBTERMCC takes them back in reverse.
// Invariants: a failed start leaves the slot free and the count unchanged; the popup class is
// registered once for the library and stays while any design-time task uses it (a second design
// task must not fail on it, and the first task's end must not pull it from under the others).
#include "zblink/controls/ctl_library.h"

#include <array>
#include <cstring>

#include "platform/kernel/task.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_models.h"
#include "zblink/controls/ctl_qbe_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/design/design_popup.h"
#include "zblink/include/zblink.h"
#include "zblink/resources/strings_controls.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

struct LibraryData {
  std::array<VbcTaskSlot, kVbcTaskSlots> slots;
  uint16_t startedTasks = 0;
  uint16_t popupClassUsers = 0;  // design-time tasks holding the popup class
  bool stringsRegistered = false;
};

LibraryData& libraryData() {
  static LibraryData data;
  return data;
}

bool usePopupClass() {
  LibraryData& lib = libraryData();
  if (lib.popupClassUsers == 0) {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = ZBVBPOPUPWNDPROC;
    wc.hInstance = vbcModuleInstance();
    wc.lpszClassName = kVbcPopupClass;
    if (!win::RegisterClass(&wc)) return false;
  }
  ++lib.popupClassUsers;
  return true;
}

void releasePopupClass() {
  LibraryData& lib = libraryData();
  if (lib.popupClassUsers == 0) return;
  if (--lib.popupClassUsers == 0) win::UnregisterClass(kVbcPopupClass, vbcModuleInstance());
}

void destroyLists(VbcTaskSlot& slot) {
  for (auto* list : {&slot.connectList, &slot.queryList, &slot.fieldList, &slot.scrollList, &slot.commandList,
                     &slot.connectionList}) {
    if (*list) (*list)->freeAll();
    list->reset();
  }
  if (slot.formList) {
    slot.formList->duplicates.freeAll();
    slot.formList->primaries.freeAll();
    slot.formList.reset();
  }
}

void releaseSlot(VbcTaskSlot& slot) {
  destroyLists(slot);
  MEMTERM(slot.taskPool);
  slot = VbcTaskSlot{};
}

void makeLists(VbcTaskSlot& slot) {
  slot.connectList = std::make_unique<VbcList>(vbcMatchHandle);
  slot.queryList = std::make_unique<VbcList>(vbcMatchHandle);
  slot.fieldList = std::make_unique<VbcList>(vbcMatchHandle);
  slot.scrollList = std::make_unique<VbcList>(vbcMatchHandle);
  slot.commandList = std::make_unique<VbcList>(vbcMatchHandle);
  slot.formList = std::make_unique<VbcFormList>();
  slot.connectionList = std::make_unique<VbcList>(vbcMatchConnection);
}

// Steps of VBINITCC after the slot is taken; false undoes nothing (the caller does).
bool startTask(VbcTaskSlot& slot, uint16_t version, int16_t runTime) {
  slot.task = win::GetCurrentTask();
  slot.inUse = 1;
  slot.taskPool = MEMINIT(0);
  if (!slot.taskPool) return false;
  slot.runTime = static_cast<uint16_t>(runTime);
  makeLists(slot);
  ++libraryData().startedTasks;
  bool design = runTime == 0;
  if (design && !usePopupClass()) {
    --libraryData().startedTasks;
    return false;
  }
  vbcInstallQbe();
  // A field's first change locks its row's record through the query engine.
  vbcSetFieldRowLocker(vbcLockRowRecord);
  if (!vbcRegisterModels(version)) {
    if (design) releasePopupClass();
    --libraryData().startedTasks;
    return false;
  }
  return true;
}

}  // namespace

int16_t vbcFindTaskSlot() {
  const win::HTASK task = win::GetCurrentTask();
  LibraryData& lib = libraryData();
  for (int i = 0; i < kVbcTaskSlots; ++i)
    if (lib.slots[static_cast<size_t>(i)].inUse && lib.slots[static_cast<size_t>(i)].task == task)
      return static_cast<int16_t>(i);
  return -1;
}

VbcTaskSlot* vbcTaskSlot() {
  int16_t i = vbcFindTaskSlot();
  return i < 0 ? nullptr : &libraryData().slots[static_cast<size_t>(i)];
}

VbcTaskSlot& vbcTaskSlotAt(int index) { return libraryData().slots.at(static_cast<size_t>(index)); }

uint16_t vbcStartedTasks() { return libraryData().startedTasks; }

uint16_t vbcPoolAllocZero(void** out, uint32_t size) {
  VbcTaskSlot* slot = vbcTaskSlot();
  *out = slot ? MEMALLOCZ(slot->taskPool, size) : nullptr;
  return *out ? 0 : kMsgNoMemory;
}

void vbcPoolFree(void* p) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (p && slot) MEMFREE(slot->taskPool, p);
}

char* vbcPoolStrDup(const char* text) {
  VbcTaskSlot* slot = vbcTaskSlot();
  return slot && text ? MEMALLOCSTR(slot->taskPool, text) : nullptr;
}

win::HINSTANCE vbcModuleInstance() { return utlOwnInstance(); }

win::HCURSOR vbcMousePointer(VbcPointer which) {
  static const win::HCURSOR pointers[] = {
      win::LoadCursor(vbcModuleInstance(), win::MAKEINTRESOURCE(15100)),
      win::LoadCursor(vbcModuleInstance(), win::MAKEINTRESOURCE(15200)),
      win::LoadCursor(nullptr, win::IDC_ARROW),
      win::LoadCursor(nullptr, win::IDC_WAIT),
  };
  return pointers[which];
}

void vbcSetWaitCursor(bool waiting) { win::SetCursor(vbcMousePointer(waiting ? kPointerWait : kPointerArrow)); }

int16_t VBINITCC(uint16_t version, int16_t runTime) noexcept {
  LibraryData& lib = libraryData();
  if (!lib.stringsRegistered) {
    win::RegisterStrings(vbcModuleInstance(), controlStringTable());
    lib.stringsRegistered = true;
  }
  if (!vbhostServices() || lib.startedTasks >= kVbcTaskSlots || vbcFindTaskSlot() >= 0) return 0;
  VbcTaskSlot* slot = nullptr;
  for (VbcTaskSlot& s : lib.slots)
    if (!s.inUse) {
      slot = &s;
      break;
    }
  if (!slot) return 0;
  if (!startTask(*slot, version, runTime)) {
    releaseSlot(*slot);
    return 0;
  }
  ZBLIBINIT("ZM", 0, "ZBMCONNECT");
  return 1;
}

int16_t VBTERMCC() noexcept {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!slot) return 0;
  vbcEndTaskConnections();
  if (!slot->runTime) releasePopupClass();
  releaseSlot(*slot);
  --libraryData().startedTasks;
  return ZBLIBTERM();
}
