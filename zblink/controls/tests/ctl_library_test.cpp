// The library's start-up per task: twenty slots and no more, a slot back for a new task when one
// ends, several design-time tasks sharing the popup window class, and a task without a slot.
#include <dlfcn.h>

#include "platform/user/window.h"
#include "zblink/controls/ctl_models.h"
#include "zblink/controls/tests/ctl_fixture.h"

namespace ctltest {
namespace {

// The ControlLibrary tests switch the current task and call the library's start and end on its
// behalf. The fixture has already started task 0 at design time, so counts begin at one and task 0
// can be ended like the others. Slots, the count of started tasks and the popup class outlive a
// single call, so the order of starts and ends decides each expected result.
class ControlLibrary : public ControlTest {};

TEST_F(ControlLibrary, TwentyTasksStartAndATwentyFirstWaitsForOneToEnd) {
  EXPECT_EQ(vbcStartedTasks(), 1);
  // Nineteen starts, tasks 2 to 20, join the fixture's one and fill the twenty slots.
  for (win::HTASK task = 2; task <= 20; ++task) EXPECT_EQ(start(task, 0x0200, false), 1) << task;
  EXPECT_EQ(vbcStartedTasks(), 20);
  EXPECT_EQ(start(21, 0x0200, false), 0) << "a twenty-first task";
  EXPECT_EQ(vbcFindTaskSlot(), -1);
  EXPECT_EQ(vbcStartedTasks(), 20) << "a refused start changes nothing";
  end(7);
  EXPECT_EQ(start(21, 0x0200, false), 1);
  EXPECT_GE(vbcFindTaskSlot(), 0);
  EXPECT_EQ(vbcTaskSlot()->task, 21);
  EXPECT_EQ(vbcTaskSlot()->runTime, 1);
}

TEST_F(ControlLibrary, DesignTasksShareThePopupClassUntilTheLastEnds) {
  win::WNDCLASS wc{};
  ASSERT_TRUE(win::GetClassInfo(vbcModuleInstance(), kVbcPopupClass, &wc));
  EXPECT_EQ(start(2, 0x0200, true), 1) << "a second design-time task";
  EXPECT_EQ(start(3, 0x0200, false), 1);
  // Task 3 started at run time and has no claim on the class, so ending tasks 0 and 2 removes it
  // while task 3 is still started.
  end(0);
  EXPECT_TRUE(win::GetClassInfo(vbcModuleInstance(), kVbcPopupClass, &wc)) << "task 2 still uses it";
  end(2);
  EXPECT_FALSE(win::GetClassInfo(vbcModuleInstance(), kVbcPopupClass, &wc));
  EXPECT_EQ(start(4, 0x0200, true), 1);
  EXPECT_TRUE(win::GetClassInfo(vbcModuleInstance(), kVbcPopupClass, &wc));
}

TEST_F(ControlLibrary, AHostRefusingAModelFailsTheStartAndFreesTheSlot) {
  win::SetCurrentTaskForTesting(5);
  vbhost::Host refusing(0x0200, true);
  // Registering Query by hand makes the host refuse it inside VBINITCC; Connect comes earlier in
  // the registration order and has gone through by then.
  ASSERT_NE(refusing.services()->s0_registerModel(nullptr, vbcModelByName("Query")), 0);
  EXPECT_EQ(VBINITCC(0x0200, 0), 0) << "the host refuses Query the second time";
  EXPECT_EQ(vbcFindTaskSlot(), -1);
  EXPECT_EQ(vbcStartedTasks(), 1);
  EXPECT_TRUE(refusing.model("Connect")) << "models registered before stay with the host";
  win::SetCurrentTaskForTesting(0);
  end(0);
  win::WNDCLASS wc{};
  EXPECT_FALSE(win::GetClassInfo(vbcModuleInstance(), kVbcPopupClass, &wc)) << "the failed start released the class";
}

TEST_F(ControlLibrary, ATaskWithoutASlotHasNone) {
  win::SetCurrentTaskForTesting(9);
  EXPECT_EQ(vbcFindTaskSlot(), -1);
  EXPECT_EQ(VBTERMCC(), 0);
  // The non-null start value lets the check below show that a failed allocation clears the
  // pointer.
  void* block = reinterpret_cast<void*>(1);
  EXPECT_EQ(vbcPoolAllocZero(&block, 16), 31051);
  EXPECT_EQ(block, nullptr);
  win::SetCurrentTaskForTesting(0);
  EXPECT_EQ(VBINITCC(0x0200, 0), 0) << "a task starts once";
  ASSERT_EQ(vbcPoolAllocZero(&block, 16), 0);
  EXPECT_EQ(static_cast<const char*>(block)[15], 0);
  vbcPoolFree(block);
}

TEST(ControlExports, TheLibraryExportsItsStartAndItsControlProcedures) {
  // RTLD_NOLOAD gives a handle only for a library already in the process, so the test looks at the
  // copy it runs with.
  void* library = dlopen("libzblink.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (const char* name : {"VBINITCC", "VBTERMCC", "CONNECTCTLPROC", "QUERYCTLPROC", "TEXTCTLPROC", "COMBOCTLPROC",
                           "LISTCTLPROC", "CHECKCTLPROC", "RADIOCTLPROC", "PIXCTLPROC", "PUSHCTLPROC", "SCROLLCTLPROC",
                           "DBGRIDCTLPROC", "EDITWINPROC", "ENUMCOMBOWIN"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  EXPECT_EQ(dlsym(library, "vbcReportControlError"), nullptr) << "the routines stay inside";
  dlclose(library);
}

}  // namespace
}  // namespace ctltest
