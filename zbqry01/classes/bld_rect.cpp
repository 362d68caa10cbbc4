// Rect and Point.
#include "zbqry01/classes/bld_rect.h"

#include <algorithm>

#include "platform/user/dialog.h"

namespace {

// Does the builder's coordinate arithmetic on 16-bit values. Sums are formed in int and then
// narrowed here, so they wrap instead of saturating: 32767 + 1 gives -32768. Point's operations
// supply the pattern that Rect's offsets repeat per edge, and SetFromPoints puts corners in order
// for ContainsRect. The dialog unit conversions share scale16 and differ in which factor divides.
int16_t narrow16(int value) { return static_cast<int16_t>(value); }

// v * num / den with every step kept to 16 unsigned bits.
int16_t scale16(int16_t v, uint16_t num, uint16_t den) {
  // A zero divisor leaves the value unscaled. Otherwise the product is cut to 16 bits before the
  // division, which truncates: 10 * 8 / 4 gives 20.
  if (den == 0) return v;
  const auto product = static_cast<uint16_t>(static_cast<uint16_t>(v) * num);
  return static_cast<int16_t>(static_cast<uint16_t>(product / den));
}

}  // namespace

// The argument is a copy, so adding a point to itself doubles both coordinates correctly.
void Point::Add(Point other) {
  x = narrow16(x + other.x);
  y = narrow16(y + other.y);
}

void Point::Subtract(Point other) {
  x = narrow16(x - other.x);
  y = narrow16(y - other.y);
}

Point Point::Sum(Point other) const {
  Point p = *this;
  p.Add(other);
  return p;
}

Point Point::Difference(Point other) const {
  Point p = *this;
  p.Subtract(other);
  return p;
}

void Rect::Offset(Point p) {
  left = narrow16(left + p.x);
  right = narrow16(right + p.x);
  top = narrow16(top + p.y);
  bottom = narrow16(bottom + p.y);
}

// Negating -32768 wraps back to -32768, yet the offset still comes out right because the additions
// wrap modulo 65536 too.
void Rect::OffsetBack(Point p) { Offset(Point{narrow16(-p.x), narrow16(-p.y)}); }

bool Rect::Equals(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Rect::Contains(Point p) const {
  // Expects ordered edges: with left greater than right no point can pass.
  return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool Rect::Intersects(const Rect& a, const Rect& b) {
  // The overlap runs from the larger left to the smaller right. With a.right = 10 and b.left = 10
  // it is one column wide and counts.
  return std::min(a.right, b.right) >= std::max(a.left, b.left) &&
         std::min(a.bottom, b.bottom) >= std::max(a.top, b.top);
}

bool Rect::ContainsRect(const Rect& b) const {
  Rect n;
  n.SetFromPoints(Point{left, top}, Point{right, bottom});
  // The corners of b need no ordering: if two opposite corners are inside, so is everything
  // between them.
  return n.Contains(Point{b.left, b.top}) && n.Contains(Point{b.right, b.bottom});
}

void Rect::SetFromPoints(Point p, Point q) {
  left = std::min(p.x, q.x);
  top = std::min(p.y, q.y);
  right = std::max(p.x, q.x);
  bottom = std::max(p.y, q.y);
}

// Rectangle leaves out the right and bottom edge it is given, so 1 is added: left 0 and right 9
// paint ten columns.
void Rect::Draw(win::HDC dc) const { win::Rectangle(dc, left, top, right + 1, bottom + 1); }

void Rect::DialogToPixels() {
  const win::DWORD units = win::GetDialogBaseUnits();
  const uint16_t bx = win::LOWORD(units);
  const uint16_t by = win::HIWORD(units);
  // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
  // base height.
  left = scale16(left, bx, 4);
  right = scale16(right, bx, 4);
  top = scale16(top, by, 8);
  bottom = scale16(bottom, by, 8);
}

void Rect::PixelsToDialog() {
  const win::DWORD units = win::GetDialogBaseUnits();
  const uint16_t bx = win::LOWORD(units);
  const uint16_t by = win::HIWORD(units);
  // Truncation makes the round trip lossy: with a base width of 8, pixel 7 becomes unit 3, which
  // converts back to pixel 6.
  left = scale16(left, 4, bx);
  right = scale16(right, 4, bx);
  top = scale16(top, 8, by);
  bottom = scale16(bottom, 8, by);
}

void bldGetClientRect(win::HWND window, Rect* rect) {
  win::RECT r{};
  win::GetClientRect(window, &r);
  *rect = Rect::FromRECT(r);
}
