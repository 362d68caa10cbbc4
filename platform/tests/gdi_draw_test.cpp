// Lines, shapes, fills, mix modes, clipping, mapping and the contexts USER makes on surfaces,
// checked pixel by pixel on small canvases.
#include <functional>

#include "platform/tests/gdi_test_support.h"

namespace {

using gditest::Canvas;
using gditest::kBlack;
using gditest::kWhite;

// Compares the four edges exactly, so two empty rectangles at different places count as different.
bool sameRect(const win::RECT& a, const win::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Writes the edges in the order left, top, right, bottom, for failure messages.
std::string show(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Each shape covers its box less the right column and bottom row, as Windows draws them; without
// a pen the fill stops one pixel earlier still.
TEST(GdiDraw, ShapesCoverTheirBoxes) {
  struct Case {
    const char* name;
    std::function<void(win::HDC)> draw;
    win::RECT ink;
    int pixels;  // black pixels, -1: not checked
  };
  // The drawing lambdas capture this brush and the box below by reference, so both have to stay in
  // scope until the loop has run.
  const win::HBRUSH black = win::GetStockObject(win::BLACK_BRUSH);
  const win::RECT box{2, 2, 8, 6};
  // The box is 6 by 4 pixels: a solid shape has 24, an outline 2 * (6 + 4) - 4 = 16, and a
  // rectangle without a pen 5 * 3 = 15. The brush given as 8 + 1 is a system colour index plus
  // one, which FillRect takes in place of a handle.
  const Case cases[] = {
      {"filled rectangle", [&](win::HDC dc) { win::SelectObject(dc, black); win::Rectangle(dc, 2, 2, 8, 6); }, {2, 2, 8, 6}, 24},
      {"outlined rectangle", [](win::HDC dc) { win::Rectangle(dc, 2, 2, 8, 6); }, {2, 2, 8, 6}, 16},
      {"rectangle without pen",
       [&](win::HDC dc) {
         win::SelectObject(dc, black);
         win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
         win::Rectangle(dc, 2, 2, 8, 6);
       },
       {2, 2, 7, 5}, 15},
      {"ellipse", [&](win::HDC dc) { win::SelectObject(dc, black); win::Ellipse(dc, 2, 2, 8, 8); }, {2, 2, 8, 8}, -1},
      {"round rectangle", [&](win::HDC dc) { win::SelectObject(dc, black); win::RoundRect(dc, 1, 1, 11, 9, 4, 4); }, {1, 1, 11, 9}, -1},
      {"fill", [&](win::HDC dc) { win::FillRect(dc, &box, black); }, {2, 2, 8, 6}, 24},
      {"frame", [&](win::HDC dc) { win::FrameRect(dc, &box, black); }, {2, 2, 8, 6}, 16},
      {"invert", [&](win::HDC dc) { win::InvertRect(dc, &box); }, {2, 2, 8, 6}, 24},
      {"system colour brush", [&](win::HDC dc) { win::FillRect(dc, &box, 8 + 1); }, {2, 2, 8, 6}, 24},
      {"polygon",
       [&](win::HDC dc) {
         const win::POINT pts[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
         win::SelectObject(dc, black);
         // Without a pen only the polygon's interior is painted. It still fills 6 by 4 pixels,
         // since its vertices lie on the box's edges and no further row or column is lost as with
         // Rectangle.
         win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
         win::Polygon(dc, pts, 4);
       },
       {2, 2, 8, 6}, 24},
      {"pixel", [](win::HDC dc) { win::SetPixel(dc, 3, 4, win::RGB(0, 0, 0)); }, {3, 4, 4, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh canvas, so objects selected and pixels drawn by one case cannot reach
    // the next.
    Canvas canvas(12, 12);
    c.draw(canvas.dc());
    // The bounding box catches ink outside the shape and edges that fall short; the pixel count
    // after it catches holes. The curved shapes give -1 and are checked by their box alone.
    EXPECT_TRUE(sameRect(canvas.inkBox(), c.ink)) << show(canvas.inkBox()) << "\n" << canvas.picture();
    if (c.pixels >= 0) {
      EXPECT_EQ(canvas.count(kBlack), c.pixels) << canvas.picture();
    }
  }
}

// A line paints its start but not its end, so joined segments paint each corner once. That matters
// for modes such as XOR, where a second pass would undo the first.
TEST(GdiDraw, LinesLeaveOutTheirLastPoint) {
  Canvas canvas(8, 8);
  win::MoveTo(canvas.dc(), 1, 1);
  win::LineTo(canvas.dc(), 5, 1);
  win::LineTo(canvas.dc(), 5, 5);
  // The position is packed with y in the high word and x in the low word. It is the end point (5,
  // 5), although that pixel stays unpainted.
  EXPECT_EQ(win::GetCurrentPosition(canvas.dc()), 0x00050005u);
  EXPECT_EQ(canvas.at(1, 1), kBlack);
  EXPECT_EQ(canvas.at(5, 1), kBlack);  // drawn by the second line
  EXPECT_EQ(canvas.at(5, 4), kBlack);
  EXPECT_EQ(canvas.at(5, 5), kWhite);
  // Four pixels from (1, 1) to (4, 1) and four from (5, 1) to (5, 4).
  EXPECT_EQ(canvas.count(kBlack), 8);
  const win::POINT diagonal[] = {{0, 7}, {4, 3}};
  win::Polyline(canvas.dc(), diagonal, 2);
  // The diagonal adds (0, 7), (1, 6), (2, 5) and (3, 4), none of them painted before; its last
  // point (4, 3) is left out, so 8 + 4 = 12.
  EXPECT_EQ(canvas.count(kBlack), 12);
}

// Coordinates far outside the surface, as scaled metafiles give, draw what falls inside it.
TEST(GdiDraw, FarCoordinatesDrawTheirVisiblePart) {
  Canvas canvas(10, 10);
  const win::HDC dc = canvas.dc();
  // Both ends fit in 16 bits, but the distance of 60000 between them does not fit in a signed
  // 16-bit value. The visible part must still hit the diagonal exactly, without drift from
  // clipping.
  win::MoveTo(dc, -30000, -30000);
  win::LineTo(dc, 30000, 30000);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(canvas.at(i, i), kBlack) << i;
  EXPECT_EQ(canvas.count(kBlack), 10);
  // A thick pen covers its width across the line, square ends included.
  canvas.surface().fill(kWhite);
  const win::HPEN thick = win::CreatePen(win::PS_SOLID, 4, win::RGB(0, 0, 0));
  win::SelectObject(dc, thick);
  win::MoveTo(dc, 3, 5);
  win::LineTo(dc, 7, 5);
  // The width of 4 spreads around y = 5 to rows 3 to 6, and the ends reach 2 pixels past x = 3 and
  // x = 7, which gives columns 1 to 8.
  EXPECT_TRUE(sameRect(canvas.inkBox(), win::RECT{1, 3, 9, 7})) << canvas.picture();
  win::SelectObject(dc, win::GetStockObject(win::BLACK_BRUSH));
  // The canvas lies close to the centre of this ellipse and its outline is far outside, so the
  // brush has to cover all 100 pixels.
  win::Ellipse(dc, -32000, -32000, 32000, 32000);
  EXPECT_EQ(canvas.count(kBlack), 100);
  // The stock pen goes back in first, so that the thick pen is no longer selected when it is
  // deleted.
  win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
  win::DeleteObject(thick);
}

// Draws the same red line over a white row and a black row in each mode, which shows how the mode
// combines pen and destination bit by bit.
TEST(GdiDraw, MixModesCombinePenAndScreen) {
  struct Case {
    int mode;
    // Pixels read back as 0xRRGGBB, so a pen made with RGB(255, 0, 0) shows as 0xFF0000.
    uint32_t onWhite, onBlack;  // a red pen drawn on white and on black
  };
  // XOR on white gives FF0000 ^ FFFFFF = 00FFFF. MASKPEN ands, so black stays black; MERGEPEN ors,
  // so white stays white; NOTCOPYPEN ignores the destination and gives the same inverse on both
  // rows.
  constexpr Case cases[] = {
      {win::R2_COPYPEN, 0xFF0000, 0xFF0000}, {win::R2_XORPEN, 0x00FFFF, 0xFF0000}, {win::R2_NOT, kBlack, kWhite},
      {win::R2_NOP, kWhite, kBlack},         {win::R2_MASKPEN, 0xFF0000, kBlack},  {win::R2_MERGEPEN, kWhite, 0xFF0000},
      {win::R2_BLACK, kBlack, kBlack},       {win::R2_WHITE, kWhite, kWhite},      {win::R2_NOTCOPYPEN, 0x00FFFF, 0x00FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Canvas canvas(4, 2);
    // Row 0 keeps the canvas's white and row 1 is blackened, so one canvas supplies both
    // destinations.
    const win::RECT lower{0, 1, 4, 2};
    win::FillRect(canvas.dc(), &lower, win::GetStockObject(win::BLACK_BRUSH));
    const win::HPEN red = win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 0, 0));
    win::SelectObject(canvas.dc(), red);
    // SetROP2 returns the mode it replaces, which in a new context is R2_COPYPEN.
    EXPECT_EQ(win::SetROP2(canvas.dc(), c.mode), win::R2_COPYPEN);
    for (int y = 0; y < 2; ++y) {
      win::MoveTo(canvas.dc(), 0, y);
      // The end point x = 4 lies just past the canvas, so the line covers the row's four pixels.
      win::LineTo(canvas.dc(), 4, y);
    }
    EXPECT_EQ(canvas.at(2, 0), c.onWhite);
    EXPECT_EQ(canvas.at(2, 1), c.onBlack);
    win::SelectObject(canvas.dc(), win::GetStockObject(win::BLACK_PEN));
    win::DeleteObject(red);
  }
}

// Focus rectangles and inversions undo themselves, so controls can take them off again.
TEST(GdiDraw, FocusRectanglesAndInversionsUndoThemselves) {
  Canvas canvas(10, 10);
  const win::RECT r{1, 1, 9, 7};
  win::DrawFocusRect(canvas.dc(), &r);
  const int dots = canvas.count(kBlack);
  // The exact dot pattern is left open: the count only has to show more than a few dots and fewer
  // than a full outline would need.
  EXPECT_GT(dots, 8);
  EXPECT_LT(dots, 2 * (8 + 6));  // dotted, not solid
  EXPECT_TRUE(sameRect(canvas.inkBox(), r)) << canvas.picture();
  // The second call must hit the same pixels as the first, so the dots have to depend on position
  // alone and not on earlier drawing.
  win::DrawFocusRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.count(kWhite), 100) << canvas.picture();
  win::InvertRect(canvas.dc(), &r);
  win::InvertRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.count(kWhite), 100);
}

// Builds a ring-shaped clip, draws through it, then restores the saved state and draws again to
// show that the clip has gone.
TEST(GdiDraw, ClippingKeepsDrawingInside) {
  Canvas canvas(10, 10);
  const win::HDC dc = canvas.dc();
  const win::RECT all{0, 0, 10, 10};
  const win::HBRUSH black = win::GetStockObject(win::BLACK_BRUSH);
  // Saved before the clip and the text colour change, so that one restore has to bring both back.
  const int saved = win::SaveDC(dc);
  EXPECT_EQ(win::IntersectClipRect(dc, 2, 2, 6, 6), win::SIMPLEREGION);
  // Cutting 2 by 2 out of the middle of the 4 by 4 clip leaves a ring, which a single rectangle
  // cannot describe; hence the complex result.
  EXPECT_EQ(win::ExcludeClipRect(dc, 3, 3, 5, 5), win::COMPLEXREGION);
  win::RECT box{};
  EXPECT_EQ(win::GetClipBox(dc, &box), win::COMPLEXREGION);
  // The clip box is only the bounds of the region and does not show the hole. PtVisible does: (3,
  // 3) lies in the hole, (2, 3) on the ring.
  EXPECT_TRUE(sameRect(box, win::RECT{2, 2, 6, 6})) << show(box);
  EXPECT_EQ(win::PtVisible(dc, 3, 3), win::FALSE);
  EXPECT_EQ(win::PtVisible(dc, 2, 3), win::TRUE);
  // Set only so that the restore has a colour to take back.
  win::SetTextColor(dc, win::RGB(1, 2, 3));
  win::FillRect(dc, &all, black);
  EXPECT_EQ(canvas.count(kBlack), 16 - 4) << canvas.picture();
  // Restoring the state takes the clip and the colours back.
  EXPECT_EQ(win::RestoreDC(dc, saved), win::TRUE);
  EXPECT_EQ(win::GetTextColor(dc), win::RGB(0, 0, 0));
  EXPECT_EQ(win::RestoreDC(dc, saved), win::FALSE);  // popped already
  win::FillRect(dc, &all, black);
  EXPECT_EQ(canvas.count(kBlack), 100);
}

// Converts a point to device units and back in each mode, then checks that extents are ignored in
// text mode and that drawing follows the scale.
TEST(GdiDraw, MappingModesTurnLogicalIntoDevicePoints) {
  struct Case {
    const char* name;
    int mode;
    // An extent with x = 0 means that the case leaves the mode's own extents alone.
    win::POINT windowOrg, windowExt, viewportOrg, viewportExt;
    win::POINT logical, device;
  };
  // Device = (logical - window origin) * viewport extent / window extent + viewport origin. With
  // moved origins 12 - 10 + 3 = 5; flipped, 1 * -100 / 10 + 100 = 90. Low English counts
  // hundredths of an inch, so 100 units at 96 pixels per inch are 96 pixels. The isotropic case
  // shrinks the 200 by 100 viewport to 100 by 100, so 50 stays 50.
  constexpr Case cases[] = {
      {"text", win::MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {7, 9}, {7, 9}},
      {"text, moved origins", win::MM_TEXT, {10, 10}, {0, 0}, {3, 4}, {0, 0}, {12, 15}, {5, 9}},
      {"low English: y grows upwards", win::MM_LOENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, -200}, {96, 192}},
      {"anisotropic", win::MM_ANISOTROPIC, {0, 0}, {200, 100}, {0, 0}, {100, 100}, {50, 50}, {25, 50}},
      {"anisotropic, flipped", win::MM_ANISOTROPIC, {0, 0}, {10, 10}, {0, 100}, {100, -100}, {1, 1}, {10, 90}},
      {"isotropic keeps units square", win::MM_ISOTROPIC, {0, 0}, {100, 100}, {0, 0}, {200, 100}, {50, 50}, {50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(4, 4);
    const win::HDC dc = canvas.dc();
    // The mode comes first because extents take effect only in the scalable modes. The window
    // extent is set before the viewport extent, the order that isotropic mapping asks for.
    win::SetMapMode(dc, c.mode);
    win::SetWindowOrg(dc, c.windowOrg.x, c.windowOrg.y);
    if (c.windowExt.x != 0) win::SetWindowExt(dc, c.windowExt.x, c.windowExt.y);
    win::SetViewportOrg(dc, c.viewportOrg.x, c.viewportOrg.y);
    if (c.viewportExt.x != 0) win::SetViewportExt(dc, c.viewportExt.x, c.viewportExt.y);
    win::POINT p = c.logical;
    ASSERT_EQ(win::LPtoDP(dc, &p, 1), win::TRUE);
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
    // The points are chosen to divide evenly, so the way back must give the logical point exactly,
    // without rounding.
    ASSERT_EQ(win::DPtoLP(dc, &p, 1), win::TRUE);
    EXPECT_EQ(p.x, c.logical.x);
    EXPECT_EQ(p.y, c.logical.y);
  }
  // Extents change only in the scalable modes.
  Canvas canvas(20, 20);
  // The return value is the previous extent, y in the high word and x in the low. It is still 1 by
  // 1 in the next call, so the 5 by 5 was not stored.
  EXPECT_EQ(win::SetWindowExt(canvas.dc(), 5, 5), 0x00010001u);
  EXPECT_EQ(win::GetWindowExt(canvas.dc()), 0x00010001u);
  win::SetMapMode(canvas.dc(), win::MM_ANISOTROPIC);
  win::SetWindowExt(canvas.dc(), 20, 20);
  win::SetViewportExt(canvas.dc(), 10, 10);
  win::SelectObject(canvas.dc(), win::GetStockObject(win::BLACK_BRUSH));
  // 20 window units map to 10 viewport pixels, so the 20-unit square is drawn at half size.
  win::Rectangle(canvas.dc(), 0, 0, 20, 20);
  EXPECT_TRUE(sameRect(canvas.inkBox(), win::RECT{0, 0, 10, 10})) << canvas.picture();
}

// USER draws a window through a context on the window's surface: at the window's origin, never
// outside its clip rectangle, and the surface records what changed for a display to copy.
TEST(GdiDraw, SurfaceContextsDrawAtTheirOriginWithinTheirClip) {
  auto surface = std::make_shared<win::Surface>(20, 16);
  // Takes whatever the surface has recorded so far, so that the rectangle read after the fill
  // describes the fill alone.
  surface->takeDirty();
  // The origin and the clip are both given in surface coordinates, while drawing calls use
  // coordinates relative to the origin.
  const win::HDC dc = win::CreateSurfaceDC(surface, win::POINT{5, 4}, win::RECT{5, 4, 12, 9});
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(win::SurfaceOfDC(dc), surface);
  const win::RECT huge{-50, -50, 100, 100};
  win::FillRect(dc, &huge, win::GetStockObject(win::BLACK_BRUSH));
  int black = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 12 && y >= 4 && y < 9;
      // The comparison adds 1 for each black pixel. The clip is 7 by 5, hence the 35 expected
      // below.
      black += surface->pixel(x, y) == kBlack;
      EXPECT_EQ(surface->pixel(x, y), inside ? kBlack : kWhite) << x << "," << y;
    }
  }
  EXPECT_EQ(black, 35);
  const win::RECT dirty = surface->takeDirty();
  // The dirty area is the clipped fill and not the huge rectangle asked for, so a display copies
  // no more than what changed.
  EXPECT_TRUE(sameRect(dirty, win::RECT{5, 4, 12, 9})) << show(dirty);
  win::RECT clip{};
  win::GetClipBox(dc, &clip);
  // Here the clip is relative to the context's origin: (5, 4) becomes (0, 0) and (12, 9) becomes
  // (7, 5).
  EXPECT_TRUE(sameRect(clip, win::RECT{0, 0, 7, 5})) << show(clip);
  // The window moved: the same context follows it.
  ASSERT_EQ(win::SetSurfaceDCGeometry(dc, win::POINT{0, 0}, win::RECT{0, 0, 2, 2}), win::TRUE);
  // With the origin at (0, 0) and a 2 by 2 clip, (1, 1) is drawn and (3, 3) is cut off. The first
  // fill left both white, so the colours read below come from these calls.
  win::SetPixel(dc, 1, 1, win::RGB(255, 0, 0));
  win::SetPixel(dc, 3, 3, win::RGB(255, 0, 0));
  EXPECT_EQ(surface->pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(surface->pixel(3, 3), kWhite);
  const win::HDC memory = win::CreateCompatibleDC(nullptr);
  // A memory context has no window geometry to move, so the call is refused.
  EXPECT_EQ(win::SetSurfaceDCGeometry(memory, win::POINT{}, win::RECT{}), win::FALSE);
  win::DeleteDC(memory);
  EXPECT_EQ(win::DeleteDC(dc), win::TRUE);
  EXPECT_EQ(win::DeleteDC(dc), win::FALSE);  // a stale context is refused, not followed
  EXPECT_EQ(win::SetTextColor(dc, 0), win::CLR_INVALID);
  EXPECT_EQ(win::CreateSurfaceDC(nullptr, win::POINT{}, win::RECT{}), nullptr);
}

// An object deleted while selected goes on drawing until it is let go, and only then ends.
TEST(GdiDraw, ObjectsLiveWhileSelected) {
  // Only the difference from this count matters, so objects that exist before the test do no harm.
  const size_t before = win::GdiObjectCountForTesting();
  {
    Canvas canvas(6, 2);
    const win::HPEN red = win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 0, 0));
    win::SelectObject(canvas.dc(), red);
    EXPECT_EQ(win::DeleteObject(red), win::TRUE);
    // The handle is dead at once, for queries and for a second delete, while the pen itself lives
    // on in the context and draws the line below.
    EXPECT_EQ(win::GetObjectType(red), 0);
    EXPECT_EQ(win::DeleteObject(red), win::FALSE);
    win::MoveTo(canvas.dc(), 0, 0);
    win::LineTo(canvas.dc(), 6, 0);
    EXPECT_EQ(canvas.at(3, 0), 0xFF0000u);
    // Stock objects stay whatever is done to them.
    EXPECT_EQ(win::DeleteObject(win::GetStockObject(win::BLACK_PEN)), win::TRUE);
    EXPECT_EQ(win::GetObjectType(win::GetStockObject(win::BLACK_PEN)), win::OBJ_PEN);
    // A bitmap is selected into one memory context at a time.
    const win::HDC other = win::CreateCompatibleDC(nullptr);
    // The canvas's own context already holds this bitmap, so the second selection fails and
    // returns 0.
    EXPECT_EQ(win::SelectObject(other, canvas.bitmap()), 0);
    win::DeleteDC(other);
  }
  // Compared after the inner scope has ended, because the canvas still holds the deleted pen until
  // its context goes.
  EXPECT_EQ(win::GdiObjectCountForTesting(), before);
}

// Combines two overlapping squares in each mode and probes one point per part, then uses a round
// region first as a shape to fill and then as a clip.
TEST(GdiDraw, RegionsCombineAndFill) {
  struct Case {
    int mode;
    int kind;
    bool inA, inBoth, inB;
  };
  // The squares share (3, 3) to (6, 6), a single rectangle, so AND is simple. The other modes
  // leave shapes that need several rectangles.
  constexpr Case cases[] = {
      {win::RGN_AND, win::SIMPLEREGION, false, true, false},
      {win::RGN_OR, win::COMPLEXREGION, true, true, true},
      {win::RGN_XOR, win::COMPLEXREGION, true, false, true},
      {win::RGN_DIFF, win::COMPLEXREGION, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const win::HRGN a = win::CreateRectRgn(0, 0, 6, 6);
    const win::HRGN b = win::CreateRectRgn(3, 3, 9, 9);
    // CombineRgn writes into an existing region, so an empty one is made to receive the result.
    const win::HRGN out = win::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(win::CombineRgn(out, a, b, c.mode), c.kind);
    // (1, 1) lies only in a, (4, 4) in both and (8, 8) only in b.
    EXPECT_EQ(win::PtInRegion(out, 1, 1) != 0, c.inA);
    EXPECT_EQ(win::PtInRegion(out, 4, 4) != 0, c.inBoth);
    EXPECT_EQ(win::PtInRegion(out, 8, 8) != 0, c.inB);
    for (win::HRGN r : {a, b, out}) win::DeleteObject(r);
  }
  const win::HRGN round = win::CreateEllipticRgn(0, 0, 10, 10);
  EXPECT_EQ(win::PtInRegion(round, 5, 5), win::TRUE);
  EXPECT_EQ(win::PtInRegion(round, 0, 0), win::FALSE);
  Canvas canvas(10, 10);
  win::FillRgn(canvas.dc(), round, win::GetStockObject(win::BLACK_BRUSH));
  EXPECT_NEAR(canvas.count(kBlack), 79, 6);  // pi * 25
  // The region as a clip: drawing stays inside the circle.
  win::SelectClipRgn(canvas.dc(), round);
  // The context keeps its own copy of the clip, so the region can be deleted before the clipped
  // fill below.
  win::DeleteObject(round);
  const win::RECT all{0, 0, 10, 10};
  win::FillRect(canvas.dc(), &all, win::GetStockObject(win::GRAY_BRUSH));
  EXPECT_EQ(canvas.at(0, 0), kWhite);
  // The grey fill replaces the black at the centre, which shows that the clip lets drawing through
  // inside the circle as well as stopping it at the corner.
  EXPECT_EQ(canvas.at(5, 5), 0x808080u);
}

// Fills the whole canvas with a hatch brush and then with a monochrome pattern brush, whose
// colours come from the context at the time of the fill.
TEST(GdiDraw, BrushesPaintTheirPatterns) {
  Canvas canvas(16, 16);
  const win::HBRUSH hatch = win::CreateHatchBrush(win::HS_HORIZONTAL, win::RGB(0, 0, 0));
  const win::RECT all{0, 0, 16, 16};
  win::FillRect(canvas.dc(), &all, hatch);
  EXPECT_EQ(canvas.count(kBlack), 2 * 16);  // a line every 8 rows, background opaque white
  EXPECT_EQ(canvas.at(3, 0), kBlack);
  EXPECT_EQ(canvas.at(3, 8), kBlack);
  EXPECT_EQ(canvas.at(3, 4), kWhite);
  // A monochrome pattern takes the context's text (0 bits) and background (1 bits) colours.
  const uint8_t rows[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  // Rows of a bitmap are padded to 16 bits, so each 8-pixel row takes two bytes, the second being
  // padding.
  const win::HBITMAP checker = win::CreateBitmap(8, 8, 1, 1, rows);
  const win::HBRUSH pattern = win::CreatePatternBrush(checker);
  // Set after the brush is made, so the brush has to look the colours up when it paints.
  win::SetTextColor(canvas.dc(), win::RGB(255, 0, 0));
  win::SetBkColor(canvas.dc(), win::RGB(0, 0, 255));
  win::FillRect(canvas.dc(), &all, pattern);
  // Half of the 256 pixels take each colour, which leaves no trace of the hatch below.
  EXPECT_EQ(canvas.count(0xFF0000), 128);
  EXPECT_EQ(canvas.count(0x0000FF), 128);
  EXPECT_NE(canvas.at(0, 0), canvas.at(1, 0));
  // FillRect takes its brush as an argument, so none of these was selected into the canvas and
  // they can be deleted at once.
  for (win::HGDIOBJ o : {win::HGDIOBJ{hatch}, win::HGDIOBJ{pattern}, win::HGDIOBJ{checker}}) win::DeleteObject(o);
}

}  // namespace
