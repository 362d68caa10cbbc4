// Rect and Point: the builder's small geometry values. Right and bottom lie inside a Rect for
// containment, intersection and drawing; a Rect made from a client area holds GetClientRect's
// values (right and bottom are width and height).
#pragma once

#include <cstdint>

#include "platform/user/window.h"

struct Point {
  int16_t x = 0;
  int16_t y = 0;

  void Add(Point other);
  void Subtract(Point other);
  Point Sum(Point other) const;
  Point Difference(Point other) const;
};

struct Rect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;

  void Offset(Point p);
  void OffsetBack(Point p);
  static bool Equals(const Rect& a, const Rect& b);
  bool Contains(Point p) const;
  // Edges that only touch count as intersecting.
  static bool Intersects(const Rect& a, const Rect& b);
  // Both corners of b inside this rectangle with its edges put in order.
  bool ContainsRect(const Rect& b) const;
  void SetFromPoints(Point p, Point q);
  void Draw(win::HDC dc) const;
  // Between dialog units and pixels with the system's dialog base units, in 16-bit unsigned
  // arithmetic as the dialog templates compute them.
  void DialogToPixels();
  void PixelsToDialog();

  win::RECT ToRECT() const { return {left, top, right, bottom}; }
  static Rect FromRECT(const win::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
};

void bldGetClientRect(win::HWND window, Rect* rect);
