// Radio group layout and hit test (see ctl_radio_layout.h).
#include "zblink/controls/ctl_radio_layout.h"

#include <algorithm>

namespace {

// Computes the positions of radio buttons from caption widths and maps points back to buttons. The
// client area is first reduced by caption and margins, then a style-specific step chooses the grid
// and may take back part of the margins, and finally leftover space is spread between columns and
// rows. Hit testing and cell lookup rely on the same index order as the layout step, so these must
// change together.
constexpr int kColumnExtraRl = 28;  // image, gap to the caption and room after it
constexpr int kColumnGapRl = 8;

int ceilDivRl(int a, int b) { return (a + b - 1) / b; }

// Widest caption of each column, buttons placed by cellOf.
template <class CellOf>
std::vector<int> columnWidthsRl(const std::vector<int>& widths, int columns, CellOf cellOf) {
  std::vector<int> w(static_cast<size_t>(columns), 0);
  for (size_t i = 0; i < widths.size(); ++i) {
    const size_t col = static_cast<size_t>(cellOf(static_cast<int>(i)));
    w[col] = std::max(w[col], widths[i]);
  }
  return w;
}
int totalWidthRl(const std::vector<int>& w) {
  int t = 0;
  for (int v : w) t += v + kColumnExtraRl;
  // The last column needs no gap after it: widths 40 and 60 give 68 + 88 - 8 = 148.
  return t - kColumnGapRl;
}

struct AreaRl {
  int width, height, mx, my, rowHeight;
};

// Style 0: as many buttons per column as fit the height.
std::vector<int> layoutInColumnsRl(const RadioMetrics& m, AreaRl& a, RadioLayout& l) {
  const int n = static_cast<int>(m.captionWidths.size());
  int p = std::clamp(a.height / a.rowHeight, 1, n);
  // With 4 buttons, row height 16, inner height 60 and margin 9, three rows fit, but 78 / 16
  // allows four; the margin shrinks to 7 and the height grows to 64.
  if (p == n - 1 && (2 * a.my + a.height) / a.rowHeight >= n) {  // one more row fits into the margins
    a.my -= (a.rowHeight * n - a.height) / 2;
    a.height = a.rowHeight * n;
    p = n;
  }
  l.perColumn = p;
  l.columns = ceilDivRl(n, p);
  return columnWidthsRl(m.captionWidths, l.columns, [p](int i) { return i / p; });
}

// Style 1: as many buttons per row as fit the width, fewer until the widest columns fit.
std::vector<int> layoutInRowsRl(const RadioMetrics& m, AreaRl& a, RadioLayout& l) {
  const int n = static_cast<int>(m.captionWidths.size());
  // This first guess measures the first row alone. Later rows can only widen the columns, so it is
  // an upper bound and the loop below just counts down.
  int k = 0, running = 0;
  for (int w : m.captionWidths) {
    running += (k ? kColumnGapRl : 0) + w + kRadioCaptionIndent;
    if (running > a.width) break;
    ++k;
  }
  k = std::max(k, 1);
  for (;;) {
    std::vector<int> w = columnWidthsRl(m.captionWidths, k, [k](int i) { return i % k; });
    const int t = totalWidthRl(w);
    if (k == 1 || t <= a.width) {
      // A single column that is too wide eats into both side margins: width 100, margin 9 and
      // total 110 leave a margin of 4.
      if (k == 1 && t > a.width) a.mx = t > a.width + 2 * a.mx ? 0 : a.mx - (t - a.width) / 2;
      l.perColumn = ceilDivRl(n, k);
      l.columns = k;
      return w;
    }
    --k;
  }
}

}  // namespace

RadioLayout vbcLayoutRadioButtons(const RadioMetrics& m) {
  RadioLayout l;
  l.style = m.style;
  if (m.captionWidths.empty()) return l;
  const int h = m.charHeight;
  AreaRl a{m.clientWidth, std::max(0, m.clientHeight - (m.hasCaption ? h : 0)), m.dpiX / 10, m.dpiY / 10,
         std::max(h, 16)};
  if (a.height < 2 * a.my + a.rowHeight) a.my = std::max(0, (a.height - a.rowHeight) / 2);
  if (a.width < 2 * a.mx) a.mx = a.width / 2;
  a.height -= 2 * a.my;
  a.width -= 2 * a.mx;
  // The layout step may change the margins and height in a, so top, x and spacing are derived
  // after it.
  const std::vector<int> w = m.style == 1 ? layoutInRowsRl(m, a, l) : layoutInColumnsRl(m, a, l);
  const int t = totalWidthRl(w);
  l.top = a.my + (m.hasCaption ? h : 0);
  l.rowHeight = a.rowHeight;
  const int gap = (t < a.width && l.columns > 1) ? (a.width - t) / (l.columns - 1) : 0;
  l.x.push_back(a.mx);
  // With margin 9, widths 40 and 60 and gap 52, x becomes 9, 129, 269.
  for (int col = 0; col < l.columns; ++col) l.x.push_back(l.x.back() + w[static_cast<size_t>(col)] + gap + kColumnExtraRl);
  const int rows = l.perColumn;
  if (rows > 1 && a.rowHeight * rows < a.height) l.spacing = (a.height - a.rowHeight * rows) / (rows - 1);
  l.widths = m.captionWidths;
  return l;
}

// Needs a layout with at least one button, since it divides by its column or row count. With 3
// columns in style 1, index 4 is row 1, column 1.
void vbcRadioButtonCell(const RadioLayout& l, int index, int* row, int* column) {
  if (l.style == 1) {
    *row = index / l.columns;
    *column = index % l.columns;
  } else {
    *row = index % l.perColumn;
    *column = index / l.perColumn;
  }
}

bool vbcRadioHitTest(const RadioLayout& l, int x, int y, int16_t* index) {
  if (l.columns <= 0 || l.widths.empty() || y < l.top) return false;
  const int pitch = l.rowHeight + l.spacing;
  const int row = (y - l.top) / pitch;
  // The spacing below a row belongs to no button, so a point there misses.
  if ((y - l.top) % pitch >= l.rowHeight || row >= l.perColumn) return false;
  if (x < l.x.front() || x >= l.x.back()) return false;
  int column = 0;
  while (column + 1 < l.columns && l.x[static_cast<size_t>(column) + 1] <= x) ++column;
  const int i = l.style == 1 ? row * l.columns + column : row + column * l.perColumn;
  // The last row or column may be partly empty, and a point on such a cell has no button.
  if (i >= static_cast<int>(l.widths.size())) return false;
  // Captions start 20 pixels into the column, so this accepts points up to 2 pixels past the
  // caption's end and rejects the rest of the column.
  if (x > l.x[static_cast<size_t>(column)] + l.widths[static_cast<size_t>(i)] + 22) return false;
  *index = static_cast<int16_t>(i);
  return true;
}
