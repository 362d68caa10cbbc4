// Lines, shapes and rectangle fills. A shape is a rule giving its run of pixels on each row; its
// outline is the shape less the shape shrunk by the pen width, its interior the shrunk shape, so
// outline and fill meet without gap or overlap and a thick pen stays inside the box. Lines are
// Bresenham lines without their last point; styled pens (width 1) step through their dash
// pattern and fill the gaps with the background colour in the opaque mode.
#include "platform/gdi/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/gdi/blit.h"
#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

// Draws lines, outlined shapes, arcs, single pixels, and filled or framed rectangles and regions
// on a device context. Most calls that plot pixels themselves get the context and its canvas from
// target(), convert logical coordinates to device ones, and then apply the selected pen, brush and
// rop2 through the canvas. Shapes go through shapeCall and paintShape with a factory for their row
// rule, polygons through fillPolygons and outline, and arcs through arcCall. Rectangle and region
// fills work differently: paintBox selects a brush for a moment and hands the box to transfer().
// The state they share is the context's own, plus one process-wide source of system colours.
struct PenUse {
  bool visible = false;
  uint32_t pixel = 0;
  int width = 1;
  int style = PS_SOLID;
};

PenUse penOf(const DcRec& d) {
  const Pen* p = find<Pen>(d.state.pen.get());
  PenUse u;
  // A missing pen and a null pen look the same to callers: visible stays false and the other
  // fields keep their defaults.
  if (p == nullptr || p->log.lopnStyle == PS_NULL) return u;
  u.visible = true;
  u.pixel = resolveColor(d, p->log.lopnColor);
  // The width is scaled by the mapping and never falls below one pixel, so a pen of width 0 still
  // draws.
  u.width = std::max(1, widthToDevice(d.state, p->log.lopnWidth.x));
  // Dashes are kept for one-pixel pens. The width tested is the device width, so a dashed pen of
  // logical width 1 turns solid when the mapping enlarges it.
  u.style = u.width > 1 ? PS_SOLID : p->log.lopnStyle;
  return u;
}

// On and off lengths of the dash patterns, from the first dash.
const std::vector<int>& dashes(int style) {
  // The empty pattern stands for solid, which dashOn answers with true before it would divide by a
  // total of 0.
  static const std::vector<int> kSolid{};
  static const std::vector<int> kDash{18, 6};
  static const std::vector<int> kDot{3, 3};
  static const std::vector<int> kDashDot{9, 6, 3, 6};
  static const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return kSolid;
  }
}

bool dashOn(const std::vector<int>& pattern, int step) {
  if (pattern.empty()) return true;
  int total = 0;
  for (int v : pattern) total += v;
  // Wraps the step into one period, then walks the lengths; even places are dashes, odd ones gaps.
  // For 9, 6, 3, 6 the period is 24: step 40 becomes 16, less 9 and 6 leaves 1, which lies in the
  // third length, so the pen is on.
  int at = step % total;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (at < pattern[i]) return i % 2 == 0;
    at -= pattern[i];
  }
  return true;
}

// A line of a thick pen: the rectangle around it, with square ends half the width long.
void drawThickLine(DcRec& d, Canvas& c, IntPoint a, IntPoint b, const PenUse& pen) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  // A line of no length has no direction; taking it as horizontal makes a dot come out as a square
  // of the pen's width.
  const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
  const double h = pen.width / 2.0;
  auto at = [&](double along, double across) {
    return IntPoint{static_cast<int>(std::lround(a.x + ux * along - uy * across)),
                    static_cast<int>(std::lround(a.y + uy * along + ux * across))};
  };
  // With width 4 from (10,10) to (20,10), h is 2 and the corners are (8,8), (22,8), (22,12) and
  // (8,12). Unlike a thin line, this one covers its end point.
  const std::vector<std::vector<IntPoint>> quad{{at(-h, -h), at(length + h, -h), at(length + h, h), at(-h, h)}};
  const Box reach = c.bounds();
  polygonSpans(quad, WINDING, [&](int y, int x0, int x1) { c.span(y, x0, x1, pen.pixel, d.state.rop2); }, &reach);
}

// Cuts a line far longer than any surface to the part near the canvas, so the walk along it stays
// short; the steps cut off the start are returned to keep a dash pattern in phase.
int clipLongLine(const Box& reach, IntPoint& a, IntPoint& b) {
  // Shorter lines are left as they are, so their pixels do not depend on where the canvas lies.
  constexpr int kLong = 16384;
  const long long steps = std::max(std::llabs(static_cast<long long>(b.x) - a.x), std::llabs(static_cast<long long>(b.y) - a.y));
  if (steps <= kLong) return 0;
  const Box near{reach.left - 2, reach.top - 2, reach.right + 2, reach.bottom + 2};
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Liang-Barsky clipping: for the left, right, top and bottom edges in turn, p tells whether the
  // line runs inwards (negative) or outwards, and q is the distance from a to the edge. Entering
  // edges raise t0 and leaving edges lower t1, both being fractions of the line.
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {static_cast<double>(a.x - near.left), static_cast<double>(near.right - a.x),
                      static_cast<double>(a.y - near.top), static_cast<double>(near.bottom - a.y)};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      // The line is parallel to this edge and outside it, so no fraction can help; t1 = -1 forces
      // the rejection below.
      if (q[i] < 0) t1 = -1;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) {
    // Equal ends make the loop in drawLine stop before its first pixel.
    b = a;  // nothing of it is near
    return 0;
  }
  const IntPoint start{static_cast<int>(std::lround(a.x + t0 * dx)), static_cast<int>(std::lround(a.y + t0 * dy))};
  const IntPoint end{static_cast<int>(std::lround(a.x + t1 * dx)), static_cast<int>(std::lround(a.y + t1 * dy))};
  // The walk takes one step for each pixel of the longer axis, so the larger difference is the
  // number of steps passed. From (-20000,50) to (20000,50) on a canvas 640 wide, the start moves
  // to x = -2 and 19998 steps are skipped.
  const int skipped = static_cast<int>(std::max(std::abs(start.x - a.x), std::abs(start.y - a.y)));
  a = start;
  b = end;
  return skipped;
}

// Device points from a towards b, the last one left out.
void drawLine(DcRec& d, Canvas& c, IntPoint a, IntPoint b, const PenUse& pen) {
  if (!pen.visible) return;
  if (pen.width > 1) {
    drawThickLine(d, c, a, b, pen);
    return;
  }
  const int phase = clipLongLine(c.bounds(), a, b);
  // dy is kept negative so that err can hold both distances in one sum. From (0,0) to (4,2), dx =
  // 4, dy = -2 and err starts at 2; the pixels are (0,0), (1,1), (2,1) and (3,2).
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  const auto& pattern = dashes(pen.style);
  const uint32_t bk = resolveColor(d, d.state.bkColor);
  // Testing for the end before plotting is what leaves b out. The step count begins at the skipped
  // part, so dashes stay where they would be on the uncut line.
  for (int step = phase; a.x != b.x || a.y != b.y; ++step) {
    if (dashOn(pattern, step)) {
      c.plot(a.x, a.y, pen.pixel, d.state.rop2);
    } else if (d.state.bkMode == OPAQUE) {
      c.plot(a.x, a.y, bk, d.state.rop2);
    }
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; a.x += sx; }
    if (e2 <= dx) { err += dx; a.y += sy; }
  }
}

// The run of a shape on row y, or none; a shape is a function of (row, inset).
using RowRule = std::function<std::optional<std::pair<int, int>>(int y)>;

std::optional<std::pair<int, int>> ellipseRow(const Box& box, int y) { return ellipseRowSpan(box, y); }

// A width above half the box makes the edges cross; the rules below have to answer such a box with
// no run.
Box inset(const Box& b, int w) { return Box{b.left + w, b.top + w, b.right - w, b.bottom - w}; }

// Paints the shape's interior with the brush and its outline with the pen.
void paintShape(DcRec& d, Canvas& c, const Box& box, const std::function<RowRule(const Box&)>& shape) {
  const PenUse pen = penOf(d);
  // Without a pen the inner shape equals the outer one and the brush covers all of it.
  const int w = pen.visible ? pen.width : 0;
  const RowRule outer = shape(box);
  const RowRule inner = shape(inset(box, w));
  const Brush* brush = find<Brush>(d.state.brush.get());
  const Box reach = c.bounds();
  for (int y = std::max(box.top, reach.top); y < std::min(box.bottom, reach.bottom); ++y) {
    const auto o = outer(y);
    if (!o) continue;
    // Rows within the pen's width of the top or bottom belong wholly to the outline. For a box 10
    // wide and 6 high with a pen of 2, rows 0, 1, 4 and 5 are all pen, while rows 2 and 3 are
    // brush from column 2 to 7.
    const auto innerRun = (y >= box.top + w && y < box.bottom - w) ? inner(y) : std::nullopt;
    // No inner run becomes the empty run 0 to 0, which skips the brush loop and sends the whole
    // outer run to the pen.
    const auto [i0, i1] = innerRun.value_or(std::pair<int, int>{0, 0});
    if (brush != nullptr) {
      for (int x = std::max(i0, reach.left); x < std::min(i1, reach.right); ++x) {
        // Brush pixels without a value are left as they were on the surface.
        if (const auto p = brushPixel(d, *brush, x, y)) c.plot(x, y, *p, d.state.rop2);
      }
    }
    if (!pen.visible) continue;
    if (i0 >= i1) {
      c.span(y, o->first, o->second, pen.pixel, d.state.rop2);
    } else {
      c.span(y, o->first, i0, pen.pixel, d.state.rop2);
      c.span(y, i1, o->second, pen.pixel, d.state.rop2);
    }
  }
}

RowRule rectRows(const Box& b) {
  return [b](int y) -> std::optional<std::pair<int, int>> {
    if (y < b.top || y >= b.bottom || b.left >= b.right) return std::nullopt;
    return std::make_pair(b.left, b.right);
  };
}

RowRule ellipseRows(const Box& b) {
  return [b](int y) { return b.empty() ? std::nullopt : ellipseRow(b, y); };
}

// A rectangle whose corners are quarters of an ew x eh ellipse.
RowRule roundRectRows(const Box& b, int ew, int eh) {
  return [b, ew, eh](int y) -> std::optional<std::pair<int, int>> {
    if (b.empty() || y < b.top || y >= b.bottom) return std::nullopt;
    // Corners larger than the box are cut down to it, so a big enough corner ellipse turns the
    // shape into a plain ellipse.
    const int w = std::min(ew, b.right - b.left), h = std::min(eh, b.bottom - b.top);
    std::optional<std::pair<int, int>> corner;
    if (y < b.top + h / 2) {
      corner = ellipseRow(Box{b.left, b.top, b.left + w, b.top + h}, y);
    } else if (y >= b.bottom - h / 2) {
      corner = ellipseRow(Box{b.left, b.bottom - h, b.left + w, b.bottom}, y);
    } else {
      return std::make_pair(b.left, b.right);
    }
    if (!corner) return std::nullopt;
    // The ellipse is placed at the left edge only; its distance from that edge is mirrored to the
    // right. In a box from 0 to 20, a corner run that begins at 3 gives the row 3 to 17.
    const int cut = corner->first - b.left;
    return std::make_pair(b.left + cut, b.right - cut);
  };
}

struct Target {
  DcRec* dc = nullptr;
  std::optional<Canvas> canvas;
};

Target target(HDC dc) {
  Target t;
  t.dc = liveDc(dc);
  if (t.dc != nullptr) {
    t.canvas.emplace(*t.dc);
    // An unusable canvas clears dc as well, so callers need to test only that pointer before using
    // either member.
    if (!t.canvas->valid()) t.dc = nullptr;
  }
  return t;
}

// The factory is passed on instead of a finished rule because paintShape needs one rule for the
// box and another for its shrunk copy.
BOOL shapeCall(HDC dc, int left, int top, int right, int bottom, const std::function<RowRule(const Box&)>& shape) {
  Target t = target(dc);
  if (t.dc == nullptr) return FALSE;
  // The outline ends one pixel before the right and bottom edges; without a pen the fill does.
  Box box = deviceBox(t.dc->state, left, top, right, bottom);
  if (!penOf(*t.dc).visible) box = Box{box.left, box.top, box.right - 1, box.bottom - 1};
  paintShape(*t.dc, *t.canvas, box, shape);
  return TRUE;
}

std::vector<IntPoint> devicePoints(const DcState& s, const POINT* points, int count) {
  std::vector<IntPoint> out;
  for (int i = 0; i < count; ++i) out.push_back(toDevice(s, points[i].x, points[i].y));
  return out;
}

void outline(DcRec& d, Canvas& c, const std::vector<IntPoint>& pts, bool closed) {
  const PenUse pen = penOf(d);
  // Each segment leaves out its last point and the next one begins there, so a thin pen plots a
  // joint once, which matters for operations such as XOR. An open line therefore ends without its
  // last point, and dashes start anew on each segment.
  for (size_t i = 0; i + 1 < pts.size(); ++i) drawLine(d, c, pts[i], pts[i + 1], pen);
  // Two points are not closed, as the way back would run over the same line again.
  if (closed && pts.size() > 2) drawLine(d, c, pts.back(), pts.front(), pen);
}

void fillPolygons(DcRec& d, Canvas& c, const std::vector<std::vector<IntPoint>>& polys) {
  const Brush* brush = find<Brush>(d.state.brush.get());
  if (brush == nullptr) return;
  const Box reach = c.bounds();
  // All polygons go in together, so the fill mode decides about overlaps between them as well as
  // within one.
  polygonSpans(polys, d.state.polyFillMode, [&](int y, int x0, int x1) {
    for (int x = std::max(x0, reach.left); x < std::min(x1, reach.right); ++x) {
      if (const auto p = brushPixel(d, *brush, x, y)) c.plot(x, y, *p, d.state.rop2);
    }
  }, &reach);
}

}  // namespace

DWORD MoveTo(HDC dc, int x, int y) { return swapPoint(dc, &DcState::position, x, y); }

BOOL LineTo(HDC dc, int x, int y) {
  Target t = target(dc);
  if (t.dc == nullptr) return FALSE;
  // The current position is kept in logical units and converted only now, so a mapping changed
  // since it was set moves the start of the line.
  const IntPoint from = t.dc->state.position;
  drawLine(*t.dc, *t.canvas, toDevice(t.dc->state, from.x, from.y), toDevice(t.dc->state, x, y), penOf(*t.dc));
  // The position advances even if the pen is invisible and nothing was drawn.
  t.dc->state.position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  Target t = target(dc);
  if (t.dc == nullptr || points == nullptr || count < 2) return FALSE;
  outline(*t.dc, *t.canvas, devicePoints(t.dc->state, points, count), false);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  const int16_t counts[] = {static_cast<int16_t>(count)};
  // The null and minimum-count tests are those of PolyPolygon.
  return PolyPolygon(dc, points, counts, 1);
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int16_t* counts, int polygons) {
  Target t = target(dc);
  if (t.dc == nullptr || points == nullptr || counts == nullptr || polygons <= 0) return FALSE;
  std::vector<std::vector<IntPoint>> polys;
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    // Points are gathered for all polygons before any drawing, so a bad count fails with the
    // surface untouched. The polygons share one array: with counts 3 and 4 the second starts at
    // points[3].
    if (counts[i] < 2) return FALSE;
    polys.push_back(devicePoints(t.dc->state, p, counts[i]));
    p += counts[i];
  }
  // Fills come first so that the outlines of all polygons lie on top, even where one polygon
  // covers another's edge.
  fillPolygons(*t.dc, *t.canvas, polys);
  for (const auto& poly : polys) outline(*t.dc, *t.canvas, poly, true);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return shapeCall(dc, left, top, right, bottom, rectRows);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return shapeCall(dc, left, top, right, bottom, ellipseRows);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  // The corner size has to be scaled by this context's mapping before shapeCall looks the context
  // up for itself.
  const DcRec* d = liveDc(dc);
  if (d == nullptr) return FALSE;
  const int ew = widthToDevice(d->state, ellipseWidth), eh = heightToDevice(d->state, ellipseHeight);
  return shapeCall(dc, left, top, right, bottom, [ew, eh](const Box& b) { return roundRectRows(b, ew, eh); });
}

namespace {

enum class ArcKind { kArc, kPie, kChord };

// The sweep of an arc: counter-clockwise as the caller sees it, from the start ray to the end ray.
struct Sweep {
  // Angles are in radians with y pointing up, and sweepOf keeps extent above 0 and at most a full
  // turn.
  double cx = 0, cy = 0, start = 0, extent = 0;
  bool contains(double x, double y) const {
    const double a = std::atan2(-(y - cy), x - cx);
    double rel = std::fmod(a - start, 2 * std::numbers::pi);
    // fmod keeps the sign, so a negative difference is brought into 0 to a full turn. In degrees,
    // with start 135 and extent 90, a point at -170 gives -305, then 55, and lies inside.
    if (rel < 0) rel += 2 * std::numbers::pi;
    return rel <= extent;
  }
  IntPoint at(const Box& b, double angle) const {
    const double rx = (b.right - b.left) / 2.0, ry = (b.bottom - b.top) / 2.0;
    return {static_cast<int>(std::lround(cx + rx * std::cos(angle))), static_cast<int>(std::lround(cy - ry * std::sin(angle)))};
  }
};

Sweep sweepOf(const DcState& s, const Box& box, IntPoint a, IntPoint b) {
  Sweep w;
  w.cx = (box.left + box.right) / 2.0;
  w.cy = (box.top + box.bottom) / 2.0;
  // A mapping that flips one axis turns the caller's counter-clockwise into clockwise.
  const bool flipped = (s.viewportExt.x < 0) != (s.windowExt.x < 0) ? (s.viewportExt.y < 0) == (s.windowExt.y < 0)
                                                                     : (s.viewportExt.y < 0) != (s.windowExt.y < 0);
  // The swap keeps the arc the caller meant while the rest of the code sweeps one way. Flipping
  // both axes is a half turn, which keeps the direction, so only a single flipped axis counts.
  if (flipped) std::swap(a, b);
  w.start = std::atan2(-(a.y - w.cy), a.x - w.cx);
  double end = std::atan2(-(b.y - w.cy), b.x - w.cx);
  w.extent = std::fmod(end - w.start, 2 * std::numbers::pi);
  // In degrees, start 135 and end -135 differ by -270, which becomes 90. Equal rays give 0 and so
  // a full turn: the whole ellipse.
  if (w.extent <= 0) w.extent += 2 * std::numbers::pi;
  return w;
}

BOOL arcCall(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, ArcKind kind) {
  Target t = target(dc);
  if (t.dc == nullptr) return FALSE;
  DcRec& d = *t.dc;
  const Box box = deviceBox(d.state, left, top, right, bottom);
  const Sweep w = sweepOf(d.state, box, toDevice(d.state, x1, y1), toDevice(d.state, x2, y2));
  const IntPoint from = w.at(box, w.start), to = w.at(box, w.start + w.extent);
  const PenUse pen = penOf(d);
  // An open arc has no brush, so its interior pixels are passed over.
  const Brush* brush = kind == ArcKind::kArc ? nullptr : find<Brush>(d.state.brush.get());
  const Box inner = inset(box, pen.visible ? pen.width : 0);
  // The chord's side: where the middle of the arc lies.
  const IntPoint mid = w.at(box, w.start + w.extent / 2);
  // The sign of this cross product tells on which side of the line between the two ends a point
  // lies. If both ends fall on one pixel it is 0 everywhere, and the chord fills the whole
  // ellipse.
  auto side = [&](double x, double y) { return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x); };
  const bool midSide = side(mid.x, mid.y) >= 0;
  const Box reach = t.canvas->bounds();
  for (int y = std::max(box.top, reach.top); y < std::min(box.bottom, reach.bottom); ++y) {
    const auto o = ellipseRow(box, y);
    if (!o) continue;
    const auto in = ellipseRow(inner, y);
    for (int x = std::max(o->first, reach.left); x < std::min(o->second, reach.right); ++x) {
      // Pixels are judged by their centres.
      const double px = x + 0.5, py = y + 0.5;
      const bool interior = in && x >= in->first && x < in->second;
      const bool inSweep = w.contains(px, py);
      // Between the two ellipses lies the outline, limited to the sweep for each kind; inside, a
      // chord is cut by its straight line and a pie by the two rays.
      if (!interior) {
        if (pen.visible && inSweep) t.canvas->plot(x, y, pen.pixel, d.state.rop2);
        continue;
      }
      const bool filled = kind == ArcKind::kChord ? (side(px, py) >= 0) == midSide : inSweep;
      if (brush != nullptr && filled) {
        if (const auto p = brushPixel(d, *brush, x, y)) t.canvas->plot(x, y, *p, d.state.rop2);
      }
    }
  }
  const IntPoint centre{static_cast<int>(std::lround(w.cx)), static_cast<int>(std::lround(w.cy))};
  if (kind == ArcKind::kPie) {
    // The straight edges come after the fill so they stay visible. Running out from the centre and
    // back to it, with last points left out, makes a thin pen plot the centre once.
    drawLine(d, *t.canvas, centre, from, pen);
    drawLine(d, *t.canvas, to, centre, pen);
  } else if (kind == ArcKind::kChord) {
    drawLine(d, *t.canvas, to, from, pen);
  }
  return TRUE;
}

}  // namespace

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return arcCall(dc, left, top, right, bottom, x1, y1, x2, y2, ArcKind::kArc);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return arcCall(dc, left, top, right, bottom, x1, y1, x2, y2, ArcKind::kPie);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return arcCall(dc, left, top, right, bottom, x1, y1, x2, y2, ArcKind::kChord);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  Target t = target(dc);
  if (t.dc == nullptr) return CLR_INVALID;
  const IntPoint p = toDevice(t.dc->state, x, y);
  // A point that is not visible is neither drawn nor read.
  if (!t.canvas->visible(p.x, p.y)) return CLR_INVALID;
  // Copies the colour whatever rop2 is set, and the next line returns what the surface then holds,
  // which may differ from the colour asked for.
  t.canvas->plot(p.x, p.y, resolveColor(*t.dc, color), R2_COPYPEN);
  return ColorOfPixel(t.canvas->read(p.x, p.y));
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Target t = target(dc);
  if (t.dc == nullptr) return CLR_INVALID;
  const IntPoint p = toDevice(t.dc->state, x, y);
  return t.canvas->visible(p.x, p.y) ? ColorOfPixel(t.canvas->read(p.x, p.y)) : CLR_INVALID;
}

namespace {

// Paints a device box with a brush by PATCOPY (or the operation given), then puts the brush back.
bool paintBox(DcRec& d, const Box& box, HBRUSH brush, DWORD rop) {
  const ObjRef before = d.state.brush;
  // A handle of 0 keeps the selected brush. The DSTINVERT callers pass it because that operation
  // uses the destination alone.
  if (brush != 0) d.state.brush = ObjRef(brush);
  const bool ok = transfer(d, box, false, false, nullptr, Box{}, rop);
  d.state.brush = before;
  return ok;
}

SysColorSource& sysColorSource() {
  // Returned by reference so that SetSysColorSource can assign to this one variable.
  static SysColorSource source = nullptr;
  return source;
}

COLORREF sysColor(int index) {
  // An installed source answers for each index; the fixed colours serve only while there is none.
  if (sysColorSource() != nullptr) return sysColorSource()(index);
  constexpr int kWindow = 5, kWindowText = 8;
  return index == kWindow ? RGB(255, 255, 255) : index == kWindowText ? RGB(0, 0, 0) : RGB(192, 192, 192);
}

// A brush handle, or USER's "system colour + 1" in its place as a brush of its own.
class BrushArg {
 public:
  explicit BrushArg(HBRUSH brush) : handle_(brush) {
    // Handle 6 means colour 5, which is white as long as no source is set. The brush made here
    // belongs to this object and is deleted with it, so the object must live until the painting is
    // done; copying is barred because two owners would delete it twice.
    if (brush != 0 && brush < 0x40) handle_ = made_ = CreateSolidBrush(sysColor(brush - 1));
  }
  ~BrushArg() {
    if (made_ != 0) DeleteObject(made_);
  }
  BrushArg(const BrushArg&) = delete;
  BrushArg& operator=(const BrushArg&) = delete;
  HBRUSH get() const { return handle_; }

 private:
  HBRUSH handle_ = 0;
  HBRUSH made_ = 0;
};

Box logicalBox(const DcRec& d, const RECT* r) { return deviceBox(d.state, r->left, r->top, r->right, r->bottom); }

void frameBox(DcRec& d, const Box& b, HBRUSH brush, int w, int h) {
  // Top and bottom strips take the full width and the side strips only the rows between, so
  // corners are not painted twice. For a box 10 by 6 and a frame of 1, the sides cover rows 1 to
  // 4. The min and max keep a thick strip inside a small box.
  paintBox(d, Box{b.left, b.top, b.right, std::min(b.top + h, b.bottom)}, brush, PATCOPY);
  paintBox(d, Box{b.left, std::max(b.bottom - h, b.top), b.right, b.bottom}, brush, PATCOPY);
  paintBox(d, Box{b.left, b.top + h, std::min(b.left + w, b.right), b.bottom - h}, brush, PATCOPY);
  paintBox(d, Box{std::max(b.right - w, b.left), b.top + h, b.right, b.bottom - h}, brush, PATCOPY);
}

// Takes the region's boxes as logical coordinates and converts them one at a time, without merging
// the results.
Region deviceRegion(const DcRec& d, const Region& r) {
  Region out;
  for (const Box& b : r.boxes) out.boxes.push_back(deviceBox(d.state, b.left, b.top, b.right, b.bottom));
  return out;
}

}  // namespace

// A null source brings back the fixed colours.
void SetSysColorSource(SysColorSource source) { sysColorSource() = source; }

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DcRec* d = liveDc(dc);
  const BrushArg arg(brush);
  const HBRUSH b = arg.get();
  // The lookup uses the resolved handle, so it also catches a system colour brush that could not
  // be made.
  if (d == nullptr || rect == nullptr || find<Brush>(b) == nullptr) return 0;
  return paintBox(*d, logicalBox(*d, rect), b, PATCOPY) ? 1 : 0;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DcRec* d = liveDc(dc);
  const BrushArg arg(brush);
  const HBRUSH b = arg.get();
  if (d == nullptr || rect == nullptr || find<Brush>(b) == nullptr) return 0;
  // The thickness is one device pixel whatever the mapping, since the box is already converted.
  frameBox(*d, logicalBox(*d, rect), b, 1, 1);
  return 1;
}

void InvertRect(HDC dc, const RECT* rect) {
  DcRec* d = liveDc(dc);
  if (d != nullptr && rect != nullptr) paintBox(*d, logicalBox(*d, rect), 0, DSTINVERT);
}

void DrawFocusRect(HDC dc, const RECT* rect) {
  Target t = target(dc);
  if (t.dc == nullptr || rect == nullptr) return;
  const Box b = logicalBox(*t.dc, rect);
  if (b.empty()) return;
  // Every other pixel of the frame, each visited once, so drawing twice restores the pixels.
  auto dot = [&](int x, int y) {
    // XOR with white flips the colour bits, and the choice of pixels depends on device coordinates
    // alone, so a second call hits the same ones.
    if (((x + y) & 1) == 0) t.canvas->plot(x, y, 0xFFFFFF, R2_XORPEN);
  };
  for (int x = b.left; x < b.right; ++x) {
    dot(x, b.top);
    // In a box one row high both edges are the same row; drawing it twice would cancel the dots.
    // The column loop has the same guard and skips the corner rows done here.
    if (b.bottom - 1 > b.top) dot(x, b.bottom - 1);
  }
  for (int y = b.top + 1; y < b.bottom - 1; ++y) {
    dot(b.left, y);
    if (b.right - 1 > b.left) dot(b.right - 1, y);
  }
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  DcRec* d = liveDc(dc);
  const Region* r = find<Region>(region);
  // The brush is looked up as a handle directly, with no BrushArg to turn small numbers into
  // system colours.
  if (d == nullptr || r == nullptr || find<Brush>(brush) == nullptr) return FALSE;
  for (const Box& b : deviceRegion(*d, *r).boxes) paintBox(*d, b, brush, PATCOPY);
  return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN region) {
  const DcRec* d = liveDc(dc);
  return d == nullptr ? FALSE : FillRgn(dc, region, d->state.brush.get());
}

BOOL InvertRgn(HDC dc, HRGN region) {
  DcRec* d = liveDc(dc);
  const Region* r = find<Region>(region);
  if (d == nullptr || r == nullptr) return FALSE;
  // Relies on boxes that do not overlap, since a pixel inverted twice is back where it was.
  for (const Box& b : deviceRegion(*d, *r).boxes) paintBox(*d, b, 0, DSTINVERT);
  return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  DcRec* d = liveDc(dc);
  const Region* r = find<Region>(region);
  if (d == nullptr || r == nullptr || find<Brush>(brush) == nullptr) return FALSE;
  // The frame is the region less the region eroded by the frame's width and height.
  Region shrunk = *r;
  // A point stays in the shrunk region only if the region also holds the points width to its left
  // and right and height above and below. For a 10 by 10 region with width 2 and height 1, what
  // stays is columns 2 to 7 and rows 1 to 8.
  const IntPoint shifts[] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const IntPoint& shift : shifts) {
    Region moved = *r;
    moved.offset(shift.x, shift.y);
    shrunk = combine(shrunk, moved, RGN_AND);
  }
  // The difference is taken in logical units and converted afterwards, so this frame grows with
  // the mapping, unlike that of FrameRect.
  for (const Box& b : deviceRegion(*d, combine(*r, shrunk, RGN_DIFF)).boxes) paintBox(*d, b, brush, PATCOPY);
  return TRUE;
}

}  // namespace win
