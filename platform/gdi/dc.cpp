// Device contexts: their lifetime, the attributes they keep, the objects selected into them and
// the save stack. Every live context is registered, so a stale or made-up handle is refused
// instead of followed.
#include "platform/gdi/dc.h"

#include <algorithm>
#include <set>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/objects.h"

namespace win {

using namespace gdi;

namespace gdi {
namespace {

// Looks each handle up in one set of context pointers before following it, then reads or changes
// the DcState behind it. registerDc adds a context once its default objects are in place, and
// DeleteDC takes it out again. In between, calls that touch a context's state go through liveDc
// and answer with a failure value when it gives null. Attribute setters return the value they
// replace, so a caller can put it back; SaveDC and RestoreDC work on the whole state at once.
std::set<DcRec*>& liveDcs() {
  static std::set<DcRec*> dcs;
  return dcs;
}

void selectDefaults(DcState& s) {
  s.pen = ObjRef(stockObject(BLACK_PEN));
  s.brush = ObjRef(stockObject(WHITE_BRUSH));
  s.font = ObjRef(stockObject(SYSTEM_FONT));
  s.palette = ObjRef(stockObject(DEFAULT_PALETTE));
}

}  // namespace

DcRec* liveDc(HDC dc) { return dc != nullptr && liveDcs().count(dc) != 0 ? dc : nullptr; }

// Takes ownership: from here the context belongs to the set, and DeleteDC frees it. Only a memory
// context gets a bitmap, so code reading state.bitmap must allow for one without.
HDC registerDc(std::unique_ptr<DcRec> dc) {
  selectDefaults(dc->state);
  if (dc->memory) dc->state.bitmap = ObjRef(stockBitmap());
  DcRec* p = dc.release();
  liveDcs().insert(p);
  return p;
}

// `except` lets a context select again the bitmap it already holds.
bool bitmapSelectedElsewhere(HBITMAP bitmap, const DcRec* except) {
  return std::any_of(liveDcs().begin(), liveDcs().end(),
                     [&](const DcRec* d) { return d != except && d->memory && d->state.bitmap.get() == bitmap; });
}

// Each coordinate is cut to 16 bits before it is widened, or the sign bits of a negative x would
// spill into y's half: (-1, 2) packs to 0x0002FFFF.
DWORD packPoint(IntPoint p) {
  return static_cast<DWORD>(static_cast<uint16_t>(p.x)) | (static_cast<DWORD>(static_cast<uint16_t>(p.y)) << 16);
}

const Palette& selectedPalette(const DcRec& dc) {
  // Static because a reference to it is returned, which must outlive the call.
  static const Palette kDefault = defaultPalette();
  const Palette* p = find<Palette>(dc.state.palette.get());
  return p != nullptr ? *p : kDefault;
}

}  // namespace gdi

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DcRec>();
  dc->memory = true;
  return registerDc(std::move(dc));
}

BOOL DeleteDC(HDC dc) {
  if (liveDc(dc) == nullptr) return FALSE;
  // The address must leave the set before the memory goes, or liveDc would accept a freed record.
  liveDcs().erase(dc);
  delete dc;
  return TRUE;
}

bool IsDC(HDC dc) { return liveDc(dc) != nullptr; }

int SaveDC(HDC dc) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return 0;
  d->saved.push_back(d->state);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || saved == 0) return FALSE;
  const int depth = static_cast<int>(d->saved.size());
  // A negative value counts back from the top: at depth 3, -1 gives level 3 and -3 gives level 1,
  // while -4 gives 0 and is refused.
  const int target = saved < 0 ? depth + saved + 1 : saved;
  if (target < 1 || target > depth) return FALSE;
  d->state = d->saved[static_cast<size_t>(target - 1)];
  // The restored level goes too, along with those above it: restoring level 2 of 3 leaves a depth
  // of 1.
  d->saved.resize(static_cast<size_t>(target - 1));
  return TRUE;
}

int GetDeviceCaps(HDC, int index) {
  const auto display = DisplaySurface();
  constexpr int bits = 24;
  switch (index) {
    case DRIVERVERSION: return 0x300;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres, at 25.4 to the inch, with both sides scaled by 10 to stay in integers. At 96
    // pixels per inch, 640 pixels would give 162560 / 960 = 169.
    case HORZSIZE: return display->width() * 254 / (kPixelsPerInch * 10);
    case VERTSIZE: return display->height() * 254 / (kPixelsPerInch * 10);
    case HORZRES: return display->width();
    case VERTRES: return display->height();
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case ASPECTX: case ASPECTY: return 10;
    case ASPECTXY: return 14;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX: case LOGPIXELSY: return kPixelsPerInch;
    case COLORRES: return 24;
    default: return 0;
  }
}

namespace {

// Sets one attribute of a live context; the previous value, or `failed`.
template <typename T, typename V>
T swapAttribute(HDC dc, T DcState::*field, V value, T failed) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return failed;
  const T before = d->state.*field;
  d->state.*field = static_cast<T>(value);
  return before;
}

template <typename T>
T readAttribute(HDC dc, T DcState::*field, T failed) {
  const DcRec* d = liveDc(dc);
  return d == nullptr ? failed : d->state.*field;
}

bool inRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF c) { return swapAttribute(dc, &DcState::textColor, c, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return readAttribute(dc, &DcState::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF c) { return swapAttribute(dc, &DcState::bkColor, c, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return readAttribute(dc, &DcState::bkColor, CLR_INVALID); }
// 0 reports failure for a bad mode and an unknown context alike; the modes accepted start at 1,
// which keeps 0 free for that.
int SetBkMode(HDC dc, int mode) {
  return inRange(mode, TRANSPARENT, OPAQUE) ? swapAttribute(dc, &DcState::bkMode, mode, 0) : 0;
}
int GetBkMode(HDC dc) { return readAttribute(dc, &DcState::bkMode, 0); }
int SetROP2(HDC dc, int mode) { return inRange(mode, R2_BLACK, R2_WHITE) ? swapAttribute(dc, &DcState::rop2, mode, 0) : 0; }
int GetROP2(HDC dc) { return readAttribute(dc, &DcState::rop2, 0); }
int SetPolyFillMode(HDC dc, int mode) {
  return inRange(mode, ALTERNATE, WINDING) ? swapAttribute(dc, &DcState::polyFillMode, mode, 0) : 0;
}
int GetPolyFillMode(HDC dc) { return readAttribute(dc, &DcState::polyFillMode, 0); }
int SetStretchBltMode(HDC dc, int mode) {
  return inRange(mode, BLACKONWHITE, COLORONCOLOR) ? swapAttribute(dc, &DcState::stretchMode, mode, 0) : 0;
}
int GetStretchBltMode(HDC dc) { return readAttribute(dc, &DcState::stretchMode, 0); }
UINT SetTextAlign(HDC dc, UINT flags) { return swapAttribute(dc, &DcState::textAlign, flags, UINT{0}); }
UINT GetTextAlign(HDC dc) { return readAttribute(dc, &DcState::textAlign, UINT{0}); }
// Failure is 0x8000 here because 0 is an ordinary previous spacing.
int SetTextCharacterExtra(HDC dc, int extra) { return swapAttribute(dc, &DcState::charExtra, extra, 0x8000); }

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  const DcRec* d = liveDc(dc);
  return d == nullptr ? CLR_INVALID : ColorOfPixel(resolveColor(*d, color));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DcRec* d = liveDc(dc);
  const Object* o = findUsable(object);
  if (d == nullptr || o == nullptr) return 0;
  DcState& s = d->state;
  ObjRef* slot = nullptr;
  switch (kindOf(*o)) {
    case OBJ_PEN: slot = &s.pen; break;
    case OBJ_BRUSH: slot = &s.brush; break;
    case OBJ_FONT: slot = &s.font; break;
    // The context clips to a copy, so there is no earlier handle to give back; the result is the
    // region's complexity code instead.
    case OBJ_REGION: return static_cast<HGDIOBJ>(SelectClipRgn(dc, object));
    case OBJ_BITMAP:
      // A bitmap goes only into a memory context, and into one at a time, so two contexts do not
      // draw on the same surface through it.
      if (!d->memory || bitmapSelectedElsewhere(object, d)) return 0;
      slot = &s.bitmap;
      break;
    default: return 0;
  }
  const HGDIOBJ before = slot->get();
  *slot = ObjRef(object);
  return before;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || findUsableAs<Palette>(palette) == nullptr) return 0;
  const HPALETTE before = d->state.palette.get();
  d->state.palette = ObjRef(palette);
  return before;
}

// GetDeviceCaps reports a 24-bit display without a hardware palette, so there are no entries to
// remap and a live context gets 0.
UINT RealizePalette(HDC dc) { return liveDc(dc) != nullptr ? 0 : 0xFFFF; }

HGDIOBJ GetCurrentObject(HDC dc, int kind) {
  const DcRec* d = liveDc(dc);
  if (d == nullptr) return 0;
  switch (kind) {
    case OBJ_PEN: return d->state.pen.get();
    case OBJ_BRUSH: return d->state.brush.get();
    case OBJ_FONT: return d->state.font.get();
    case OBJ_BITMAP: return d->state.bitmap.get();
    case OBJ_PAL: return d->state.palette.get();
    default: return 0;
  }
}

namespace gdi {

// The point is stored in full but the old one is returned in 16-bit halves: an old x of 70000
// comes back as 4464.
DWORD swapPoint(HDC dc, IntPoint DcState::*field, int x, int y) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return 0;
  const IntPoint before = d->state.*field;
  d->state.*field = {x, y};
  return packPoint(before);
}

}  // namespace gdi

DWORD SetBrushOrg(HDC dc, int x, int y) { return swapPoint(dc, &DcState::brushOrg, x, y); }

DWORD GetCurrentPosition(HDC dc) {
  const DcRec* d = liveDc(dc);
  return d == nullptr ? 0 : packPoint(d->state.position);
}

}  // namespace win
