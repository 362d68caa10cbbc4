// Keyboard and mouse input: the key state, injected input and its resolution to a window, and
// the translation of key presses into characters for the United States layout.
#include <array>

#include "platform/kernel/task.h"
#include "platform/user/internal.h"
#include "platform/user/script.h"

namespace win {
namespace {

// Queues injected keys, text and mouse actions as messages, gives them a window later, and keeps
// key state at both ends. The Inject functions update `async` at once and post a MSG whose window
// is the RawMarker address. ResolveRawInput swaps that marker for a real window, judged by the
// focus, capture and window positions at the time it runs, and TrackInputMessage then brings
// `sync` up to date. TranslateMessage reads `sync`, so a key and the Shift or Control before it
// must be tracked first. One pair of key tables serves both directions, key to character and
// character to key.
struct KeyStates {
  std::array<BYTE, 256> sync{};   // as the task retrieved its input
  std::array<BYTE, 256> async{};  // as the input arrived
};

KeyStates& Keys() {
  static KeyStates keys;
  return keys;
}

// The window whose address marks raw input; no message ever goes to it.
WindowRec& RawMarker() {
  static WindowRec marker;
  return marker;
}

// Bit 7 is down, bit 0 the toggle. The toggle flips only on a change from up to down, so a
// repeated key-down while Caps Lock is held leaves it alone: 0x00 goes to 0x81 on the press, stays
// 0x81 on a repeat, and becomes 0x01 on release.
void SetDown(std::array<BYTE, 256>& state, UINT vk, bool down) {
  BYTE& b = state[vk & 0xFF];
  if (down && !(b & 0x80)) b ^= 0x01;  // each press toggles
  b = down ? static_cast<BYTE>(b | 0x80) : static_cast<BYTE>(b & ~0x80);
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR; }
bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// The message carries no client coordinates yet (lParam 0), just the screen point cut to 16 bits;
// ResolveRawInput fills in lParam for the mouse once the window is known.
void PostRaw(UINT message, WPARAM wParam, int x, int y) {
  PostTo(GetCurrentTask(), MSG{&RawMarker(), message, wParam, 0, Now(), static_cast<int16_t>(x),
                               static_cast<int16_t>(y)});
}

// Keys of the United States layout for the printable ANSI characters: unshifted, then shifted.
struct KeyRow {
  const char* plain;
  const char* shifted;
  // Matched by position with both strings. A shorter row leaves zeros at the end, so the loops go
  // by the length of the strings and not by the size of this array.
  UINT vk[13];
};
constexpr KeyRow kPunctuation = {"`1234567890-=", "~!@#$%^&*()_+",
                                 {0xC0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0xBD, 0xBB}};
constexpr KeyRow kPunctuation2 = {"[]\\;',./", "{}|:\"<>?", {0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF}};

char CharOfKey(UINT vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') {
    bool caps = (Keys().sync[VK_CAPITAL] & 0x01) != 0;
    // Shift and Caps Lock cancel out: with both on, 'A' (65) gives 'a' (97). Caps Lock affects
    // letters alone; the punctuation rows look at Shift only.
    return static_cast<char>(shift != caps ? vk : vk + ('a' - 'A'));
  }
  for (const KeyRow* row : {&kPunctuation, &kPunctuation2}) {
    std::string_view plain = row->plain;
    for (size_t i = 0; i < plain.size(); ++i)
      if (row->vk[i] == vk) return shift ? row->shifted[i] : plain[i];
  }
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

}  // namespace

int16_t GetKeyState(int virtualKey) {
  BYTE b = Keys().sync[static_cast<size_t>(virtualKey) & 0xFF];
  // Bit 15 is the sign of the 16-bit result, which is why callers test for a key being down with
  // `< 0`.
  return static_cast<int16_t>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

int16_t GetAsyncKeyState(int virtualKey) {
  BYTE b = Keys().async[static_cast<size_t>(virtualKey) & 0xFF];
  return static_cast<int16_t>((b & 0x80) ? 0x8000 : 0);
}

void GetKeyboardState(BYTE* state) {
  if (state) std::copy(Keys().sync.begin(), Keys().sync.end(), state);
}

void SetKeyboardState(const BYTE* state) {
  if (state) std::copy(state, state + 256, Keys().sync.begin());
}

// The inverse of CharOfKey with Caps Lock off. 'a' gives 0x41, 'A' gives 0x141, and '!' is found
// at index 1 of the shifted row, so it gives 0x131. Found keys are positive, which leaves -1 free
// to mean none.
int16_t VkKeyScan(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<int16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<int16_t>(0x100 | c);
  for (const KeyRow* row : {&kPunctuation, &kPunctuation2}) {
    std::string_view plain = row->plain, shifted = row->shifted;
    if (size_t i = plain.find(c); i != std::string_view::npos) return static_cast<int16_t>(row->vk[i]);
    if (size_t i = shifted.find(c); i != std::string_view::npos) return static_cast<int16_t>(0x100 | row->vk[i]);
  }
  switch (c) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\b': return VK_BACK;
    case '\t': return VK_TAB;
    case 0x1B: return static_cast<int16_t>(VK_ESCAPE);
    default: return -1;
  }
}

bool IsRawInput(const MSG& msg) { return msg.hwnd == &RawMarker(); }

bool ResolveRawInput(MSG& msg) {
  UserState& s = State();
  if (IsKeyMessage(msg.message)) {
    // Characters fall in the key range too, so a raw WM_CHAR goes to the focus just as a key does.
    // With neither a focus nor an active window the message is refused.
    msg.hwnd = s.focus ? s.focus : s.active;
    return msg.hwnd != nullptr;
  }
  POINT screen = MakePoint(msg.ptX, msg.ptY);
  HWND target = s.capture ? s.capture : WindowFromPoint(screen);
  // A disabled child lets the mouse through to its parent, climbing until a window is enabled or
  // is not a child. A window reached this way must be enabled, unless the mouse is captured.
  while (target && !IsWindowEnabled(target) && GetParent(target) && (Rec(target)->style & WS_CHILD))
    target = GetParent(target);
  if (!target || (!s.capture && !IsWindowEnabled(target))) return false;
  POINT client = screen;
  ScreenToClient(target, &client);
  msg.hwnd = target;
  msg.lParam = MAKELPARAM_POINT(client.x, client.y);
  // A class that did not ask for double clicks sees the second press as an ordinary one.
  if (msg.message == WM_LBUTTONDBLCLK && !(Rec(target)->cls->wc.style & CS_DBLCLKS)) msg.message = WM_LBUTTONDOWN;
  return true;
}

void TrackInputMessage(const MSG& msg) {
  auto& sync = Keys().sync;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: SetDown(sync, static_cast<UINT>(msg.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: SetDown(sync, static_cast<UINT>(msg.wParam), false); break;
    case WM_LBUTTONDOWN: SetDown(sync, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetDown(sync, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: SetDown(sync, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetDown(sync, VK_RBUTTON, false); break;
    default: return;
  }
  // Of the messages that get past the switch, this leaves the two button presses: they bring the
  // top-level window under the mouse to the front of activity, unless it is disabled.
  if (IsMouseMessage(msg.message) && msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP &&
      msg.message != WM_RBUTTONUP) {
    WindowRec* w = Rec(msg.hwnd);
    WindowRec* top = w ? TopLevelOf(w) : nullptr;
    if (top && State().active != top && IsWindowEnabled(top)) SetActiveWindow(top);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const UINT vk = static_cast<UINT>(msg->wParam);
  char c = CharOfKey(vk, GetKeyState(VK_SHIFT) < 0);
  // Control with a letter gives the control codes 1 to 26, whatever Shift and Caps Lock say:
  // Ctrl+C is 67 - 65 + 1 = 3.
  if (GetKeyState(VK_CONTROL) < 0 && vk >= 'A' && vk <= 'Z') c = static_cast<char>(vk - 'A' + 1);
  if (!c) return FALSE;
  UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The character comes next, ahead of anything posted after the key.
  HTASK task = msg->hwnd ? GetWindowTask(msg->hwnd) : GetCurrentTask();
  State().queues[task].push_front(MSG{msg->hwnd, charMessage, static_cast<WPARAM>(static_cast<BYTE>(c)),
                                      msg->lParam, msg->time, msg->ptX, msg->ptY});
  return TRUE;
}

void InjectKeyDown(UINT virtualKey) {
  // Read before the new key is recorded, so Alt has to count itself here: its own press is already
  // a system key. Control held together with Alt turns the press back into a plain WM_KEYDOWN.
  bool alt = (Keys().async[VK_MENU] & 0x80) != 0 || virtualKey == VK_MENU;
  bool control = (Keys().async[VK_CONTROL] & 0x80) != 0;
  SetDown(Keys().async, virtualKey, true);
  PostRaw(alt && !control ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 0, 0);
}

void InjectKeyUp(UINT virtualKey) {
  // The release of Alt itself is a plain WM_KEYUP. Alt+F thus queues WM_SYSKEYDOWN twice,
  // WM_SYSKEYUP for F, then WM_KEYUP for Alt.
  bool alt = (Keys().async[VK_MENU] & 0x80) != 0 && virtualKey != VK_MENU;
  SetDown(Keys().async, virtualKey, false);
  PostRaw(alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, 0, 0);
}

void InjectKey(UINT virtualKey, unsigned modifiers) {
  constexpr std::pair<unsigned, UINT> kMods[] = {{kModShift, VK_SHIFT}, {kModControl, VK_CONTROL}, {kModAlt, VK_MENU}};
  for (auto [bit, vk] : kMods)
    if (modifiers & bit) InjectKeyDown(vk);
  InjectKeyDown(virtualKey);
  InjectKeyUp(virtualKey);
  for (auto it = std::rbegin(kMods); it != std::rend(kMods); ++it)
    if (modifiers & it->first) InjectKeyUp(it->second);
}

void InjectText(std::string_view text) {
  for (char c : text) {
    int16_t key = VkKeyScan(c);
    if (key < 0) {  // no key types it: the character alone, as an input method gives it
      // The cast to BYTE keeps a character above 0x7F from being sign-extended into a huge wParam
      // where char is signed.
      PostRaw(WM_CHAR, static_cast<BYTE>(c), 0, 0);
      continue;
    }
    InjectKey(static_cast<UINT>(key & 0xFF), (key & 0x100) ? kModShift : 0);
  }
}

void InjectMouse(UINT message, POINT screenPoint, WPARAM keys) {
  if (message == WM_LBUTTONDOWN) SetDown(Keys().async, VK_LBUTTON, true);
  if (message == WM_LBUTTONUP) SetDown(Keys().async, VK_LBUTTON, false);
  if (message == WM_RBUTTONDOWN) SetDown(Keys().async, VK_RBUTTON, true);
  if (message == WM_RBUTTONUP) SetDown(Keys().async, VK_RBUTTON, false);
  PostRaw(message, keys, screenPoint.x, screenPoint.y);
}

namespace {

POINT ScreenPointIn(HWND window, const POINT* clientPoint) {
  RECT client{};
  GetClientRect(window, &client);
  // No point given means the middle of the client area: (40, 10) in one of 80 by 20.
  POINT p = clientPoint ? *clientPoint : MakePoint(client.right / 2, client.bottom / 2);
  ClientToScreen(window, &p);
  return p;
}

}  // namespace

// The window supplies nothing but the point. Who gets the click is settled when the message is
// resolved, so a capture or another window lying over that point takes it instead.
void InjectClick(HWND window, const POINT* clientPoint) {
  POINT p = ScreenPointIn(window, clientPoint);
  InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  InjectMouse(WM_LBUTTONUP, p, 0);
}

void InjectDoubleClick(HWND window, const POINT* clientPoint) {
  POINT p = ScreenPointIn(window, clientPoint);
  InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
  InjectMouse(WM_LBUTTONUP, p, 0);
  InjectMouse(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
  InjectMouse(WM_LBUTTONUP, p, 0);
}

}  // namespace win
