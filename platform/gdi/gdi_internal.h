// What the parts of the graphics interface share; not for use outside platform/gdi. The object
// table, the state of a device context, and the canvas a drawing call paints through (the surface
// of the context with its origin, the clip boxes and the mix mode already resolved).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/surface.h"

namespace win::gdi {

// A rectangle in plain ints, right and bottom exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
Box intersect(const Box& a, const Box& b);
Box boxOf(const RECT& r);
RECT rectOf(const Box& b);

// A region: disjoint boxes.
struct Region {
  std::vector<Box> boxes;
  Box bounds() const;
  bool contains(int x, int y) const;
  void offset(int dx, int dy);
  int kind() const;  // NULLREGION, SIMPLEREGION, COMPLEXREGION
};
Region combine(const Region& a, const Region& b, int mode);
Region regionOfBox(const Box& b);

struct Pen {
  LOGPEN log{};
};

struct Brush {
  LOGBRUSH log{};
  std::shared_ptr<Surface> pattern;  // 8 x 8 for pattern brushes
  bool monoPattern = false;          // 0 bits: text colour, 1 bits: background colour
};

struct Font {
  LOGFONT log{};
};

// A bitmap's pixels, and the indexes of the DIB it was made from while they still apply. A
// bitmap made from a DIB reports the DIB's bit count but is a colour bitmap whatever the count;
// only CreateBitmap's 1-bit bitmaps and their compatibles are monochrome.
struct Bitmap {
  std::shared_ptr<Surface> surface;
  int planes = 1;
  int bitsPixel = 1;
  bool mono = false;
  std::vector<uint8_t> keptIndexes;  // one per pixel, rows top-down; empty when none
  std::vector<RGBQUAD> keptColors;
  bool monochrome() const { return mono; }
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
};

// Keep the order: kindOf maps the index to the OBJ_ kind.
using Object = std::variant<Pen, Brush, Font, Bitmap, Palette, Region>;

// Table access; null for an unknown handle or one of another kind. An object deleted while
// selected is still found here, for the contexts that draw with it.
Object* findObject(HGDIOBJ handle);
// As findObject, but a deleted object is gone: for the calls a program makes with a handle.
Object* findUsable(HGDIOBJ handle);
template <typename T>
T* findUsableAs(HGDIOBJ handle) {
  Object* o = findUsable(handle);
  return o != nullptr ? std::get_if<T>(o) : nullptr;
}
template <typename T>
T* find(HGDIOBJ handle) {
  Object* o = findObject(handle);
  return o != nullptr ? std::get_if<T>(o) : nullptr;
}
HGDIOBJ addObject(Object object);
HGDIOBJ stockObject(int index);
HGDIOBJ stockBitmap();
// False for an unknown handle; a selected object is only marked and ends on its last release.
bool deleteObject(HGDIOBJ handle);
int kindOf(const Object& o);
// Live objects of one OBJ_ kind (0: all), stock objects excluded.
size_t liveObjectCount(int kind);
// The twenty colours of the default palette.
Palette defaultPalette();

// A counted reference from a context state to an object: an object deleted while selected lives
// on until the last state that holds it lets it go.
class ObjRef {
 public:
  ObjRef() = default;
  explicit ObjRef(HGDIOBJ h);
  ObjRef(const ObjRef& other);
  ObjRef& operator=(const ObjRef& other);
  ~ObjRef();
  HGDIOBJ get() const { return handle_; }

 private:
  HGDIOBJ handle_ = 0;
};

struct IntPoint {
  int x = 0, y = 0;
};

struct DcState {
  ObjRef pen, brush, font, bitmap, palette;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0;
  int mapMode = MM_TEXT;
  IntPoint windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
  std::optional<Region> clip;  // device coordinates of the context
  IntPoint position;           // logical
  IntPoint brushOrg;
};

}  // namespace win::gdi

namespace win {

struct DcRec {
  bool memory = true;
  std::shared_ptr<Surface> surface;  // a surface context's; memory contexts use their bitmap's
  gdi::IntPoint origin;              // surface pixels of device (0, 0)
  gdi::Box bounds;                   // surface pixels the context may touch
  gdi::DcState state;
  std::vector<gdi::DcState> saved;
};

}  // namespace win

namespace win::gdi {

// The context for a handle, null when it is not a live one.
DcRec* liveDc(HDC dc);
// Registers a new context with the default objects selected.
HDC registerDc(std::unique_ptr<DcRec> dc);
// True when a memory context other than `except` holds the bitmap.
bool bitmapSelectedElsewhere(HBITMAP bitmap, const DcRec* except);
// x in the low, y in the high 16 bits.
DWORD packPoint(IntPoint p);
// Sets a point of a live context's state; the point before, packed (0 for a dead context).
DWORD swapPoint(HDC dc, IntPoint DcState::*field, int x, int y);
// The device box of a logical rectangle, corners put in order.
Box deviceBox(const DcState& s, int left, int top, int right, int bottom);

// Logical to device and back, and lengths along each axis.
IntPoint toDevice(const DcState& s, int x, int y);
IntPoint toLogical(const DcState& s, int x, int y);
int widthToDevice(const DcState& s, int w);
int heightToDevice(const DcState& s, int h);

// The colour a COLORREF gives in the context (palette indexes resolved), as a surface pixel.
uint32_t resolveColor(const DcRec& dc, COLORREF c);
const Palette& selectedPalette(const DcRec& dc);

// Where a drawing call paints: device coordinates in, surface pixels out, clipped.
class Canvas {
 public:
  explicit Canvas(DcRec& dc);
  bool valid() const { return surface_ != nullptr; }
  Surface& surface() { return *surface_; }
  bool monochrome() const { return monochrome_; }
  // The clip boxes in device coordinates of the context.
  const std::vector<Box>& clipBoxes() const { return clip_; }
  // The box around every clip box: loops over a shape need go no further.
  Box bounds() const { return Region{clip_}.bounds(); }
  bool visible(int x, int y) const;
  // On the surface at all (the clip aside): what a source may be read from.
  bool visibleOnSurface(int x, int y) const;
  // Paints one pixel with a binary mix (R2_) of `pixel`; nothing outside the clip.
  void plot(int x, int y, uint32_t pixel, int rop2);
  // A run [x0, x1) of row y.
  void span(int y, int x0, int x1, uint32_t pixel, int rop2);
  uint32_t read(int x, int y) const;  // REQUIRES: visible(x, y)
  void write(int x, int y, uint32_t pixel);  // REQUIRES: visible(x, y)
  // Surface pixel for a colour: monochrome targets get black or white.
  uint32_t device(uint32_t pixel) const;
  void markDirty(const Box& deviceBox);

 private:
  Surface* surface_ = nullptr;
  std::shared_ptr<Surface> keep_;
  IntPoint origin_;
  std::vector<Box> clip_;
  bool monochrome_ = false;
};

uint32_t mix(int rop2, uint32_t pen, uint32_t dest);
// The ternary raster operation's result for source, pattern and destination pixels.
uint32_t rop3(DWORD rop, uint32_t src, uint32_t pat, uint32_t dest);
bool ropUsesSource(DWORD rop);
bool ropUsesPattern(DWORD rop);

// The index of the entry nearest to a surface pixel (0 for an empty list).
uint32_t nearestEntry(const std::vector<PALETTEENTRY>& entries, uint32_t pixel);
// The sixteen standard VGA colours (4-bit device bitmaps and DIBs without colours).
const std::vector<PALETTEENTRY>& vgaColors();
// Bytes of a device bitmap row (16-bit padded) of `width` pixels at `bits` per pixel.
int deviceRowBytes(int width, int bits);
// The pixels of a packed DIB (header, colours, bits), every size checked; null when damaged.
std::unique_ptr<Surface> surfaceOfPackedDib(std::span<const uint8_t> dib, UINT usage);

// Rows of a filled shape: calls span(y, x0, x1) for each run [x0, x1) of row y.
using SpanSink = std::function<void(int y, int x0, int x1)>;
void ellipseSpans(const Box& box, const SpanSink& span);
std::optional<std::pair<int, int>> ellipseRowSpan(const Box& box, int y);
// Rows outside `limit` (when given) are not visited.
void polygonSpans(const std::vector<std::vector<IntPoint>>& polygons, int fillMode, const SpanSink& span,
                  const Box* limit = nullptr);

// Pixels to transfer from, top-down; `background` is the colour that turns white in a monochrome
// destination.
struct SourceImage {
  int width = 0, height = 0;
  std::function<uint32_t(int x, int y)> pixel;
  std::function<bool(int x, int y)> present;  // may be empty: every pixel is there
  bool monochrome = false;
  uint32_t background = 0xFFFFFF;
};

// Paints the device box `to` of the context from the box `from` of the source (null: no source),
// scaled, mirrored as asked, with the ternary raster operation; false without a canvas.
bool transfer(DcRec& dest, const Box& to, bool mirrorX, bool mirrorY, const SourceImage* src, const Box& from, DWORD rop);

// StretchDIBits from a packed DIB (header, table and bits in one span, all checked against it).
struct StretchArgs {
  int xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight;
};
int stretchPackedDib(DcRec& d, const StretchArgs& a, std::span<const uint8_t> dib, UINT usage, DWORD rop);

// The brush's pixel at device (x, y) of the context; nullopt for a hollow brush.
std::optional<uint32_t> brushPixel(const DcRec& dc, const Brush& brush, int x, int y);

}  // namespace win::gdi
