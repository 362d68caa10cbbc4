// Keyboard state and virtual keys. The state that GetKeyState reports follows the keyboard
// messages as the task retrieves them; GetAsyncKeyState follows the input as it arrives (injected
// by scripts or fed by a display backend).
#pragma once

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/types.h"

namespace win {

// VK_ESCAPE, VK_UP and VK_DOWN come from the keyboard's header.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_NUMLOCK = 0x90;

// Bit 15 set: the key is down; bit 0: toggled (Caps Lock and the like).
int16_t GetKeyState(int virtualKey);
int16_t GetAsyncKeyState(int virtualKey);
void GetKeyboardState(BYTE* state);  // 256 bytes, bit 7 down, bit 0 toggled
void SetKeyboardState(const BYTE* state);
// The virtual key (low byte) and shift state (high byte: 1 Shift) that types an ANSI character;
// -1 when no key does.
int16_t VkKeyScan(char c);

}  // namespace win
