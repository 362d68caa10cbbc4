// The clipboard: one per system, owned by the window that emptied it last. Data are global blocks
// (handed over to the clipboard on SetClipboardData) or, for CF_BITMAP, a GDI bitmap.
#pragma once

#include "platform/user/window.h"

namespace win {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;

using HANDLE = uintptr_t;  // a global block (HGLOBAL) or a GDI object, as the format says

BOOL OpenClipboard(HWND window);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the data; the same format again replaces (and frees) the old data.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();

}  // namespace win
