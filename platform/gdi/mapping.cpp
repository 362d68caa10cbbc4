// Mapping modes and clipping. Device = (logical - window origin) x viewport extent / window
// extent + viewport origin on each axis, rounded to the nearest pixel. The metric and English
// modes fix the extents from 96 pixels per inch with y growing upwards; the isotropic mode shrinks
// the viewport extent on one axis so a unit is as long on both.
#include <cmath>
#include <cstdlib>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace gdi {
namespace {

// a * b / c rounded half away from zero; a zero divisor gives 0.
int mulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  // The product is taken in 64 bits, so two large ints cannot overflow before the division. Half
  // the divisor is added to the magnitude and the sign given back afterwards, which rounds both
  // signs alike: 100 * 96 / 254 is (9600 + 127) / 254 = 38, and with -96 it is -38.
  const long long n = static_cast<long long>(a) * b;
  const long long half = std::llabs(c) / 2;
  const long long q = (n >= 0) == (c > 0) ? (std::llabs(n) + half) / std::llabs(c) : -((std::llabs(n) + half) / std::llabs(c));
  return static_cast<int>(q);
}

// Logical units per inch of the fixed modes.
int unitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

// Sets both extents from the mode already stored in the state. In MM_LOMETRIC 254 units span 96
// pixels, and the negative viewport y makes larger y values go up the screen. The two scalable
// modes match neither branch and keep their extents.
void fixExtents(DcState& s) {
  const int units = unitsPerInch(s.mapMode);
  if (s.mapMode == MM_TEXT) {
    s.windowExt = s.viewportExt = {1, 1};
  } else if (units != 0) {
    s.windowExt = {units, units};
    s.viewportExt = {kPixelsPerInch, -kPixelsPerInch};
  }
}

// In the isotropic mode the viewport extent gives way so that both axes scale alike.
void keepIsotropic(DcState& s) {
  // Both window extents are divisors below, so a zero leaves the state alone.
  if (s.mapMode != MM_ISOTROPIC || s.windowExt.x == 0 || s.windowExt.y == 0) return;
  const double sx = std::fabs(static_cast<double>(s.viewportExt.x) / s.windowExt.x);
  const double sy = std::fabs(static_cast<double>(s.viewportExt.y) / s.windowExt.y);
  if (sx > sy) {
    // Only the axis with the larger scale is reduced. Window 100 x 100 with viewport 200 x 50
    // gives scales 2 and 0.5, and x becomes 100 * 50 / 100 = 50. Sizes are computed without signs
    // and the old sign is put back, so an axis that ran backwards still does.
    const int x = mulDiv(std::abs(s.windowExt.x), std::abs(s.viewportExt.y), std::abs(s.windowExt.y));
    s.viewportExt.x = s.viewportExt.x < 0 ? -x : x;
  } else if (sy > sx) {
    const int y = mulDiv(std::abs(s.windowExt.y), std::abs(s.viewportExt.x), std::abs(s.windowExt.x));
    s.viewportExt.y = s.viewportExt.y < 0 ? -y : y;
  }
}

bool scalable(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// Shared by the calls that set or shift an origin or extent: the member pointer picks the field,
// and the value from before comes back packed, or 0 for a context that is not live.
DWORD changePoint(HDC dc, IntPoint DcState::*field, int x, int y, bool extent, bool relative) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return 0;
  DcState& s = d->state;
  const IntPoint before = s.*field;
  // Extents change only in the two scalable modes, and an absolute zero is refused because extents
  // serve as divisors when mapping. A refused call returns the current value.
  if (extent && (!scalable(s.mapMode) || (!relative && (x == 0 || y == 0)))) return packPoint(before);
  s.*field = relative ? IntPoint{before.x + x, before.y + y} : IntPoint{x, y};
  // In MM_ISOTROPIC a new window extent reshapes the viewport extent at once, and its former size
  // is not kept, so set the window extent before the viewport extent. After SetWindowExt(200, 100)
  // on the starting 96 x -96 viewport, y shrinks to -48.
  if (extent) keepIsotropic(s);
  return packPoint(before);
}

DWORD readPoint(HDC dc, IntPoint DcState::*field) {
  const DcRec* d = liveDc(dc);
  return d == nullptr ? 0 : packPoint(d->state.*field);
}

DWORD scaleExtent(HDC dc, IntPoint DcState::*field, int xNum, int xDenom, int yNum, int yDenom) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || xDenom == 0 || yDenom == 0) return 0;
  const IntPoint e = d->state.*field;
  const IntPoint scaled{mulDiv(e.x, xNum, xDenom), mulDiv(e.y, yNum, yDenom)};
  // A product that rounds to zero leaves the extent as it was: 1 scaled by 1/3 gives 0. Other
  // products go to changePoint() as absolute values, which applies the mode check and the
  // isotropic adjustment.
  if (scaled.x == 0 || scaled.y == 0) return packPoint(e);
  return changePoint(dc, field, scaled.x, scaled.y, true, false);
}

}  // namespace

IntPoint toDevice(const DcState& s, int x, int y) {
  // Only the distance from the window origin is scaled and rounded; the viewport origin is added
  // afterwards. In MM_LOMETRIC with both origins at 0, y = 254 gives 254 * -96 / 254 = -96.
  return {mulDiv(x - s.windowOrg.x, s.viewportExt.x, s.windowExt.x) + s.viewportOrg.x,
          mulDiv(y - s.windowOrg.y, s.viewportExt.y, s.windowExt.y) + s.viewportOrg.y};
}

IntPoint toLogical(const DcState& s, int x, int y) {
  // The inverse of toDevice(), with the extents and origins swapped. A round trip need not be
  // exact: in MM_LOMETRIC 1 unit rounds to 0 pixels and comes back as 0.
  return {mulDiv(x - s.viewportOrg.x, s.windowExt.x, s.viewportExt.x) + s.windowOrg.x,
          mulDiv(y - s.viewportOrg.y, s.windowExt.y, s.viewportExt.y) + s.windowOrg.y};
}

// A length has no position, so the origins play no part, and the sign is dropped so that an upward
// y axis still gives a positive size.
int widthToDevice(const DcState& s, int w) { return std::abs(mulDiv(w, s.viewportExt.x, s.windowExt.x)); }
int heightToDevice(const DcState& s, int h) { return std::abs(mulDiv(h, s.viewportExt.y, s.windowExt.y)); }

Box deviceBox(const DcState& s, int left, int top, int right, int bottom) {
  // A negative extent swaps the order of the corners, so they are sorted after mapping: in
  // MM_LOMETRIC top 0 and bottom 254 become 0 and -96, and the box runs from -96 to 0.
  const IntPoint a = toDevice(s, left, top);
  const IntPoint b = toDevice(s, right, bottom);
  return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace gdi

int SetMapMode(HDC dc, int mode) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int before = d->state.mapMode;
  // The mode must be stored before fixExtents() runs, since that reads it from the state. The
  // origins are left alone.
  d->state.mapMode = mode;
  // The isotropic mode starts from the metric extents, the anisotropic one keeps what it has.
  if (mode == MM_ISOTROPIC) {
    d->state.windowExt = {254, 254};
    d->state.viewportExt = {kPixelsPerInch, -kPixelsPerInch};
  }
  if (!scalable(mode)) fixExtents(d->state);
  return before;
}

int GetMapMode(HDC dc) {
  const DcRec* d = liveDc(dc);
  return d == nullptr ? 0 : d->state.mapMode;
}

DWORD SetWindowOrg(HDC dc, int x, int y) { return changePoint(dc, &DcState::windowOrg, x, y, false, false); }
DWORD GetWindowOrg(HDC dc) { return readPoint(dc, &DcState::windowOrg); }
DWORD SetWindowExt(HDC dc, int x, int y) { return changePoint(dc, &DcState::windowExt, x, y, true, false); }
DWORD GetWindowExt(HDC dc) { return readPoint(dc, &DcState::windowExt); }
DWORD SetViewportOrg(HDC dc, int x, int y) { return changePoint(dc, &DcState::viewportOrg, x, y, false, false); }
DWORD GetViewportOrg(HDC dc) { return readPoint(dc, &DcState::viewportOrg); }
DWORD SetViewportExt(HDC dc, int x, int y) { return changePoint(dc, &DcState::viewportExt, x, y, true, false); }
DWORD GetViewportExt(HDC dc) { return readPoint(dc, &DcState::viewportExt); }
DWORD OffsetWindowOrg(HDC dc, int x, int y) { return changePoint(dc, &DcState::windowOrg, x, y, false, true); }
DWORD OffsetViewportOrg(HDC dc, int x, int y) { return changePoint(dc, &DcState::viewportOrg, x, y, false, true); }
DWORD ScaleWindowExt(HDC dc, int xNum, int xDenom, int yNum, int yDenom) {
  return scaleExtent(dc, &DcState::windowExt, xNum, xDenom, yNum, yDenom);
}
DWORD ScaleViewportExt(HDC dc, int xNum, int xDenom, int yNum, int yDenom) {
  return scaleExtent(dc, &DcState::viewportExt, xNum, xDenom, yNum, yDenom);
}

namespace {

BOOL convert(HDC dc, POINT* points, int count, bool toDev) {
  const DcRec* d = liveDc(dc);
  if (d == nullptr || points == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    const IntPoint p = toDev ? toDevice(d->state, points[i].x, points[i].y) : toLogical(d->state, points[i].x, points[i].y);
    points[i] = POINT{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)};
  }
  return TRUE;
}

// The clip region of the context: its own, or everything it can touch.
Region currentClip(DcRec& d) {
  if (d.state.clip) return *d.state.clip;
  return Region{Canvas(d).clipBoxes()};
}

int clipWith(HDC dc, int left, int top, int right, int bottom, int mode) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return ERROR;
  // The rectangle is mapped with the extents and origins of this moment and the clip is kept in
  // device pixels, so later mapping changes do not move it.
  const Region box = regionOfBox(deviceBox(d->state, left, top, right, bottom));
  d->state.clip = combine(currentClip(*d), box, mode);
  return d->state.clip->kind();
}

}  // namespace

BOOL LPtoDP(HDC dc, POINT* points, int count) { return convert(dc, points, count, true); }
BOOL DPtoLP(HDC dc, POINT* points, int count) { return convert(dc, points, count, false); }

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return clipWith(dc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return clipWith(dc, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC dc, int x, int y) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return ERROR;
  if (!d->state.clip) return SIMPLEREGION;
  d->state.clip->offset(widthToDevice(d->state, x), heightToDevice(d->state, y));
  return d->state.clip->kind();
}

int SelectClipRgn(HDC dc, HRGN region) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return ERROR;
  if (region == 0) {
    d->state.clip.reset();
    return SIMPLEREGION;
  }
  const Region* r = findUsableAs<Region>(region);
  if (r == nullptr) return ERROR;
  // The context takes a copy, without mapping its coordinates, so deleting the region object
  // afterwards does not affect the clip.
  d->state.clip = *r;
  return r->kind();
}

int GetClipBox(HDC dc, RECT* rect) {
  const DcRec* d = liveDc(dc);
  if (d == nullptr || rect == nullptr) return ERROR;
  const Canvas canvas(*const_cast<DcRec*>(d));
  Region visible{canvas.clipBoxes()};
  const Box b = visible.bounds();
  // The device bounds are turned back into logical units and sorted again, since a negative extent
  // swaps the corners.
  const IntPoint a = toLogical(d->state, b.left, b.top);
  const IntPoint c = toLogical(d->state, b.right, b.bottom);
  *rect = rectOf(Box{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)});
  return visible.kind();
}

BOOL PtVisible(HDC dc, int x, int y) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return FALSE;
  const IntPoint p = toDevice(d->state, x, y);
  return Canvas(*d).visible(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || rect == nullptr) return FALSE;
  const Box b = deviceBox(d->state, rect->left, rect->top, rect->right, rect->bottom);
  const Canvas canvas(*d);
  // One overlapping box is enough. Testing box by box, not against the overall bounds, keeps gaps
  // between the boxes from counting as visible.
  for (const Box& c : canvas.clipBoxes()) {
    if (!intersect(b, c).empty()) return TRUE;
  }
  return FALSE;
}

}  // namespace win
