// The clipboard: one for the system. Global blocks handed over are freed when replaced or
// emptied; GDI objects (CF_BITMAP, CF_PALETTE) are deleted.
#include <map>

#include "platform/kernel/memory.h"
#include "platform/user/internal.h"

namespace win {
namespace {

// open is kept apart from openedBy because the clipboard may be opened with a null window. The
// owner outlasts closing and changes only in EmptyClipboard.
struct ClipboardState {
  HWND openedBy = nullptr;
  bool open = false;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;  // in the order of the formats' numbers
};

ClipboardState& Clip() {
  static ClipboardState clip;
  return clip;
}

bool IsGdiFormat(UINT format) { return format == CF_BITMAP || format == CF_PALETTE; }

// The handle is dead after this, so callers must at once overwrite or drop the entry that held it.
void Release(UINT format, HANDLE data) {
  if (!data) return;
  if (IsGdiFormat(format)) DeleteObject(static_cast<HGDIOBJ>(data));
  else GlobalFree(static_cast<HGLOBAL>(data));
}

}  // namespace

BOOL OpenClipboard(HWND window) {
  ClipboardState& c = Clip();
  if (c.open) return FALSE;
  c.open = true;
  c.openedBy = window;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& c = Clip();
  if (!c.open) return FALSE;
  c.open = false;
  c.openedBy = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = Clip();
  if (!c.open) return FALSE;
  // The old owner is told while its data still exist, unless it is the one emptying or its window
  // is gone.
  if (c.owner && c.owner != c.openedBy && IsWindow(c.owner)) SendMessage(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto& [format, data] : c.data) Release(format, data);
  c.data.clear();
  c.owner = c.openedBy;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& c = Clip();
  if (!c.open) return 0;
  auto found = c.data.find(format);
  // Setting the same handle again must not free it, as it stays in use. With the clipboard closed
  // nothing is taken, and the data remain the caller's.
  if (found != c.data.end() && found->second != data) Release(format, found->second);
  c.data[format] = data;
  return data;
}

// Returns the stored handle, not a copy; the clipboard still owns it, so the caller must not free
// it.
HANDLE GetClipboardData(UINT format) {
  ClipboardState& c = Clip();
  if (!c.open) return 0;
  auto found = c.data.find(format);
  return found == c.data.end() ? 0 : found->second;
}

BOOL IsClipboardFormatAvailable(UINT format) { return Clip().data.count(format) ? TRUE : FALSE; }

int CountClipboardFormats() { return static_cast<int>(Clip().data.size()); }

UINT EnumClipboardFormats(UINT format) {
  ClipboardState& c = Clip();
  if (!c.open) return 0;
  // Finds the next higher format, whether or not the given one is present. With 1 and 8 stored, 0
  // gives 1, 1 gives 8 and 8 gives 0, the end.
  auto next = c.data.upper_bound(format);
  return next == c.data.end() ? 0 : next->first;
}

HWND GetClipboardOwner() { return Clip().owner; }

}  // namespace win
