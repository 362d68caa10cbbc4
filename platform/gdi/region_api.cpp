// The region calls: regions made from rectangles, ellipses and polygons, combined and tested.
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/objects.h"

namespace win {

using namespace gdi;

namespace {

// Callers may give the corners in either order: (10, 8, 2, 4) becomes {2, 4, 10, 8}. Without the
// swap such a box would count as empty and the region would cover nothing.
Box ordered(int left, int top, int right, int bottom) {
  return Box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// Each run becomes a box one row high, so a shape with more than one run reports COMPLEXREGION,
// even where its rows could merge into a plain rectangle.
HRGN regionFromSpans(const std::function<void(const SpanSink&)>& shape) {
  Region r;
  shape([&](int y, int x0, int x1) { r.boxes.push_back(Box{x0, y, x1, y + 1}); });
  return addObject(r);
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return addObject(regionOfBox(ordered(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect == nullptr ? 0 : CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  const Box box = ordered(left, top, right, bottom);
  return regionFromSpans([&](const SpanSink& sink) { ellipseSpans(box, sink); });
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (points == nullptr || count < 2) return 0;
  std::vector<std::vector<IntPoint>> polys(1);
  for (int i = 0; i < count; ++i) polys[0].push_back({points[i].x, points[i].y});
  return regionFromSpans([&](const SpanSink& sink) { polygonSpans(polys, fillMode, sink); });
}

void SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  if (Region* r = find<Region>(region)) *r = regionOfBox(ordered(left, top, right, bottom));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  Region* d = find<Region>(dest);
  const Region* a = find<Region>(src1);
  // RGN_COPY never looks up src2, so any value may be passed there; b merely stands in to pass the
  // null test.
  const Region* b = mode == RGN_COPY ? a : find<Region>(src2);
  // The mode is checked here because combine returns its first region for a mode it does not know,
  // which would turn a bad mode into a silent copy. The result is built as a new region before it
  // is assigned, so dest may also be one of the sources.
  if (d == nullptr || a == nullptr || b == nullptr || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  *d = combine(*a, *b, mode);
  return d->kind();
}

int OffsetRgn(HRGN region, int x, int y) {
  Region* r = find<Region>(region);
  if (r == nullptr) return ERROR;
  r->offset(x, y);
  return r->kind();
}

int GetRgnBox(HRGN region, RECT* rect) {
  const Region* r = find<Region>(region);
  if (r == nullptr || rect == nullptr) return ERROR;
  *rect = rectOf(r->bounds());
  return r->kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  const Region* r = find<Region>(region);
  return r != nullptr && r->contains(x, y) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  const Region* ra = find<Region>(a);
  const Region* rb = find<Region>(b);
  if (ra == nullptr || rb == nullptr) return FALSE;
  // Compares the pixels covered, not the box lists: one shape cut into different boxes still
  // counts as equal, and so do two empty regions.
  return combine(*ra, *rb, RGN_XOR).boxes.empty() ? TRUE : FALSE;
}

}  // namespace win
