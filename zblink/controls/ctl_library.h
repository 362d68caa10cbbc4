// The control library's start-up and its per-task state. The host calls VBINITCC once for every
// task that uses the controls and VBTERMCC when that task ends; everything one task owns lives in
// its VbcTaskSlot (found by the current task's handle) and in the slot's task pool, and ends with
// the task. At most 20 tasks hold a slot at once, and a task holds at most one.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/kernel/types.h"
#include "platform/user/window.h"
#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_list.h"
#include "zmutl01/include/zb_mem.h"

// The forms that hold registered controls: primary records (unique names) and duplicates (a second
// instance of a form already listed).
struct VbcFormList {
  VbcList primaries{vbcMatchHandle};
  VbcList duplicates{vbcMatchHandle};
};

struct VbcTaskSlot {
  win::HTASK task = 0;
  uint16_t inUse = 0;
  char* pendingErrorDetail = nullptr;  // appended to the next control error message
  MemPool taskPool = nullptr;
  HCTL pendingControl = 0;             // the control the design-time popup runs a dialog for
  uint16_t requestBits = 0;            // which dialog the popup runs, and how
  char* pendingSql = nullptr;          // SQL text to and from the query builder
  std::unique_ptr<VbcList> connectList, queryList, fieldList, scrollList, commandList;
  std::unique_ptr<VbcFormList> formList;
  std::unique_ptr<VbcList> connectionList;  // VbcConnRecord entries of the task's connections
  uint16_t runTime = 0;                // non-zero: a compiled program, no design environment
};

inline constexpr int kVbcTaskSlots = 20;

// Index 0..19 of the current task's slot, or -1.
int16_t vbcFindTaskSlot();
// The current task's slot, null when the task has none.
VbcTaskSlot* vbcTaskSlot();
// The slot by index (for tests and for walking every task).
VbcTaskSlot& vbcTaskSlotAt(int index);
// Number of slots handed out and not yet returned.
uint16_t vbcStartedTasks();

// Zero-filled memory of the current task's pool: 0, or 31051 with *out null.
uint16_t vbcPoolAllocZero(void** out, uint32_t size);
// A null pointer is ignored.
void vbcPoolFree(void* p);
// A copy of the text in the current task's pool, null when out of memory.
char* vbcPoolStrDup(const char* text);

// The library's module instance (string table, window classes, dialogs).
win::HINSTANCE vbcModuleInstance();

// The library's mouse pointers: its two cursors (15100, 15200) and the system arrow and hourglass.
enum VbcPointer { kPointerCursor15100, kPointerCursor15200, kPointerArrow, kPointerWait };
win::HCURSOR vbcMousePointer(VbcPointer which);
// The hourglass while database work runs, the arrow afterwards.
void vbcSetWaitCursor(bool waiting);

// The end of a task's connections and queries, before its lists go (done by the connections' code).
void vbcEndTaskConnections();

// The design-time popup window class, registered once for the library while any design-time task
// uses it.
inline constexpr const char* kVbcPopupClass = "ZBVBPopupClass";

ZB_EXPORT int16_t VBINITCC(uint16_t version, int16_t runTime) noexcept;
ZB_EXPORT int16_t VBTERMCC() noexcept;
