// Metafiles: a header and records in a global block, played into a context.
//
// Header (18 bytes, little-endian): type 2 (1 memory, 2 disk), header size in words 2 (9),
// version 2, size in words 4, object slots 2, largest record in words 4, unused 2.
// Record: size in words 4 (with these 6 bytes), function 2, parameters as 16-bit words, in the
// reverse order of the call's arguments (so a rectangle is bottom, right, top, left).
//
// Playing walks the records within both the block and the header's size; a record shorter than
// 3 words or running past the end stops the walk, a record whose parameters do not fit its
// length or whose function is unknown is skipped. Objects made by records take the lowest free
// slot of the header's object table, a failed one too, so later slot numbers stay right; every
// object still alive at the end is deleted, and the context's state is restored.
#include "platform/gdi/metafile.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/internal.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib_format.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text.h"
#include "platform/kernel/memory.h"

namespace win {

using namespace gdi;

namespace {

// The smallest header recordsOf() accepts. SetMetaFileBits() is stricter and wants exactly this
// size.
constexpr size_t kHeaderBytes = 18;
// Size and function of a record; its parameters start after them, so this is also the shortest
// step play() can take.
constexpr size_t kRecordHeaderBytes = 6;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// The handles that currently count as metafiles. SetMetaFileBits() enters a block here,
// GetMetaFileBits() and DeleteMetaFile() take it out, and PlayMetaFile() refuses what is not in
// it, so an ordinary global block is neither played nor freed by mistake.
std::set<HGLOBAL>& metafiles() {
  static std::set<HGLOBAL> set;
  return set;
}

// The parameters of one record, read only within its length.
class Params {
 public:
  // Holds a view, not a copy: it is valid only while the metafile's block stays locked.
  explicit Params(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t words() const { return bytes_.size() / 2; }
  // The check to make before reading words. play() applies it with the record's minWords, and
  // handlers with a count of their own call it again for the variable part.
  bool has(size_t n) const { return words() >= n; }
  int16_t word(size_t i) const { return static_cast<int16_t>(le16(bytes_, 2 * i)); }
  uint16_t uword(size_t i) const { return le16(bytes_, 2 * i); }
  // The low word comes first: words 0x5678, 0x1234 give 0x12345678.
  DWORD dword(size_t i) const { return uword(i) | (static_cast<DWORD>(uword(i + 1)) << 16); }
  // A start beyond the end gives an empty span, so callers can test the size without checking the
  // offset first.
  std::span<const uint8_t> bytesFrom(size_t word) const { return word * 2 <= bytes_.size() ? bytes_.subspan(word * 2) : std::span<const uint8_t>{}; }

 private:
  std::span<const uint8_t> bytes_;
};

// The state of one playback: the target context, the object table that records address by slot
// number, and the number of saves still open. It owns the objects in its table, and copying is
// forbidden because two copies would delete the same handles.
class Player {
 public:
  Player(HDC dc, size_t slots) : dc_(dc), objects_(slots, 0) {}
  ~Player() {
    for (HGDIOBJ h : objects_) {
      if (h != 0) DeleteObject(h);
    }
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  HDC dc() const { return dc_; }
  // Puts a new object (0 when it failed) in the lowest free slot.
  void add(HGDIOBJ h) {
    for (size_t i = 0; i < objects_.size(); ++i) {
      // Occupancy is tracked apart from the handles, because a failed creation stores 0 and still
      // takes its slot. If slot 0 holds a pen and slot 1 a failure, the next object goes to slot
      // 2; once slot 0 is removed, the one after goes there.
      if (!used_.count(i)) {
        used_.insert(i);
        objects_[i] = h;
        return;
      }
    }
    // The table is full, so no record could ever name this object; it is deleted here or it would
    // leak.
    if (h != 0) DeleteObject(h);
  }
  // Gives 0 for a slot that is free, failed or outside the table, so handlers need only test the
  // handle.
  HGDIOBJ object(size_t slot) const { return slot < objects_.size() ? objects_[slot] : 0; }
  // Frees the slot for add() to reuse. A slot holding a failed object is released too, which keeps
  // the numbering in step with what the writer of the records expected.
  void remove(size_t slot) {
    if (slot >= objects_.size() || !used_.count(slot)) return;
    if (objects_[slot] != 0) DeleteObject(objects_[slot]);
    objects_[slot] = 0;
    used_.erase(slot);
  }
  // SaveDC calls made by records and not yet undone; restoreDc() uses it as its limit.
  int saves = 0;

 private:
  HDC dc_;
  // Sized once from the header's slot count and never grown.
  std::vector<HGDIOBJ> objects_;
  std::set<size_t> used_;
};

using Handler = void (*)(Player&, const Params&);

struct RecordKind {
  uint16_t function;
  // Parameter words, without the record header, that must be present before play() calls the
  // handler.
  size_t minWords;
  Handler play;
};

// --- State -------------------------------------------------------------------------------------

void setBkColor(Player& p, const Params& a) { SetBkColor(p.dc(), a.dword(0)); }
void setTextColor(Player& p, const Params& a) { SetTextColor(p.dc(), a.dword(0)); }
void setBkMode(Player& p, const Params& a) { SetBkMode(p.dc(), a.word(0)); }
void setMapMode(Player& p, const Params& a) { SetMapMode(p.dc(), a.word(0)); }
void setRop2(Player& p, const Params& a) { SetROP2(p.dc(), a.word(0)); }
void setPolyFillMode(Player& p, const Params& a) { SetPolyFillMode(p.dc(), a.word(0)); }
void setStretchMode(Player& p, const Params& a) { SetStretchBltMode(p.dc(), a.word(0)); }
void setCharExtra(Player& p, const Params& a) { SetTextCharacterExtra(p.dc(), a.word(0)); }
void setTextAlign(Player& p, const Params& a) { SetTextAlign(p.dc(), a.uword(0)); }
// With the arguments reversed, y comes before x: words 20, 10 mean SetWindowOrg(10, 20). The other
// two-coordinate handlers read in the same way.
void setWindowOrg(Player& p, const Params& a) { SetWindowOrg(p.dc(), a.word(1), a.word(0)); }
void setWindowExt(Player& p, const Params& a) { SetWindowExt(p.dc(), a.word(1), a.word(0)); }
void setViewportOrg(Player& p, const Params& a) { SetViewportOrg(p.dc(), a.word(1), a.word(0)); }
void setViewportExt(Player& p, const Params& a) { SetViewportExt(p.dc(), a.word(1), a.word(0)); }
void offsetWindowOrg(Player& p, const Params& a) { OffsetWindowOrg(p.dc(), a.word(1), a.word(0)); }
void offsetViewportOrg(Player& p, const Params& a) { OffsetViewportOrg(p.dc(), a.word(1), a.word(0)); }
// The words are y denominator, y numerator, x denominator, x numerator.
void scaleWindowExt(Player& p, const Params& a) { ScaleWindowExt(p.dc(), a.word(3), a.word(2), a.word(1), a.word(0)); }
void scaleViewportExt(Player& p, const Params& a) { ScaleViewportExt(p.dc(), a.word(3), a.word(2), a.word(1), a.word(0)); }
void excludeClip(Player& p, const Params& a) { ExcludeClipRect(p.dc(), a.word(3), a.word(2), a.word(1), a.word(0)); }
void intersectClip(Player& p, const Params& a) { IntersectClipRect(p.dc(), a.word(3), a.word(2), a.word(1), a.word(0)); }
void offsetClip(Player& p, const Params& a) { OffsetClipRgn(p.dc(), a.word(1), a.word(0)); }

void saveDc(Player& p, const Params&) {
  // Only successful saves are counted, or restoreDc() could reach into saves made by the caller.
  if (SaveDC(p.dc()) != 0) ++p.saves;
}

// Only the metafile's own saves are undone: the caller's stay.
void restoreDc(Player& p, const Params& a) {
  // A negative level undoes that many saves, so -2 undoes two; zero or a positive level undoes
  // one.
  const int n = a.word(0) < 0 ? -a.word(0) : 1;
  // A request for more than the open saves is ignored as a whole: with one save open, level -2
  // restores nothing.
  if (n > p.saves) return;
  RestoreDC(p.dc(), -n);
  p.saves -= n;
}

// --- Objects -----------------------------------------------------------------------------------

void selectObject(Player& p, const Params& a) {
  // A failed or missing object leaves the current selection in place.
  if (const HGDIOBJ h = p.object(a.uword(0))) SelectObject(p.dc(), h);
}
void selectPalette(Player& p, const Params& a) {
  if (const HGDIOBJ h = p.object(a.uword(0))) SelectPalette(p.dc(), h, FALSE);
}
// An empty slot gives handle 0, which SelectClipRgn() takes as a request to remove the clip.
void selectClipRegion(Player& p, const Params& a) { SelectClipRgn(p.dc(), p.object(a.uword(0))); }
void deleteObject(Player& p, const Params& a) { p.remove(a.uword(0)); }
void realizePalette(Player& p, const Params&) { RealizePalette(p.dc()); }

void createPen(Player& p, const Params& a) {
  // Word 0 is the style, words 1 and 2 the width point, words 3 and 4 the colour: the five words
  // asked for in kRecords.
  const LOGPEN pen{a.uword(0), {a.word(1), a.word(2)}, a.dword(3)};
  p.add(CreatePenIndirect(&pen));
}

void createBrush(Player& p, const Params& a) {
  // Word 0 is the style, words 1 and 2 the colour, word 3 the hatch.
  const LOGBRUSH brush{a.uword(0), a.dword(1), a.word(3)};
  // A pattern brush cannot be named by a handle inside a metafile: show it solid.
  LOGBRUSH b = brush;
  if (b.lbStyle == BS_PATTERN || b.lbStyle == BS_DIBPATTERN) b.lbStyle = BS_SOLID;
  p.add(CreateBrushIndirect(&b));
}

void createFont(Player& p, const Params& a) {
  LOGFONT f{};
  f.lfHeight = a.word(0);
  f.lfWidth = a.word(1);
  f.lfEscapement = a.word(2);
  f.lfOrientation = a.word(3);
  f.lfWeight = a.word(4);
  // After five numeric words the record turns to single bytes: eight flags, then the face name.
  // Only the five words are guaranteed, so both loops also stop at the record's end, and fields
  // not reached keep the zero from the initialiser.
  const std::span<const uint8_t> rest = a.bytesFrom(5);
  uint8_t* flags[] = {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision, &f.lfClipPrecision,
                      &f.lfQuality, &f.lfPitchAndFamily};
  for (size_t i = 0; i < 8 && i < rest.size(); ++i) *flags[i] = rest[i];
  // The name ends at a zero byte, at the end of the record or at LF_FACESIZE - 1 characters, so
  // the zeroed last element still terminates it.
  for (size_t i = 8; i < rest.size() && i - 8 < LF_FACESIZE - 1 && rest[i] != 0; ++i) f.lfFaceName[i - 8] = static_cast<char>(rest[i]);
  p.add(CreateFontIndirect(&f));
}

void createPalette(Player& p, const Params& a) {
  const size_t count = a.uword(1);
  const std::span<const uint8_t> entries = a.bytesFrom(2);
  // A palette that is empty or promises more entries than the record holds becomes a failed
  // object. It must still be added, or later slot numbers would shift by one.
  if (count == 0 || entries.size() < count * 4) return p.add(0);
  // Builds a LOGPALETTE: 4 bytes of header and 4 for each entry, so 16 entries take 68 bytes. The
  // version is written as 0x300 whatever word 0 of the record says.
  std::vector<uint8_t> record(4 + count * 4);
  putLe16(record, 0, 0x300);
  putLe16(record, 2, static_cast<uint16_t>(count));
  std::memcpy(record.data() + 4, entries.data(), count * 4);
  LOGPALETTE* pal = reinterpret_cast<LOGPALETTE*>(record.data());
  p.add(CreatePalette(pal));
}

void createDibPatternBrush(Player& p, const Params& a) {
  const std::span<const uint8_t> dib = a.bytesFrom(2);
  // CreateDIBPatternBrush() takes a global handle, so the DIB, which starts at word 2, is first
  // copied out of the record into a block of its own. Word 1 tells how its colour table is to be
  // read.
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(dib.size()));
  void* data = GlobalLock(block);
  // Without memory the slot is taken all the same.
  if (data == nullptr) return p.add(0);
  std::memcpy(data, dib.data(), dib.size());
  GlobalUnlock(block);
  p.add(CreateDIBPatternBrush(block, a.uword(1)));
  GlobalFree(block);
}

// Regions are kept as empty ones: their slot is taken, so later slots stay right.
void createRegion(Player& p, const Params&) { p.add(CreateRectRgn(0, 0, 0, 0)); }

// Old brushes of device bitmaps: their slot is taken with a grey brush.
void createPatternBrush(Player& p, const Params&) { p.add(CreateSolidBrush(RGB(128, 128, 128))); }

// --- Drawing -----------------------------------------------------------------------------------

void lineTo(Player& p, const Params& a) { LineTo(p.dc(), a.word(1), a.word(0)); }
void moveTo(Player& p, const Params& a) { MoveTo(p.dc(), a.word(1), a.word(0)); }
void rectangle(Player& p, const Params& a) { Rectangle(p.dc(), a.word(3), a.word(2), a.word(1), a.word(0)); }
void ellipse(Player& p, const Params& a) { Ellipse(p.dc(), a.word(3), a.word(2), a.word(1), a.word(0)); }
void roundRect(Player& p, const Params& a) {
  // Words 1 and 0 are the width and height of the corner ellipse; the rectangle sits in words 5
  // down to 2.
  RoundRect(p.dc(), a.word(5), a.word(4), a.word(3), a.word(2), a.word(1), a.word(0));
}
void arc(Player& p, const Params& a) {
  // Words 7 to 4 give the bounding rectangle, 3 and 2 the starting point, 1 and 0 the end point.
  // pie() and chord() use the same layout.
  Arc(p.dc(), a.word(7), a.word(6), a.word(5), a.word(4), a.word(3), a.word(2), a.word(1), a.word(0));
}
void pie(Player& p, const Params& a) {
  Pie(p.dc(), a.word(7), a.word(6), a.word(5), a.word(4), a.word(3), a.word(2), a.word(1), a.word(0));
}
void chord(Player& p, const Params& a) {
  Chord(p.dc(), a.word(7), a.word(6), a.word(5), a.word(4), a.word(3), a.word(2), a.word(1), a.word(0));
}
// A 32-bit argument keeps its own low-high word order inside the reversed list: the colour fills
// words 0 and 1, y is word 2 and x word 3.
void setPixel(Player& p, const Params& a) { SetPixel(p.dc(), a.word(3), a.word(2), a.dword(0)); }
// The raster operation fills words 0 and 1, followed by height, width, y and x.
void patBlt(Player& p, const Params& a) { PatBlt(p.dc(), a.word(5), a.word(4), a.word(3), a.word(2), a.dword(0)); }

// Points follow a count; false when the count runs past the record.
bool readPoints(const Params& a, size_t at, size_t count, std::vector<POINT>& out) {
  // The whole length is checked before a point is read: 3 points starting at word 1 need 1 + 6 = 7
  // words. Unlike call arguments, points are stored x first.
  if (!a.has(at + 2 * count)) return false;
  for (size_t i = 0; i < count; ++i) out.push_back(POINT{a.word(at + 2 * i), a.word(at + 2 * i + 1)});
  return true;
}

void polygon(Player& p, const Params& a) {
  std::vector<POINT> pts;
  // The count in word 0 is checked against the record by readPoints(); fewer than two points draw
  // nothing.
  if (readPoints(a, 1, a.uword(0), pts) && pts.size() >= 2) Polygon(p.dc(), pts.data(), static_cast<int>(pts.size()));
}

void polyline(Player& p, const Params& a) {
  std::vector<POINT> pts;
  if (readPoints(a, 1, a.uword(0), pts) && pts.size() >= 2) Polyline(p.dc(), pts.data(), static_cast<int>(pts.size()));
}

void polyPolygon(Player& p, const Params& a) {
  const size_t n = a.uword(0);
  // The n counts must fit before they can be read; the points they promise are checked later, by
  // readPoints().
  if (n == 0 || !a.has(1 + n)) return;
  std::vector<int16_t> counts;
  size_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    counts.push_back(a.word(1 + i));
    // Counts are signed, so this also stops a negative one before it is added to the unsigned
    // total. One bad count drops the whole record, since the points of the polygons after it could
    // not be located.
    if (counts.back() < 2) return;
    total += static_cast<size_t>(counts.back());
  }
  std::vector<POINT> pts;
  // The points follow the counts. With n = 2 and counts 4 and 3 they start at word 3 and take 14
  // words, so the record needs 17.
  if (readPoints(a, 1 + n, total, pts)) PolyPolygon(p.dc(), pts.data(), counts.data(), static_cast<int>(n));
}

void textOut(Player& p, const Params& a) {
  const size_t count = a.uword(0);
  // The text is padded to whole words and y and x come after it. 5 characters take 3 words, so y
  // is word 4, x is word 5 and the record needs 6 words.
  const size_t words = (count + 1) / 2;
  if (!a.has(1 + words + 2)) return;
  const std::span<const uint8_t> text = a.bytesFrom(1);
  TextOut(p.dc(), a.word(1 + words + 1), a.word(1 + words), reinterpret_cast<const char*>(text.data()), static_cast<int>(count));
}

void extTextOut(Player& p, const Params& a) {
  const size_t count = a.uword(2);
  const UINT options = a.uword(3);
  const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
  // The rectangle is present only when an option uses it, and it moves the text from word 4 to
  // word 8. With a rectangle and 5 characters the text fills words 8 to 10, and widths, if stored,
  // words 11 to 15.
  const size_t textAt = hasRect ? 8 : 4;
  const size_t words = (count + 1) / 2;
  if (!a.has(textAt + words)) return;
  RECT r{};
  // The rectangle is stored as a structure, left first, not in the reversed order of call
  // arguments.
  if (hasRect) r = RECT{a.word(4), a.word(5), a.word(6), a.word(7)};
  // Character widths are optional: some writers leave them out.
  const bool widths = a.has(textAt + words + count);
  std::vector<int16_t> dx;
  for (size_t i = 0; widths && i < count; ++i) dx.push_back(a.word(textAt + words + i));
  const std::span<const uint8_t> text = a.bytesFrom(textAt);
  ExtTextOut(p.dc(), a.word(1), a.word(0), options, hasRect ? &r : nullptr, reinterpret_cast<const char*>(text.data()),
             static_cast<UINT>(count), widths ? dx.data() : nullptr);
}

// Both operands are slots of the object table: the region in word 0, the brush in word 1.
void fillRegion(Player& p, const Params& a) { FillRgn(p.dc(), p.object(a.uword(0)), p.object(a.uword(1))); }
void paintRegion(Player& p, const Params& a) { PaintRgn(p.dc(), p.object(a.uword(0))); }
void invertRegion(Player& p, const Params& a) { InvertRgn(p.dc(), p.object(a.uword(0))); }

// Bitmap records: with a DIB behind the parameters, or without one (a pattern operation with a
// reserved word among the parameters).
void dibBitBlt(Player& p, const Params& a) {
  DcRec* d = liveDc(p.dc());
  const DWORD rop = a.dword(0);
  // The length alone tells the two forms apart. Without a DIB, word 4 is the reserved one and the
  // destination lies in words 5 to 8; with one there is no reserved word, the destination lies in
  // words 4 to 7 and the DIB starts at word 8.
  if (a.words() <= 9) {
    PatBlt(p.dc(), a.word(8), a.word(7), a.word(6), a.word(5), rop);
    return;
  }
  const int w = a.word(5), h = a.word(4);
  // The same width and height serve source and destination, so the bitmap is drawn unscaled.
  stretchPackedDib(*d, StretchArgs{a.word(7), a.word(6), w, h, a.word(3), a.word(2), w, h}, a.bytesFrom(8), DIB_RGB_COLORS, rop);
}

void dibStretchBlt(Player& p, const Params& a) {
  DcRec* d = liveDc(p.dc());
  const DWORD rop = a.dword(0);
  // The same two forms as in dibBitBlt(). The short one has its reserved word at 6 and the
  // destination in words 7 to 10; the long one has the destination in words 6 to 9 and the DIB
  // from word 10.
  if (a.words() <= 11) {
    PatBlt(p.dc(), a.word(10), a.word(9), a.word(8), a.word(7), rop);
    return;
  }
  stretchPackedDib(*d, StretchArgs{a.word(9), a.word(8), a.word(7), a.word(6), a.word(5), a.word(4), a.word(3), a.word(2)},
                   a.bytesFrom(10), DIB_RGB_COLORS, rop);
}

void stretchDib(Player& p, const Params& a) {
  DcRec* d = liveDc(p.dc());
  // This record has a word for the colour table usage, word 2, so the coordinates start at word 3
  // and the DIB at word 11.
  stretchPackedDib(*d, StretchArgs{a.word(10), a.word(9), a.word(8), a.word(7), a.word(6), a.word(5), a.word(4), a.word(3)},
                   a.bytesFrom(11), a.uword(2), a.dword(0));
}

void setDibToDevice(Player& p, const Params& a) {
  DcRec* d = liveDc(p.dc());
  // Words 1 and 2 are not read. The size in words 5 and 6 is used for both source and destination,
  // so nothing is scaled.
  const int w = a.word(6), h = a.word(5);
  stretchPackedDib(*d, StretchArgs{a.word(8), a.word(7), w, h, a.word(4), a.word(3), w, h}, a.bytesFrom(9), a.uword(0), SRCCOPY);
}

// Sorted by function; minWords is what the handler reads before any count it checks itself.
constexpr RecordKind kRecords[] = {
    {0x001E, 0, saveDc},           {0x0035, 0, realizePalette},    {0x00F7, 2, createPalette},
    {0x0102, 1, setBkMode},        {0x0103, 1, setMapMode},        {0x0104, 1, setRop2},
    {0x0106, 1, setPolyFillMode},  {0x0107, 1, setStretchMode},    {0x0108, 1, setCharExtra},
    {0x0127, 1, restoreDc},        {0x012A, 1, invertRegion},      {0x012B, 1, paintRegion},
    {0x012C, 1, selectClipRegion}, {0x012D, 1, selectObject},      {0x012E, 1, setTextAlign},
    {0x0142, 2, createDibPatternBrush}, {0x01F0, 1, deleteObject}, {0x01F9, 0, createPatternBrush},
    {0x0201, 2, setBkColor},       {0x0209, 2, setTextColor},      {0x020B, 2, setWindowOrg},
    {0x020C, 2, setWindowExt},     {0x020D, 2, setViewportOrg},    {0x020E, 2, setViewportExt},
    {0x020F, 2, offsetWindowOrg},  {0x0211, 2, offsetViewportOrg}, {0x0213, 2, lineTo},
    {0x0214, 2, moveTo},           {0x0220, 2, offsetClip},        {0x0228, 2, fillRegion},
    {0x0234, 1, selectPalette},    {0x02FA, 5, createPen},         {0x02FB, 5, createFont},
    {0x02FC, 4, createBrush},      {0x0324, 1, polygon},           {0x0325, 1, polyline},
    {0x0410, 4, scaleWindowExt},   {0x0412, 4, scaleViewportExt},  {0x0415, 4, excludeClip},
    {0x0416, 4, intersectClip},    {0x0418, 4, ellipse},           {0x041B, 4, rectangle},
    {0x041F, 4, setPixel},         {0x0521, 1, textOut},           {0x0538, 1, polyPolygon},
    {0x061C, 6, roundRect},        {0x061D, 6, patBlt},            {0x06FF, 0, createRegion},
    {0x0817, 8, arc},              {0x081A, 8, pie},               {0x0830, 8, chord},
    {0x0940, 9, dibBitBlt},        {0x0A32, 4, extTextOut},        {0x0B41, 11, dibStretchBlt},
    {0x0D33, 9, setDibToDevice},   {0x0F43, 11, stretchDib},
};

const RecordKind* kindOf(uint16_t function) {
  // Compares the full function number, parameter count byte included. The search is linear, so it
  // does not depend on the table's order.
  for (const RecordKind& k : kRecords) {
    if (k.function == function) return &k;
  }
  return nullptr;
}

// The records of a block that holds a metafile header; empty when the header does not fit.
std::span<const uint8_t> recordsOf(std::span<const uint8_t> block, size_t& slots) {
  if (block.size() < kHeaderBytes) return {};
  const uint16_t type = le16(block, 0);
  // Sizes in the header count 16-bit words. A header longer than 18 bytes is accepted here, and
  // the records start after its stated length.
  const size_t headerBytes = size_t{le16(block, 2)} * 2;
  if ((type != 1 && type != 2) || headerBytes < kHeaderBytes || headerBytes > block.size()) return {};
  // Doubled in 64 bits, because a 32-bit size of 0x80000000 words would wrap to 0. The smaller of
  // stated size and block size wins, so trailing bytes of a larger block are not read as records.
  const size_t total = std::min<uint64_t>(uint64_t{le32(block, 6)} * 2, block.size());
  // Left untouched when an earlier check fails, so callers start it at 0.
  slots = le16(block, 10);
  if (total < headerBytes) return {};
  // A valid header without records gives an empty span whose pointer is not null, while the
  // failures above return a null one. SetMetaFileBits() tells them apart by that.
  return block.subspan(headerBytes, total - headerBytes);
}

void play(Player& p, std::span<const uint8_t> records) {
  size_t pos = 0;
  while (pos + kRecordHeaderBytes <= records.size()) {
    // A record of 5 words is 10 bytes: 6 of header and 4 of parameters, which Params sees as 2
    // words. The 64-bit product keeps a huge size from wrapping to a small one.
    const uint64_t bytes = uint64_t{le32(records, pos)} * 2;
    const uint16_t function = le16(records, pos + 4);
    // The loop condition keeps the subtraction from going below zero, and the minimum size makes
    // each pass move forward. Function 0 is the end record.
    if (bytes < kRecordHeaderBytes || bytes > records.size() - pos || function == 0) return;
    const Params params(records.subspan(pos + kRecordHeaderBytes, static_cast<size_t>(bytes) - kRecordHeaderBytes));
    const RecordKind* kind = kindOf(function);
    // An unknown or short record is passed over without ending playback, since its size still
    // leads to the next one.
    if (kind != nullptr && params.has(kind->minWords)) kind->play(p, params);
    pos += static_cast<size_t>(bytes);
  }
}

}  // namespace

HMETAFILE SetMetaFileBits(HGLOBAL bits) {
  const void* data = GlobalLock(bits);
  if (data == nullptr) return 0;
  size_t slots = 0;
  const std::span<const uint8_t> block(static_cast<const uint8_t*>(data), GlobalSize(bits));
  // The block's size is tested first because the header size is read directly here. The null test
  // on the span is what rejects a bad type or size while letting a metafile without records
  // through.
  const bool header = block.size() >= kHeaderBytes && le16(block, 2) * 2u == kHeaderBytes &&
                      recordsOf(block, slots).data() != nullptr;
  GlobalUnlock(bits);
  if (!header) return 0;
  // The block itself becomes the metafile, without a copy, and DeleteMetaFile() will free it. When
  // the header is refused the block stays with the caller.
  metafiles().insert(bits);
  return bits;
}

// Hands the block back: it stops being a metafile and the caller must free it. A handle that is
// not registered gives 0.
HGLOBAL GetMetaFileBits(HMETAFILE metafile) { return metafiles().erase(metafile) != 0 ? metafile : 0; }

BOOL DeleteMetaFile(HMETAFILE metafile) {
  // Erasing doubles as the check, so a second delete of the same handle returns FALSE and does not
  // free the block again.
  if (metafiles().erase(metafile) == 0) return FALSE;
  GlobalFree(metafile);
  return TRUE;
}

HMETAFILE GetMetaFile(const char* fileName) {
  std::string path;
  if (fileName == nullptr || dos::detail::mapForFileCall(fileName, path) != 0) return 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  // Reading stops at about 256 MB, which keeps the size within the DWORD passed to GlobalAlloc().
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < 0xFFFFFFFu;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  // A placeable file is not a metafile to this call: its caller reads past the placeable header.
  if (bytes.size() < kHeaderBytes || le32(bytes, 0) == kPlaceableKey) return 0;
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
  void* data = GlobalLock(block);
  if (data == nullptr) return 0;
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block);
  const HMETAFILE mf = SetMetaFileBits(block);
  // A refused block was not registered and its handle is known only here, so it has to be freed
  // here.
  if (mf == 0) GlobalFree(block);
  return mf;
}

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  if (liveDc(dc) == nullptr || metafiles().count(metafile) == 0) return FALSE;
  const void* data = GlobalLock(metafile);
  if (data == nullptr) return FALSE;
  size_t slots = 0;
  // A header that no longer checks out gives no records; playback then draws nothing and still
  // returns TRUE.
  const std::span<const uint8_t> records = recordsOf({static_cast<const uint8_t*>(data), GlobalSize(metafile)}, slots);
  const int saved = SaveDC(dc);
  {
    Player player(dc, slots);
    play(player, records);
  }
  // Going back to the saved level by number also discards saves that the metafile made and left
  // open.
  RestoreDC(dc, saved);
  // The records are read straight from the block, so it must stay locked until the last one has
  // played.
  GlobalUnlock(metafile);
  return TRUE;
}

}  // namespace win
