// Window words, properties and text. Extra bytes hold words and the low halves of longs; a long
// written whole is also kept at full width, and read back whole while its bytes are unchanged, so
// a pointer survives a round trip and a word written over it still reads as Windows would.
#include <cstring>

#include "platform/user/internal.h"

namespace win {
namespace {

// The whole value must fit: with six extra bytes a long fits at offset 2 but not at 4. The sign is
// tested before the cast, which would turn a negative offset into a huge one.
bool InExtra(const WindowRec* w, int offset, int size) {
  return offset >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(size) <= w->extra.size();
}

// Builds the value from the highest byte down: 78 56 34 12 in hex reads as 0x12345678.
uint32_t ReadLe(const std::vector<uint8_t>& bytes, int offset, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes[static_cast<size_t>(offset + i)];
  return v;
}

void WriteLe(std::vector<uint8_t>& bytes, int offset, int size, uint32_t v) {
  for (int i = 0; i < size; ++i) bytes[static_cast<size_t>(offset + i)] = static_cast<uint8_t>(v >> (8 * i));
}

// If 0x1122334455667788 was stored, the bytes hold 0x55667788, the halves agree and the whole
// value returns. After a zero word is written at the same offset they read 0x55660000, which no
// longer agrees, so that is returned instead, with its sign extended.
LONG_PTR ExtraLong(const WindowRec* w, int offset) {
  auto low = static_cast<int32_t>(ReadLe(w->extra, offset, 4));
  auto full = w->longs.find(offset);
  if (full != w->longs.end() && static_cast<int32_t>(full->second) == low) return full->second;
  return low;
}

}  // namespace

WORD GetWindowWord(HWND window, int offset) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  switch (offset) {
    // Only the low 16 bits of the id fit; GetWindowLong gives all of it.
    case GWW_ID: return static_cast<WORD>(w->id);
    case GWW_HINSTANCE: return static_cast<WORD>(reinterpret_cast<uintptr_t>(w->instance));
    default: break;
  }
  return InExtra(w, offset, 2) ? static_cast<WORD>(ReadLe(w->extra, offset, 2)) : 0;
}

WORD SetWindowWord(HWND window, int offset, WORD value) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  WORD old = GetWindowWord(window, offset);
  if (offset == GWW_ID) {
    w->id = value;
  } else if (InExtra(w, offset, 2)) {
    // The full-width copy is left alone: ExtraLong notices when the bytes no longer match it.
    WriteLe(w->extra, offset, 2, value);
  } else {
    return 0;
  }
  return old;
}

LONG_PTR GetWindowLong(HWND window, int offset) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  switch (offset) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    case GWW_ID: return static_cast<LONG_PTR>(w->id);
    default: break;
  }
  return InExtra(w, offset, 4) ? ExtraLong(w, offset) : 0;
}

LONG_PTR SetWindowLong(HWND window, int offset, LONG_PTR value) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  LONG_PTR old = GetWindowLong(window, offset);
  switch (offset) {
    // Affects this window only. The old procedure is returned so that the new one can pass
    // messages on through CallWindowProc.
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    // Only the bits change: nothing is repainted and no message is sent.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    case GWL_USERDATA: w->userData = value; return old;
    case GWW_ID: w->id = static_cast<uintptr_t>(value); return old;
    default: break;
  }
  if (!InExtra(w, offset, 4)) return 0;
  WriteLe(w->extra, offset, 4, static_cast<uint32_t>(value));
  // Written together with the bytes above, under the same offset; a read starting elsewhere uses
  // the bytes alone.
  w->longs[offset] = value;
  return old;
}

int GetDlgCtrlID(HWND window) {
  WindowRec* w = Rec(window);
  return w ? static_cast<int>(w->id) : 0;
}

BOOL SetProp(HWND window, const char* name, LONG_PTR value) {
  WindowRec* w = Rec(window);
  if (!w || !name) return FALSE;
  // Replaces an earlier value of the same name. Only the number is kept, so whatever it may point
  // to stays the caller's to free.
  w->props[name] = value;
  return TRUE;
}

LONG_PTR GetProp(HWND window, const char* name) {
  WindowRec* w = Rec(window);
  if (!w || !name) return 0;
  auto found = w->props.find(name);
  // A missing property and a stored zero look the same to the caller.
  return found == w->props.end() ? 0 : found->second;
}

LONG_PTR RemoveProp(HWND window, const char* name) {
  WindowRec* w = Rec(window);
  if (!w || !name) return 0;
  auto found = w->props.find(name);
  if (found == w->props.end()) return 0;
  LONG_PTR value = found->second;
  w->props.erase(found);
  return value;
}

BOOL SetWindowText(HWND window, const char* text) {
  return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Leaves an empty string behind if the window does not answer.
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                      reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
  return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

// Asks for the length, then for the text. For "Open" that is 4, so five bytes are made for the
// text and its terminator.
std::string WindowTextOf(HWND window) {
  int n = GetWindowTextLength(window);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowText(window, text.data(), n + 1);
  // Drops the terminator, and any surplus if the window copied less than it had announced.
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

// Finds the letter after a single ampersand, in lower case; a doubled one is a literal sign and is
// skipped as a pair. "Save && E&xit" gives x. Without a mnemonic the result is 0.
char MnemonicOf(std::string_view text) {
  // Stops before the last character, so an ampersand at the very end marks nothing.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return AnsiLowerChar(text[i + 1]);
  }
  return 0;
}

// Copies a window's own text for WM_GETTEXT: at most size - 1 characters and a terminator.
LRESULT CopyWindowText(const std::string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  // Size zero has to leave here, as size - 1 below would wrap round to a huge number.
  if (!out || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

}  // namespace win
