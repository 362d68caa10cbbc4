// The window core: the order of sent, posted and generated messages, creation and destruction,
// focus, key state, window words and subclassing, tasks' queues, timers, hooks' chains, menus,
// accelerators, the clipboard, the recorders and the display seam.
#include <cstring>

#include "platform/kernel/memory.h"
#include "user_test_support.h"

using namespace win;

namespace {

// Checks the window layer from outside: a test makes windows of one shared class, sends, posts or
// injects something, pumps the queue and compares what a MessageLog recorded with the expected
// order. The shared procedure handles painting alone and leaves the rest to default processing, so
// the logged traffic comes from the window system. Sent messages arrive before the call returns,
// while posted and injected ones wait in the queue of the task that owns the window. A test that
// switches the current task has to switch back to 0 and destroy the other task's windows itself,
// because the fixture's teardown clears the current task only.
constexpr UINT kPing = WM_USER + 1, kPong = WM_USER + 2;

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Painting has to go through BeginPaint and EndPaint, which validate the window. Without them
  // the update region would stay and WM_PAINT would be generated again and again.
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

class UserMessages : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    // The words test depends on this size: a long at offset 4 fits, a long at offset 10 would run
    // past byte 12, and a word at offset 12 starts beyond the end.
    wc.cbWndExtra = 12;
    wc.lpszClassName = "TestWindow";
    RegisterClass(&wc);  // the first test registers it; later ones find it there
  }
  // The id travels in the menu parameter, which is read as a control id for WS_CHILD windows only.
  // For a top-level window it would be taken as a menu handle, so leave it 0 there. Position and
  // size are fixed, so two top-level windows made here cover each other.
  HWND Make(const char* name, DWORD style = WS_OVERLAPPED | WS_VISIBLE, HWND parent = nullptr, int id = 0) {
    return CreateWindow("TestWindow", name, style, 10, 10, 200, 120, parent,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
};

// Gives the position of the first match, or log.size() when the message never came, so a missing
// message sorts after every real one.
size_t IndexOf(const std::vector<LoggedMessage>& log, HWND w, UINT m) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].window == w && log[i].message == m) return i;
  return log.size();
}

TEST_F(UserMessages, DestroyingSendsDestroyParentFirstAndNcDestroyChildFirst) {
  HWND parent = Make("parent");
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, parent, 5);
  MessageLog log;
  log.watch(parent);
  log.watch(child);
  // The child takes the focus first, so that destroying its parent has a focus to clear; GetFocus
  // must then give null.
  SetFocus(child);
  EXPECT_TRUE(DestroyWindow(parent));
  const auto& m = log.messages;
  // A missing message would count as index m.size(). As the last check pins the parent's
  // WM_NCDESTROY to the final index, this chain of comparisons also proves that the other three
  // messages arrived.
  EXPECT_LT(IndexOf(m, parent, WM_DESTROY), IndexOf(m, child, WM_DESTROY));
  EXPECT_LT(IndexOf(m, child, WM_DESTROY), IndexOf(m, child, WM_NCDESTROY));
  EXPECT_LT(IndexOf(m, child, WM_NCDESTROY), IndexOf(m, parent, WM_NCDESTROY));
  EXPECT_EQ(IndexOf(m, parent, WM_NCDESTROY), m.size() - 1);  // nothing after the last
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(PostMessage(child, kPing, 0, 0));
}

TEST_F(UserMessages, CreationSendsNcCreateCreateSizeMove) {
  // The procedure is replaced as soon as the class gives it; log through a class of our own.
  static std::vector<UINT> seen;
  // The list is static because a lambda used as a window procedure cannot capture. It outlives the
  // test, so it is emptied before use.
  seen.clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    seen.push_back(m);
    // Comparing with a std::string compares the text and not the pointers. Returning -1 from
    // WM_CREATE makes the creation fail; other messages and names get the default processing.
    return m == WM_CREATE && reinterpret_cast<CREATESTRUCT*>(lp)->lpszName == std::string("refuse") ? -1
                                                                                                 : DefWindowProc(w, m, wp, lp);
  };
  wc.lpszClassName = "Logged";
  RegisterClass(&wc);
  // Made without WS_VISIBLE, so no showing, activation or painting messages mix with the four of
  // creation.
  HWND w = CreateWindow("Logged", "x", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  seen.clear();
  // A refused window is torn down before CreateWindow returns null: it gets both destroy messages,
  // but never the WM_SIZE and WM_MOVE that follow a successful WM_CREATE.
  EXPECT_EQ(CreateWindow("Logged", "refuse", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  DestroyWindow(w);
  // The window has to be destroyed first, since a class with a living window cannot be
  // unregistered.
  EXPECT_TRUE(UnregisterClass("Logged", nullptr));
}

TEST_F(UserMessages, SentGoesFirstThenPostedInOrderThenPaintThenTimers) {
  HWND w = Make("order");
  PumpMessages();  // the first paint
  MessageLog log;
  log.watch(w);
  SetTimer(w, 7, 10, nullptr);
  // The paint and the timer are set up before anything is posted, so their late place in the log
  // comes from their priority and not from the order of the calls.
  InvalidateRect(w, nullptr, TRUE);
  PostMessage(w, kPing, 1, 0);
  PostMessage(w, kPong, 2, 0);
  // SendMessage runs the procedure at once, ahead of the two messages already queued. The log
  // therefore reads kPong with 3, kPing with 1, kPong with 2, and the wParam check below tells the
  // sent kPong from the posted one.
  SendMessage(w, kPong, 3, 0);
  AdvanceClockForTesting(10);
  PumpMessages();
  EXPECT_EQ(log.of(w, {kPing, kPong, WM_PAINT, WM_TIMER}), (std::vector<UINT>{kPong, kPing, kPong, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(log.messages[0].wParam, 3u);
  // A due timer gives one message however many intervals passed, and none before the next is due.
  log.messages.clear();
  // These 35 ms pass three further due times of the 10 ms timer, yet two pumps must deliver one
  // WM_TIMER between them.
  AdvanceClockForTesting(35);
  PumpMessages();
  PumpMessages();
  EXPECT_EQ(log.of(w, {WM_TIMER}).size(), 1u);
  EXPECT_TRUE(KillTimer(w, 7));
  // The first call removed the timer, so a second one finds no such id and says so.
  EXPECT_FALSE(KillTimer(w, 7));
}

TEST_F(UserMessages, FocusMovesWithKillFocusBeforeSetFocus) {
  HWND top = Make("top");
  HWND a = Make("a", WS_CHILD | WS_VISIBLE, top, 1);
  HWND b = Make("b", WS_CHILD | WS_VISIBLE, top, 2);
  SetFocus(a);
  // Logging starts after the first SetFocus, so only the change from a to b is seen. The count of
  // exactly two also rules out stray messages to either child.
  MessageLog log;
  log.watch(a);
  log.watch(b);
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_EQ(log.messages[0].message, WM_KILLFOCUS);
  // Each side is told about the other: the loser gets the window that takes the focus, the winner
  // the one that had it.
  EXPECT_EQ(log.messages[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(log.messages[1].message, WM_SETFOCUS);
  EXPECT_EQ(log.messages[1].wParam, reinterpret_cast<WPARAM>(a));
  // Focus in a child makes its top-level parent the active window.
  EXPECT_EQ(GetActiveWindow(), top);
  // Hiding or disabling the focus window takes the focus away from it.
  EnableWindow(b, FALSE);
  // Only the loss is checked, not where the focus goes next.
  EXPECT_NE(GetFocus(), b);
  SetFocus(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_NE(GetFocus(), a);
}

TEST_F(UserMessages, KeyStateFollowsRetrievalAsyncStateFollowsInput) {
  HWND w = Make("keys");
  SetFocus(w);
  InjectKeyDown(VK_SHIFT);
  // A key that is down sets the top bit of the 16-bit result, so a negative value means down. The
  // asynchronous state changes with the injection, while GetKeyState waits until the key message
  // has been taken from the queue.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  PumpMessages();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  InjectKeyUp(VK_SHIFT);
  PumpMessages();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // A character key is translated with the shift state of its time.
  MessageLog log;
  log.watch(w);
  // The B and the exclamation mark need Shift and the a does not, so the shift state has to change
  // between characters and be right when each one is translated.
  InjectText("aB!");
  PumpMessages();
  std::string typed;
  for (const LoggedMessage& m : log.messages)
    if (m.message == WM_CHAR) typed += static_cast<char>(m.wParam);
  EXPECT_EQ(typed, "aB!");
}

TEST_F(UserMessages, WindowWordsKeepPointersAndSubclassingChains) {
  HWND w = Make("words");
  int payload = 0;
  // SetWindowLong returns the previous value, which is 0 because extra bytes start out zeroed.
  EXPECT_EQ(SetWindowLong(w, 4, reinterpret_cast<LONG_PTR>(&payload)), 0);
  EXPECT_EQ(GetWindowLong(w, 4), reinterpret_cast<LONG_PTR>(&payload));
  SetWindowWord(w, 4, 0x1234);  // a word written over the long: the long reads the bytes again
  EXPECT_EQ(GetWindowLong(w, 4) & 0xFFFF, 0x1234);
  EXPECT_NE(GetWindowLong(w, 4), reinterpret_cast<LONG_PTR>(&payload));
  EXPECT_EQ(SetWindowLong(w, 10, 1), 0);  // past the extra bytes
  EXPECT_EQ(GetWindowWord(w, 12), 0);

  EXPECT_TRUE(SetProp(w, "Owner", 42));
  // Property names ignore case: the value is set, read and removed under three spellings of one
  // name.
  EXPECT_EQ(GetProp(w, "OWNER"), 42);
  EXPECT_EQ(RemoveProp(w, "owner"), 42);
  EXPECT_EQ(GetProp(w, "Owner"), 0);

  // Both variables are static because the replacement procedure must be a lambda without captures
  // to convert to a plain function pointer.
  static WNDPROC previous = nullptr;
  static int seen = 0;
  auto sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // Handled here and not passed on, so the result of the first kPing is the count 1.
    if (m == kPing) return ++seen;
    return CallWindowProc(previous, h, m, wp, lp);
  };
  // The returned pointer is the procedure being replaced. The new one needs it to pass on whatever
  // it does not handle itself.
  previous = reinterpret_cast<WNDPROC>(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+sub)));
  EXPECT_EQ(previous, &PlainProc);
  EXPECT_EQ(SendMessage(w, kPing, 0, 0), 1);
  EXPECT_TRUE(SetWindowText(w, "renamed"));  // passed on to the class procedure
  char text[16];
  EXPECT_EQ(GetWindowText(w, text, sizeof text), 7);
  EXPECT_STREQ(text, "renamed");
  // A buffer of 4 holds three characters and the terminator; the returned length leaves the
  // terminator out.
  EXPECT_EQ(GetWindowText(w, text, 4), 3);  // cut to the buffer
  EXPECT_STREQ(text, "ren");
}

TEST_F(UserMessages, EachTaskHasItsOwnQueue) {
  SetCurrentTaskForTesting(502);
  HWND theirs = Make("theirs");
  SetCurrentTaskForTesting(0);
  HWND ours = Make("ours");
  PumpMessages();
  SetCurrentTaskForTesting(502);
  PumpMessages();
  SetCurrentTaskForTesting(0);
  EXPECT_EQ(GetWindowTask(ours), GetCurrentTask());
  // Posted while our task is current, but queued for the task that owns the window. Our own
  // PeekMessage must find nothing, and the same call succeeds once task 502 is current.
  PostMessage(theirs, kPing, 0, 0);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, kPing, kPing, PM_REMOVE));
  SetCurrentTaskForTesting(502);
  EXPECT_TRUE(PeekMessage(&m, nullptr, kPing, kPing, PM_REMOVE));
  EXPECT_EQ(m.hwnd, theirs);
  // Destroyed while its own task is current, because teardown runs for task 0 and would leave this
  // window behind.
  DestroyWindow(theirs);
  SetCurrentTaskForTesting(0);
}

// A task's leftovers go at once: its top-level windows with their children and popups, and its
// queue; another task's windows stay.
TEST_F(UserMessages, DestroyTaskWindowsLeavesOtherTasksAlone) {
  SetCurrentTaskForTesting(502);
  HWND theirs = Make("theirs");
  SetCurrentTaskForTesting(0);
  HWND top = Make("top");
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, top, 5);
  HWND popup = Make("popup", WS_POPUP | WS_VISIBLE, top);
  HWND second = Make("second");
  // Puts something in the queue, so that the empty PeekMessage further down shows that the queue
  // was cleared along with the windows.
  PostMessage(second, kPing, 0, 0);
  DestroyTaskWindows();
  for (HWND w : {top, child, popup, second}) EXPECT_FALSE(IsWindow(w));
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(IsWindow(theirs));
  SetCurrentTaskForTesting(502);
  DestroyWindow(theirs);
  SetCurrentTaskForTesting(0);
}

TEST_F(UserMessages, GetMessageEndsOnQuitAndDropsMessagesOfDestroyedWindows) {
  HWND w = Make("quit");
  PumpMessages();
  // Left in the queue on purpose. The window is gone before anything is retrieved, so the first
  // GetMessage has to skip this message and report the quit.
  PostMessage(w, kPing, 0, 0);
  DestroyWindow(w);
  PostQuitMessage(3);
  MSG m;
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // With nothing left and no script, GetMessage reports the failure instead of waiting.
  std::string failure;
  // Replaces the fixture's handler, which would fail the test. The next SetUp installs that one
  // again.
  SetScriptFailureHandler([&](const std::string& text) { failure = text; });
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_FALSE(failure.empty());
}

TEST_F(UserMessages, CaptureTakesTheMouseOutsideTheWindow) {
  HWND a = Make("a");
  // Placed clear of the first window, which covers 10,10 to 210,130, so the point 350,350 lies in
  // this one alone.
  HWND b = CreateWindow("TestWindow", "b", WS_OVERLAPPED | WS_VISIBLE, 300, 300, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MessageLog log;
  log.watch(a);
  log.watch(b);
  POINT inB{350, 350};
  InjectMouse(WM_MOUSEMOVE, inB);
  PumpMessages();
  EXPECT_EQ(log.of(b, {WM_MOUSEMOVE}).size(), 1u);
  // With the capture set, the same point as before must reach a, although it lies over b.
  SetCapture(a);
  InjectMouse(WM_MOUSEMOVE, inB);
  PumpMessages();
  EXPECT_EQ(log.of(a, {WM_MOUSEMOVE}).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

// Hooks of the old interface chain through the pointer each installer keeps.
HOOKPROC nextA = nullptr, nextB = nullptr;
// Shared by both hooks, which are plain functions and cannot capture. The test clears it before
// installing them.
std::vector<char> hookOrder;
LRESULT HookA(int code, WPARAM wp, LPARAM lp) {
  hookOrder.push_back('A');
  // Passing the call on is what keeps the chain alive: without it, hooks installed earlier would
  // never run.
  return DefHookProc(code, wp, lp, &nextA);
}
LRESULT HookB(int code, WPARAM wp, LPARAM lp) {
  hookOrder.push_back('B');
  return DefHookProc(code, wp, lp, &nextB);
}

TEST_F(UserMessages, MessageFiltersChainNewestFirst) {
  hookOrder.clear();
  // Installing returns the hook that was newest until then: null for A, and A for B. The calls
  // therefore run B first and then A.
  nextA = SetWindowsHook(WH_MSGFILTER, HookA);
  nextB = SetWindowsHook(WH_MSGFILTER, HookB);
  EXPECT_EQ(nextA, nullptr);
  EXPECT_EQ(nextB, &HookA);
  MSG m{};
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  EXPECT_EQ(hookOrder, (std::vector<char>{'B', 'A'}));
  EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, HookB));
  EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, HookA));
  // The hook was already removed, so there is nothing left to unhook.
  EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, HookA));
}

TEST_F(UserMessages, PopupMenuChoiceAndAccelerators) {
  HWND owner = Make("menus");
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 11, "&Open");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING | MF_GRAYED, 12, "&Save");
  AppendMenu(menu, MF_STRING, 13, "E&xit");
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  struct MenuCase {
    const char* name;
    std::vector<UINT> keys;
    int command;  // 0: none
  };
  // In the first case Down lands on Open, the next Down passes the separator and the grey Save to
  // reach Exit, and Enter chooses 13.
  const MenuCase cases[] = {
      {"down skips the separator and the greyed item", {VK_DOWN, VK_DOWN, VK_RETURN}, 13},
      {"a mnemonic chooses", {'X'}, 13},
      {"escape chooses nothing", {VK_ESCAPE}, 0},
  };
  MessageLog log;
  log.watch(owner);
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.messages.clear();
    // Queued before the menu opens, because TrackPopupMenu runs its own loop and returns only when
    // the menu is closed. The step types the keys from inside that loop.
    PushModalStep([&](HWND) {
      for (UINT k : c.keys) InjectKey(k);
    });
    // True even after Escape: the result says that the menu was shown, not that something was
    // chosen.
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 20, 20, 0, owner, nullptr));
    PumpMessages();
    std::vector<WPARAM> commands;
    for (const LoggedMessage& m : log.messages)
      if (m.message == WM_COMMAND) commands.push_back(m.wParam);
    EXPECT_EQ(commands, c.command ? std::vector<WPARAM>{static_cast<WPARAM>(c.command)} : std::vector<WPARAM>{});
  }
  DestroyMenu(menu);

  // The first entry matches the S key with Ctrl held, the second the character q. The plain S
  // injected below matches neither, so two commands come out of three inputs.
  const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'S', 21}, {0, 'q', 22}};
  const AcceleratorResource tables[] = {{"Keys", keys}};
  RegisterAccelerators(nullptr, tables);
  HACCEL table = LoadAccelerators(nullptr, "KEYS");
  ASSERT_NE(table, nullptr);
  SetFocus(owner);
  log.messages.clear();
  InjectKey('S', kModControl);
  InjectKey('S');
  InjectText("q");
  MSG m;
  // The accelerator table sees each message first, and only what it does not take is translated
  // and dispatched. Translation must stay in the loop, since character entries match WM_CHAR.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!TranslateAccelerator(owner, table, &m)) TranslateMessage(&m), DispatchMessage(&m);
  std::vector<WPARAM> commands;
  for (const LoggedMessage& lm : log.messages)
    if (lm.message == WM_COMMAND) commands.push_back(lm.wParam);
  // The 1 in the notification part marks a command that came from an accelerator and not from a
  // menu.
  EXPECT_EQ(commands, (std::vector<WPARAM>{MAKE_WM_COMMAND_WPARAM(21, 1), MAKE_WM_COMMAND_WPARAM(22, 1)}));
}

TEST_F(UserMessages, ClipboardOwnsWhatItIsGiven) {
  HWND w = Make("clip");
  EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0u);  // not open
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_FALSE(OpenClipboard(w));
  // Emptying also makes the window that opened the clipboard its owner, which GetClipboardOwner
  // confirms later.
  EXPECT_TRUE(EmptyClipboard());
  for (const char* text : {"first", "second"}) {
    // The block must be movable and unlocked when handed over. From then on it belongs to the
    // clipboard, so the test never frees it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    std::strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);  // the second replaces and frees the first
  }
  // Enumeration starts from 0 and ends with 0. One format is listed although data was set twice.
  EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)))), "second");
  GlobalUnlock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardOwner(), w);
  ASSERT_TRUE(OpenClipboard(w));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(UserMessages, HelpBeepsAndCursorsAreRecorded) {
  HWND w = Make("recorded");
  WinHelp(w, "ZBLINK.HLP", HELP_CONTEXT, 10040);
  MessageBeep(0);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetCursor(LoadCursor(nullptr, IDC_WAIT));  // no change: not recorded again
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  ASSERT_EQ(RecordedWinHelp().size(), 1u);
  EXPECT_EQ(RecordedWinHelp()[0].file, "ZBLINK.HLP");
  EXPECT_EQ(RecordedWinHelp()[0].command, HELP_CONTEXT);
  EXPECT_EQ(RecordedWinHelp()[0].data, 10040u);
  EXPECT_EQ(RecordedBeeps().size(), 1u);
  EXPECT_EQ(RecordedCursors(), (std::vector<HCURSOR>{32514, 32512}));
}

// A display backend: its screen size counts, it hears of changed windows, and a modal loop with
// nothing to do waits on it, here by typing Esc.
class FakeDisplay : public DisplayBackend {
 public:
  int ScreenWidth() const override { return 800; }
  int ScreenHeight() const override { return 600; }
  void WindowChanged(HWND) override { ++changes; }
  // Typing Escape gives the waiting loop the input that closes the message box. Without it the
  // loop would have nothing to end on.
  bool WaitForInput(DWORD) override {
    ++waits;
    InjectKey(VK_ESCAPE);
    return true;
  }
  int changes = 0, waits = 0;
};

TEST_F(UserMessages, ModalLoopWaitsOnTheDisplayWhenThereIsOne) {
  FakeDisplay display;
  // The window layer is given the address of a local object, so the backend must be taken out
  // again before the test returns.
  SetDisplayBackend(&display);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  // No answer is scripted, so the box really runs its loop. Escape counts as Cancel, which this
  // box has.
  EXPECT_EQ(MessageBox(nullptr, "Shown on a screen", "Display", MB_OKCANCEL), IDCANCEL);
  SetDisplayBackend(nullptr);
  EXPECT_EQ(display.waits, 1);
  EXPECT_GT(display.changes, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
}

}  // namespace

namespace {

TEST_F(UserMessages, MenuBarOpensByClickOrMnemonicAndTellsTheHighlight) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 31, "&New");
  AppendMenu(file, MF_STRING, 32, "&Close");
  // With MF_POPUP the id parameter carries the handle of the submenu.
  AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
  AppendMenu(bar, MF_STRING, 33, "&Run");
  HWND w = CreateWindow("TestWindow", "app", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, bar, nullptr, nullptr);
  PumpMessages();
  MessageLog log;
  log.watch(w);
  auto commands = [&] {
    std::vector<WPARAM> out;
    for (const LoggedMessage& m : log.messages)
      if (m.message == WM_COMMAND) out.push_back(m.wParam);
    return out;
  };
  // Alt+F opens File; Down and Enter choose Close.
  PushModalStep([](HWND) {
    // The menu opens with nothing highlighted: the first Down reaches New, the second Close.
    InjectKey(VK_DOWN);
    InjectKey(VK_DOWN);
    InjectKey(VK_RETURN);
  });
  SetFocus(w);
  InjectKey('F', kModAlt);
  PumpMessages();
  EXPECT_EQ(commands(), std::vector<WPARAM>{32});
  EXPECT_EQ(log.of(w, {WM_INITMENU, WM_INITMENUPOPUP}), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
  std::vector<WPARAM> highlighted;
  for (const LoggedMessage& m : log.messages)
    if (m.message == WM_MENUSELECT) highlighted.push_back(m.wParam & 0xFFFF);
  // The closing 0 is the message sent when the menu goes away, with no item left highlighted.
  EXPECT_EQ(highlighted, (std::vector<WPARAM>{31, 32, 0}));
  // A click on the bar's plain item sends its command; the click came through non-client messages.
  log.messages.clear();
  // Items sit 6 pixels in, each as wide as its text in the system font and 12 more.
  HDC dc = CreateCompatibleDC(nullptr);
  int runLeft = 6 + LOWORD(GetTextExtent(dc, "&File", 5)) + 12;
  DeleteDC(dc);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  // The menu bar lies above the client area, so 8 pixels up from the client origin falls inside
  // it. That is why the log must show non-client button messages and no WM_LBUTTONDOWN.
  POINT onRun{static_cast<int16_t>(origin.x + runLeft), static_cast<int16_t>(origin.y - 8)};
  InjectMouse(WM_LBUTTONDOWN, onRun, MK_LBUTTON);
  InjectMouse(WM_LBUTTONUP, onRun);
  PumpMessages();
  EXPECT_EQ(commands(), std::vector<WPARAM>{33});
  EXPECT_EQ(log.of(w, {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_LBUTTONDOWN}), (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}));
  EXPECT_FALSE(log.of(w, {WM_SETCURSOR}).empty());
}

TEST_F(UserMessages, ActivationAcrossTasksTellsBothTasks) {
  HWND ours = Make("ours");
  SetCurrentTaskForTesting(503);
  HWND theirs = Make("theirs");
  SetCurrentTaskForTesting(0);
  SetActiveWindow(ours);
  MessageLog log;
  log.watch(ours);
  log.watch(theirs);
  SetActiveWindow(theirs);
  // The order mirrors itself: the window losing activation hears of itself before its application,
  // the window gaining it hears of the application first.
  EXPECT_EQ(log.of(ours, {WM_ACTIVATE, WM_ACTIVATEAPP}), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP}));
  EXPECT_EQ(log.of(theirs, {WM_ACTIVATE, WM_ACTIVATEAPP}), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE}));
  // This window belongs to task 503, so the teardown for task 0 would not remove it.
  DestroyWindow(theirs);
}

}  // namespace
