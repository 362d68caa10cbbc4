// The pixels a filled shape covers, as runs per row. A pixel belongs to the shape when its centre
// does, so shapes that share an edge neither overlap nor leave a gap, and the right and bottom
// edges of a box stay outside as Windows has them.
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

std::optional<std::pair<int, int>> ellipseRowSpan(const Box& box, int y) {
  if (box.empty() || y < box.top || y >= box.bottom) return std::nullopt;
  const double cx = (box.left + box.right) / 2.0;
  const double cy = (box.top + box.bottom) / 2.0;
  const double rx = (box.right - box.left) / 2.0;
  const double ry = (box.bottom - box.top) / 2.0;
  const double dy = (y + 0.5 - cy) / ry;
  const double k = 1.0 - dy * dy;
  if (k < 0) return std::nullopt;
  const double half = rx * std::sqrt(k);
  const int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
  const int x1 = static_cast<int>(std::ceil(cx + half - 0.5));
  if (x0 >= x1) return std::nullopt;
  return std::make_pair(x0, x1);
}

void ellipseSpans(const Box& box, const SpanSink& span) {
  for (int y = box.top; y < box.bottom; ++y) {
    if (const auto run = ellipseRowSpan(box, y)) span(y, run->first, run->second);
  }
}

namespace {

struct Crossing {
  double x;
  int direction;  // +1 downwards, -1 upwards
};

// The edges' crossings with the line through the centres of row y.
std::vector<Crossing> crossings(const std::vector<std::vector<IntPoint>>& polygons, int y) {
  std::vector<Crossing> out;
  const double yc = y + 0.5;
  for (const auto& poly : polygons) {
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const IntPoint a = poly[i];
      const IntPoint b = poly[(i + 1) % n];
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const double top = down ? a.y : b.y;
      const double bottom = down ? b.y : a.y;
      if (yc < top || yc >= bottom) continue;
      const double x = a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      out.push_back({x, down ? 1 : -1});
    }
  }
  std::sort(out.begin(), out.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
  return out;
}

int pixelAt(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

}  // namespace

void polygonSpans(const std::vector<std::vector<IntPoint>>& polygons, int fillMode, const SpanSink& span, const Box* limit) {
  int top = 0, bottom = 0;
  bool any = false;
  for (const auto& poly : polygons) {
    for (const IntPoint& p : poly) {
      top = any ? std::min(top, p.y) : p.y;
      bottom = any ? std::max(bottom, p.y) : p.y;
      any = true;
    }
  }
  if (limit != nullptr) {
    top = std::max(top, limit->top);
    bottom = std::min(bottom, limit->bottom);
  }
  for (int y = top; y < bottom; ++y) {
    const std::vector<Crossing> xs = crossings(polygons, y);
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      winding += xs[i].direction;
      const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      const int x0 = pixelAt(xs[i].x);
      const int x1 = pixelAt(xs[i + 1].x);
      if (inside && x0 < x1) span(y, x0, x1);
    }
  }
}

}  // namespace win::gdi
