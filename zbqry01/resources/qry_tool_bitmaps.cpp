// The tool bars' button bitmaps. A picture is 12 x 12 cells, one character each ('.' the face
// shows through, X black, W white, G dark grey, B blue, R red, N green, Y yellow); the small
// button draws a cell as one pixel, the large one as 2 x 2, in the middle of a raised face.
#include "zbqry01/resources/qry_tool_bitmaps.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/keyboard/keyboard.h"

namespace {

// Turns a button's name into a newly drawn bitmap. bldLoadToolBitmap walks kToolBitmaps, and the
// first entry with a matching name supplies the picture, while which of its two names matched sets
// the canvas size and the scale. The ToolCanvas steps run in a fixed order, because later pixels
// overwrite earlier ones: the constructor lays the face colour, RaisedFrame draws the edges,
// Picture sets the cells on top and Make packs the result into device rows. Nothing is kept
// between calls: the table is constant and each canvas is local.
constexpr int kToolPictureSize = 12;
using ToolPicture = std::array<const char*, kToolPictureSize>;

struct ToolBitmap {
  const char* smallName;
  const char* largeName;
  // Twelve row strings, top to bottom. A row may stop early, since the cells to its right then
  // show the face, and "" is an empty row. A row omitted from an initialiser would be a null
  // pointer, which Picture would read through, so empty rows are written out.
  ToolPicture picture;
};

// clang-format off
const ToolBitmap kToolBitmaps[] = {
    {"SQLBLD_MAIN", "SQLBLD_BMAIN", {
        "XXXXXXXXXXXX", "XWWWWXXWWWWX", "XWGGWXXWGGWX", "XWWWWXXWWWWX", "XWGGWXXWGGWX", "XXXXXXXXXXXX",
        "XXXXXXXXXXXX", "XWWWWXXWWWWX", "XWGGWXXWGGWX", "XWWWWXXWWWWX", "XWGGWXXWGGWX", "XXXXXXXXXXXX"}},
    {"SQLBLD_BROWSE", "SQLBLD_BBROWSE", {
        "XXXXXXXXXXXX", "XBBBXBBBXBBX", "XXXXXXXXXXXX", "XWWWXWWWXWWX", "XXXXXXXXXXXX", "XWWWXWWWXWWX",
        "XXXXXXXXXXXX", "XWWWXWWWXWWX", "XXXXXXXXXXXX", "XWWWXWWWXWWX", "XXXXXXXXXXXX", ""}},
    {"SQLBLD_TABLE", "SQLBLD_BTABLE", {
        "", ".XXXXXXXXXX.", ".XBBBBBBBBX.", ".XXXXXXXXXX.", ".XWWWWWWWWX.", ".XWGGGGGGWX.",
        ".XWWWWWWWWX.", ".XWGGGGGGWX.", ".XWWWWWWWWX.", ".XWGGGGGGWX.", ".XXXXXXXXXX.", ""}},
    {"SQLBLD_JOIN", "SQLBLD_BJOIN", {
        "XXXXX", "XBBBX", "XWWWX", "XWWWXRRR", "XXXXX..R", ".......R",
        ".......R", "....RRRXXXXX", ".......XBBBX", ".......XWWWX", ".......XWWWX", ".......XXXXX"}},
    {"SQLBLD_SELECT", "SQLBLD_BSELECT", {
        "XXXXXXXXXXXX", "XWWWWWWWWWWX", "XWGGGGGGGGWX", "XWWWWWWWWWWX", "XBBBBBBBBBBX", "XBWWWWWWWWBX",
        "XBBBBBBBBBBX", "XWWWWWWWWWWX", "XWGGGGGGGGWX", "XWWWWWWWWWWX", "XXXXXXXXXXXX", ""}},
    {"SQLBLD_ORDERBY", "SQLBLD_BORDERBY", {
        "", "GGGGGGG...X", "..........X", "GGGGG.....X", "..........X", "GGG.......X",
        "..........X", "GG......XXXXX", ".........XXX", "..........X", "", ""}},
    {"SQLBLD_WHERE", "SQLBLD_BWHERE", {
        "XXXXXXXXXXXX", "XWWWWWWWWWWX", ".XWWWWWWWWX", "..XWWWWWWX", "...XWWWWX", "....XWWX",
        "....XWWX", "....XWWX", "....XWWX", "....XWWX", ".....XX", ""}},
    {"SQLBLD_GROUPBY", "SQLBLD_BGROUPBY", {
        "XXXX", "XBBX..X", "XXXX...X", ".......X", "XXXX...X", "XBBX....XGGG",
        "XXXX...X", ".......X", "XXXX...X", "XBBX..X", "XXXX", ""}},
    {"SQLBLD_HAVING", "SQLBLD_BHAVING", {
        "XXXX", "XBBX.XXXXXXX", "XXXX.XWWWWWX", "......XWWWX", "XXXX...XWX", "XBBX...XWX",
        "XXXX...XWX", ".......XWX", "XXXX....X", "XBBX", "XXXX", ""}},
    {"SQLBLD_EDITTEXT", "SQLBLD_BEDITTEXT", {
        "XXXXXXXX", "XWWWWWWX", "XWGGGGWX", "XWWWWWWX..R", "XWGGGGWX.RRR", "XWWWWWWXRRR",
        "XWGGGGWRRR", "XWWWWWYRR", "XWGGGYYWX", "XWWWWWWWX", "XXXXXXXXX", ""}},
    {"SQLBLD_ERRCHK", "SQLBLD_BERRCHK", {
        "", "...........N", "..........NN", ".........NN", "........NN", ".......NN",
        "N.....NN", "NN...NN", ".NN.NN", "..NNN", "...N", ""}},
    {"SQLBLD_CUT", "SQLBLD_BCUT", {
        ".X.......X", ".X.......X", "..X.....X", "..X.....X", "...X...X", "....X.X",
        ".....X", "....X.X", ".RRR...RRR", "R...R.R...R", "R...R.R...R", ".RRR...RRR"}},
    {"SQLBLD_COPY", "SQLBLD_BCOPY", {
        "XXXXXX", "XWWWWX", "XWGGWX", "XWWWXXXXXX", "XWGGXWWWWX", "XWWWXWGGWX",
        "XXXXXWWWWX", "....XWGGWX", "....XWWWWX", "....XWGGWX", "....XWWWWX", "....XXXXXX"}},
    {"SQLBLD_PASTE", "SQLBLD_BPASTE", {
        "...XXXX", ".GGXWWXGG", ".GXXXXXXG", ".GYYYYYYG", ".GYXXXXXXXX", ".GYXWWWWWWX",
        ".GYXWGGGGWX", ".GYXWWWWWWX", ".GGXWGGGGWX", "...XWWWWWWX", "...XXXXXXXX", ""}},
    {"SQLBLD_FIND", "SQLBLD_BFIND", {
        "..XXXX", ".X....X", "X.WWW..X", "X.W....X", "X......X", "X......X",
        ".X....X", "..XXXXXX", ".......XX", "........XX", ".........XX", "..........X"}},
    {"SQLBLD_FINDNEXT", "SQLBLD_BFINDNEXT", {
        "..XXXX", ".X....X", "X.WWW..X", "X.W....X", "X......X", ".X....X",
        "..XXXXXX", ".......XX", "........R", "RRRRRRRRRR", "........R", ""}},
    {"SQLBLD_REPLACE", "SQLBLD_BREPLACE", {
        ".XXX", "X...X", "XXXXX", "X...X", "X...X.R", "......RR",
        "RRRRRRRRR", "......RRXXXX", "......R.X...X", "........XXXX", "........X...X", "........XXXX"}},
};
// clang-format on

constexpr uint32_t kFaceColour = 0xC0C0C0;

// Maps a cell letter to 0xRRGGBB. A letter without a case falls to the face colour, so a mistyped
// cell vanishes into the button instead of failing.
uint32_t toolCellColour(char cell) {
  switch (cell) {
    case 'X': return 0x000000;
    case 'W': return 0xFFFFFF;
    case 'G': return 0x808080;
    case 'B': return 0x0000C0;
    case 'R': return 0xC00000;
    case 'N': return 0x008000;
    case 'Y': return 0xE0E000;
    default: return kFaceColour;
  }
}

// Pixels as 0xRRGGBB, row by row.
class ToolCanvas {
 public:
  // Starting from the face colour is what lets Picture skip '.' cells and short rows without
  // painting them.
  ToolCanvas(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * size_t(height), kFaceColour) {}
  void Set(int x, int y, uint32_t colour) {
    // Points outside the canvas are dropped, so the drawing loops need no clipping of their own.
    // Pixels lie row by row: on a canvas 26 wide, (3, 2) is element 2 * 26 + 3 = 55.
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[size_t(y) * size_t(width_) + size_t(x)] = colour;
  }
  // A raised face: white along the top and left, dark grey inside the black bottom and right.
  void RaisedFrame() {
    for (int x = 0; x < width_; ++x) {
      Set(x, 0, 0xFFFFFF);
      Set(x, height_ - 2, 0x808080);
      Set(x, height_ - 1, 0x000000);
    }
    // The columns come after the rows and overwrite their ends, so the top right corner is black
    // and the left end of the grey row is white. Stopping before the last row leaves the bottom
    // black line whole, its left corner included.
    for (int y = 0; y < height_ - 1; ++y) {
      Set(0, y, 0xFFFFFF);
      Set(width_ - 2, y, 0x808080);
      Set(width_ - 1, y, 0x000000);
    }
  }
  void Picture(const ToolPicture& picture, int scale) {
    // Centres the picture. The small button gives (26 - 12) / 2 = 7 across and (22 - 12) / 2 = 5
    // down; the large one gives (32 - 24) / 2 = 4 both ways.
    const int left = (width_ - kToolPictureSize * scale) / 2;
    const int top = (height_ - kToolPictureSize * scale) / 2;
    for (int row = 0; row < kToolPictureSize; ++row) {
      // A row ends at its terminator or at 12 cells, whichever comes first.
      for (int col = 0; picture[size_t(row)][col] != '\0' && col < kToolPictureSize; ++col) {
        const char cell = picture[size_t(row)][col];
        if (cell == '.') continue;
        // One cell becomes a square of scale x scale pixels. At scale 2 with left and top 4,
        // column 3 of row 1 covers x 10 to 11 and y 6 to 7.
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) Set(left + col * scale + dx, top + row * scale + dy, toolCellColour(cell));
      }
    }
  }
  // Device rows of 24 bits (blue, green, red), each padded to 16 bits.
  win::HBITMAP Make() const {
    // Adding one and clearing the lowest bit rounds the row up to an even byte count. Widths 26
    // and 32 give 78 and 96 bytes, already even; a width of 5 would go from 15 to 16.
    const size_t rowBytes = (size_t(width_) * 3 + 1) & ~size_t{1};
    // The zero fill also sets any padding byte, which the loops below never write.
    std::vector<uint8_t> bits(rowBytes * size_t(height_), 0);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const uint32_t c = pixels_[size_t(y) * size_t(width_) + size_t(x)];
        uint8_t* p = &bits[size_t(y) * rowBytes + size_t(x) * 3];
        // The lowest byte of 0xRRGGBB is blue and goes first, so red 0xC00000 is stored as 00 00
        // C0.
        p[0] = uint8_t(c & 0xFF);
        p[1] = uint8_t((c >> 8) & 0xFF);
        p[2] = uint8_t((c >> 16) & 0xFF);
      }
    }
    return win::CreateBitmap(width_, height_, 1, 24, bits.data());
  }

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

}  // namespace

win::HBITMAP bldLoadToolBitmap(const char* name) {
  if (name == nullptr) return 0;
  for (const ToolBitmap& b : kToolBitmaps) {
    // lstrcmpi returns 0 for equal names. The large name is tried first, and its result alone
    // chooses between the two sizes below.
    const bool large = win::lstrcmpi(name, b.largeName) == 0;
    if (!large && win::lstrcmpi(name, b.smallName) != 0) continue;
    ToolCanvas canvas(large ? 32 : 26, large ? 32 : 22);
    canvas.RaisedFrame();
    canvas.Picture(b.picture, large ? 2 : 1);
    return canvas.Make();
  }
  return 0;
}
