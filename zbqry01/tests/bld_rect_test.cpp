// Rect and Point: edges are inside, touching rectangles intersect, dialog units convert in 16 bits.
#include "zbqry01/classes/bld_rect.h"

#include <gtest/gtest.h>

#include "platform/user/dialog.h"

namespace {

// Pins the geometry rules that hit tests and layout rest on: right and bottom edges count as
// inside, a shared edge or corner is an intersection, and dialog units scale by the system's base
// units. The two tests share nothing, and each rectangle is given as left, top, right, bottom.
TEST(BldRect, EdgesBelongToTheRectangle) {
  const Rect r{10, 20, 30, 40};
  struct Case {
    Point p;
    bool inside;
  };
  constexpr Case kPoints[] = {{{30, 40}, true}, {{10, 20}, true}, {{31, 40}, false}, {{30, 41}, false}, {{9, 25}, false}};
  for (const Case& c : kPoints) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  const Rect corner{30, 0, 50, 20};
  const Rect edge{0, 40, 10, 60};
  const Rect apart{31, 0, 50, 60};
  // corner shares only the point (30, 20) with r, and edge only (10, 40); apart starts one unit
  // further right, at 31.
  EXPECT_TRUE(Rect::Intersects(r, corner));
  EXPECT_TRUE(Rect::Intersects(r, edge));
  EXPECT_FALSE(Rect::Intersects(r, apart));
  const Rect reversed{30, 40, 10, 20};  // right < left: taken normalised
  const Rect inner{15, 25, 20, 30};
  const Rect across{15, 25, 31, 30};
  EXPECT_TRUE(r.ContainsRect(reversed));
  EXPECT_TRUE(reversed.ContainsRect(inner));
  EXPECT_FALSE(r.ContainsRect(across));
  Rect moved = r;
  moved.Offset(Point{5, -5});
  const Rect shifted{15, 15, 35, 35};
  EXPECT_TRUE(Rect::Equals(moved, shifted));
  moved.OffsetBack(Point{5, -5});
  EXPECT_TRUE(Rect::Equals(moved, r));
  Rect spanned;
  // Each axis is sorted on its own: x 8 and 2 swap, while y 3 and 9 stay.
  spanned.SetFromPoints(Point{8, 3}, Point{2, 9});
  const Rect expected{2, 3, 8, 9};
  EXPECT_TRUE(Rect::Equals(spanned, expected));
  const Point p{3, 4};
  EXPECT_EQ(p.Sum(Point{1, 1}).x, 4);
  EXPECT_EQ(p.Difference(Point{1, 6}).y, -2);
}

TEST(BldRect, DialogUnitsConvertWithTheBaseUnits) {
  const win::DWORD units = win::GetDialogBaseUnits();
  const int bx = win::LOWORD(units);
  const int by = win::HIWORD(units);
  ASSERT_GT(bx, 0);
  // Four horizontal or eight vertical dialog units make one base unit, so 40 becomes 40 * bx / 4 =
  // 10 * bx.
  Rect r{4, 8, 40, 80};
  r.DialogToPixels();
  EXPECT_EQ(r.left, bx);
  EXPECT_EQ(r.top, by);
  EXPECT_EQ(r.right, 10 * bx);
  EXPECT_EQ(r.bottom, 10 * by);
  r.PixelsToDialog();
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 80);
  // The product is kept to 16 unsigned bits, as the templates compute it.
  Rect wide{0, 0, 20000, 0};
  wide.DialogToPixels();
  // With bx = 8 the product 160000 wraps to 28928, and a quarter of that is 7232.
  EXPECT_EQ(wide.right, static_cast<int16_t>(static_cast<uint16_t>(20000 * bx) / 4));
}

}  // namespace
