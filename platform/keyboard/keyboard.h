// KEYBOARD and the ANSI text services of USER: ANSI (code page 1252) to OEM (code page 437, or 850
// as a setting) and back, ANSI case and character classes from our own cp1252 tables (never the C
// locale), the national comparison, and the task's key queue that long operations poll for Esc.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Conversions work in place when source and destination are the same buffer.
void AnsiToOem(const char* src, char* dst);
void OemToAnsi(const char* src, char* dst);
void AnsiToOemBuff(const char* src, char* dst, UINT length);
void OemToAnsiBuff(const char* src, char* dst, UINT length);
// The OEM code page in force: 437 by default, 850 when set.
void SetOemCodePage(uint16_t codePage);
uint16_t GetOemCodePage();

char* AnsiUpper(char* text);  // whole text, in place; returns text
char* AnsiLower(char* text);
UINT AnsiUpperBuff(char* text, UINT length);
UINT AnsiLowerBuff(char* text, UINT length);
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);
// National (language) order of two texts: -1, 0 or 1. Letters sort by their base letter first,
// case and accents decide only between otherwise equal texts.
int lstrcmp(const char* a, const char* b);
int lstrcmpi(const char* a, const char* b);

// The key queue of the current task: the task's message queue, which USER keeps
// (platform/user/queue.h).
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  int16_t ptX, ptY;
};

// The first queued message of the current task in [first, last] (both 0: any).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
// Queues a message for a task (0: the current one).
BOOL PostAppMessage(HTASK task, UINT message, WPARAM wParam, LPARAM lParam);
// A key pressed while the program is busy, as the keyboard interrupt reports it: safe to call
// from a signal handler (it only stores the key). The next look at a queue (PeekMessage) of the
// process queues it as WM_KEYDOWN for the task looking. One key waits at most; a later one
// replaces it. A program turns Ctrl-C into Esc this way, which long operations poll for.
void InterruptKeyDown(UINT virtualKey);
// Sounds the default beep; the platform counts them (for tests).
BOOL MessageBeep(UINT type);
unsigned BeepCountForTesting();

}  // namespace win
