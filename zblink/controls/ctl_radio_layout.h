// Where a radio group puts its buttons: in columns (Style 0, filled top to bottom) or in rows
// (Style 1, filled left to right), fitted to the client area, and which button a point falls on.
// The layout is computed from measured caption widths, so it is plain arithmetic; the control
// measures with its font and rebuilds the layout before every paint.
#pragma once

#include <cstdint>
#include <vector>

// What the layout is computed from.
struct RadioMetrics {
  std::vector<int> captionWidths;  // one per button
  int charHeight = 0;              // of one character in the control's font
  bool hasCaption = false;
  int clientWidth = 0, clientHeight = 0;
  int dpiX = 96, dpiY = 96;
  uint8_t style = 0;  // 0 in columns, 1 in rows
};

struct RadioLayout {
  int perColumn = 0;        // Style 0: buttons per column; Style 1: rows
  int columns = 0;
  int top = 0;              // y of the first row
  int rowHeight = 0;
  int spacing = 0;          // added between rows
  std::vector<int> widths;  // caption width per button
  std::vector<int> x;       // columns + 1 entries: x of each column, then the end of the last
  uint8_t style = 0;
};

// The images are 15 x 15, the caption starts 20 pixels right of a column's x.
inline constexpr int kRadioImageSize = 15;
inline constexpr int kRadioCaptionIndent = 20;

RadioLayout vbcLayoutRadioButtons(const RadioMetrics& m);
// Row and column of a button in the layout.
void vbcRadioButtonCell(const RadioLayout& layout, int index, int* row, int* column);
// True and the button's index when (x, y) falls on a button image or caption.
bool vbcRadioHitTest(const RadioLayout& layout, int x, int y, int16_t* index);
