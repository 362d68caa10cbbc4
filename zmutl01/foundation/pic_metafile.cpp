// Metafiles: loading a placeable metafile from its file (its bounding box gives its extents) or a
// plain one by name (the window's client area gives them), and playing one so that its extents fill
// the window's client area. The file is closed on every path; a close error outranks every other.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/user/window.h"
#include "zmutl01/foundation/pic_meta_read.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/include/zb_pic.h"

namespace {

// An extent as the 16-bit callers hold it: at most 32767.
int16_t extent(int value) { return static_cast<int16_t>(std::min(value, 0x7FFF)); }

// The window's client width and height (0 for no window).
win::SIZE clientSize(win::HWND window) {
  win::RECT client{0, 0, 0, 0};
  if (window != nullptr) win::GetClientRect(window, &client);
  return {client.right, client.bottom};
}

uint16_t loadPlaceable(dos::Handle file, win::HMETAFILE* metafile, int16_t* width, int16_t* height) {
  PicPlaceableRead read;
  const uint16_t result = picReadPlaceableMetafile(file, &read);
  if (result != 0) return result;
  *metafile = win::SetMetaFileBits(read.block);
  if (*metafile == 0) {
    win::GlobalFree(read.block);
    return kPicMsgBadRecords;
  }
  *width = extent(std::abs(read.box.left) + std::abs(read.box.right));
  *height = extent(std::abs(read.box.top) + std::abs(read.box.bottom));
  return 0;
}

uint16_t loadPlain(win::HWND window, const char* fileName, win::HMETAFILE* metafile, int16_t* width,
                   int16_t* height) {
  *metafile = win::GetMetaFile(fileName);
  if (*metafile == 0) return kPicMsgNotPicture;
  const win::SIZE client = clientSize(window);
  *width = client.cx;
  *height = client.cy;
  return 0;
}

}  // namespace

ZB_EXPORT uint16_t PICPROCESSMETAFILE(win::HWND window, const char* fileName, dos::Handle file,
                                      win::HMETAFILE* metafile, int16_t* width, int16_t* height) noexcept {
  if (metafile == nullptr || width == nullptr || height == nullptr) return kPicMsgNotPicture;
  *metafile = 0;
  uint8_t key[4];
  uint16_t got = 0;
  if (utlReadAt(file, 0, key, sizeof key, &got) != 0 || got < sizeof key) {
    utlCloseFile(file);
    return kPicMsgUnreadable;
  }
  if (picLe32(key, 0) == kPicPlaceableKey) {
    const uint16_t result = loadPlaceable(file, metafile, width, height);
    const uint16_t closed = utlCloseFile(file);
    if (closed != 0 && *metafile != 0) {
      win::DeleteMetaFile(*metafile);
      *metafile = 0;
    }
    return closed != 0 ? closed : result;
  }
  // Checked before it is loaded by name: a damaged plain metafile is refused, not played.
  const uint16_t checked = picCheckPlainMetafile(file);
  if (const uint16_t closed = utlCloseFile(file); closed != 0) return closed;
  if (checked != 0) return kPicMsgNotPicture;
  return loadPlain(window, fileName, metafile, width, height);
}

ZB_EXPORT int16_t PICDRAWMETAFILE(win::HWND window, win::HDC dc, win::HMETAFILE metafile, int16_t xExtent,
                                  int16_t yExtent) noexcept {
  const int saved = win::SaveDC(dc);
  if (saved == 0) return 0;
  const win::SIZE client = clientSize(window);
  win::SetMapMode(dc, win::MM_ANISOTROPIC);
  win::SetWindowOrg(dc, 0, 0);
  win::SetWindowExt(dc, xExtent, yExtent);
  win::SetViewportOrg(dc, 0, 0);
  win::SetViewportExt(dc, client.cx, client.cy);
  win::PlayMetaFile(dc, metafile);
  win::RestoreDC(dc, saved);
  return 1;
}
