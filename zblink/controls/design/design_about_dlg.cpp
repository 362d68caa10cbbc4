// The About box (template "ABOUTDLG"): the version and a sliding-tile picture that puts itself in
// order, one move every 300 ms. The board is kept so that a repaint shows where the tiles are.
// Tile t's pictures are the bitmaps 3000 + 1000 t (at rest) and 3001 + 1000 t (moving); the
// library draws them itself, one colour per tile.
#include <array>
#include <chrono>
#include <thread>

#include "platform/kernel/resource.h"
#include "platform/user/user.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/design/design_dialogs.h"
#include "zblink/controls/design/design_ids.h"
#include "zmutl01/foundation/utl_window.h"
#include "zmutl01/include/zb_pic.h"

namespace {

constexpr int kCellSide = 28, kBoardLeft = 10, kBoardTop = 10;
// Cells are numbered 1 to 12 in 4 rows of 3, left to right and top to bottom; 11 tiles leave one
// cell empty.
constexpr uint16_t kCells = 12, kTiles = 11;
constexpr win::UINT kAboutTimer = 1, kAboutTick = 300;
// The pause is slept on the dialog's own thread, so it has to stay below the 300 ms tick or the
// moves would fall behind the timer.
constexpr auto kMovePause = std::chrono::milliseconds(200);

struct TileMove {
  uint8_t tile, from, to;
};
// Where tiles 1 to 11 start, and the fifteen moves that order them.
constexpr uint8_t kStartCells[kTiles] = {4, 1, 2, 6, 3, 9, 8, 10, 5, 7, 11};
// Each move goes into the cell that is empty at that point: tile 11 first takes cell 12, which
// frees cell 11 for tile 8. Another order would put one tile onto another.
constexpr TileMove kMoves[] = {
    {11, 11, 12}, {8, 10, 11}, {10, 7, 10}, {7, 8, 7}, {9, 5, 8}, {4, 6, 5}, {5, 3, 6}, {3, 2, 3},
    {2, 1, 2},    {1, 4, 1},   {4, 5, 4},   {5, 6, 5}, {6, 9, 6}, {9, 8, 9}, {8, 11, 8},
};
// 15 moves give 16: step 0 draws the start, steps 1 to 15 move a tile, and the tick at 16 stops
// the timer.
constexpr uint16_t kLastStep = std::size(kMoves) + 1;

struct AboutState {
  uint16_t step = 0;                   // the picture step counter
  std::array<uint8_t, kCells + 1> board{};  // tile in each cell 1..12, 0 empty
  bool boardShown = false;
};
// One state is shared by the timer, paint and drawing functions and outlives the dialog, so
// initAbout has to reset it for each showing.
AboutState& about() {
  static AboutState state;
  return state;
}

win::RECT cellRect(uint16_t cell) {
  // Cell 5 is column 1, row 1, so its corner is at 38, 38; cell 12 is column 2, row 3, at 66, 94.
  const int x = kBoardLeft + kCellSide * ((cell - 1) % 3), y = kBoardTop + kCellSide * ((cell - 1) / 3);
  return win::RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + kCellSide),
                   static_cast<int16_t>(y + kCellSide)};
}

// The picture of bitmap id 3000 + 1000 t (moving: + 1): a tile of its own colour with its number.
win::HBITMAP tileBitmap(win::HDC reference, uint16_t tile, bool moving) {
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(reference, kCellSide, kCellSide);
  win::HDC dc = win::CreateCompatibleDC(reference);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  const win::RECT all{0, 0, kCellSide, kCellSide};
  // Tile 1 gives 58 and tile 11 gives 238, so shade and 255 - shade both stay within a byte.
  const auto shade = static_cast<uint8_t>(40 + 18 * tile);
  win::HBRUSH face = win::CreateSolidBrush(moving ? win::RGB(255, 255, 160) : win::RGB(0, shade, 255 - shade));
  win::FillRect(dc, &all, face);
  win::DeleteObject(face);
  win::FrameRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
  char number[4] = {static_cast<char>(tile >= 10 ? '1' : '0' + tile), static_cast<char>('0' + tile % 10), 0, 0};
  if (tile < 10) number[1] = 0;
  win::RECT text = all;
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, moving ? win::RGB(0, 0, 0) : win::RGB(255, 255, 255));
  win::DrawText(dc, number, -1, &text, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
  // A bitmap can be selected into one device context at a time, so it is taken out before the
  // caller gets it. The caller has to delete it.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return bitmap;
}

void drawTile(win::HDC dc, uint16_t tile, uint16_t cell, bool moving) {
  const win::RECT r = cellRect(cell);
  win::HBITMAP bitmap = tileBitmap(dc, tile, moving);
  PICDRAWBMP(dc, bitmap, r.left, r.top, kCellSide, kCellSide, 0);
  win::DeleteObject(bitmap);
}

void clearCell(win::HDC dc, uint16_t cell) {
  const win::RECT r = cellRect(cell);
  win::FillRect(dc, &r, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
}

void drawFrame(win::HDC dc) {
  win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::WHITE_BRUSH));
  win::Rectangle(dc, 6, 6, 97, 125);
  win::Rectangle(dc, 8, 8, 95, 123);
  win::SelectObject(dc, oldBrush);
}

void drawBoard(win::HDC dc) {
  // The frame's rectangles are filled white and would cover the tiles, so the frame comes first.
  drawFrame(dc);
  for (uint16_t cell = 1; cell <= kCells; ++cell)
    if (about().board[cell] != 0) drawTile(dc, about().board[cell], cell, false);
}

void startPicture(win::HWND dialog) {
  about().board.fill(0);
  for (uint16_t t = 1; t <= kTiles; ++t) about().board[kStartCells[t - 1]] = static_cast<uint8_t>(t);
  about().boardShown = true;
  win::HDC dc = win::GetDC(dialog);
  drawBoard(dc);
  win::ReleaseDC(dialog, dc);
}

void pictureStep(win::HWND dialog) {
  AboutState& s = about();
  if (s.step == 0) startPicture(dialog);
  else if (s.step < kLastStep) {
    const TileMove& m = kMoves[s.step - 1];
    vbcDrawAboutBitmap(dialog, m.tile, m.from, m.to);
  }
  // The return skips the count below, so step stays 0 once the timer is stopped, and endAbout then
  // does not kill it again.
  if (s.step >= kLastStep) {
    win::KillTimer(dialog, kAboutTimer);
    s.step = 0;
    return;
  }
  ++s.step;
}

void endAbout(win::HWND dialog) {
  if (about().step != 0) win::KillTimer(dialog, kAboutTimer);
  about().step = 0;
  win::EndDialog(dialog, 1);
}

win::BOOL paintAbout(win::HWND dialog) {
  win::PAINTSTRUCT ps{};
  win::HDC dc = win::BeginPaint(dialog, &ps);
  // Before the first tick there is no board to draw, but BeginPaint and EndPaint still run, since
  // without them Windows would keep sending WM_PAINT.
  if (about().boardShown) drawBoard(dc);
  win::EndPaint(dialog, &ps);
  return 1;
}

win::BOOL initAbout(win::HWND dialog) {
  utlCenterWindow(dialog);
  char version[64] = "";
  win::LoadString(vbcModuleInstance(), kStrVersion, version, sizeof version);
  win::SetDlgItemText(dialog, kIdAboutVersion, version);
  about() = AboutState{};
  win::SetTimer(dialog, kAboutTimer, kAboutTick, nullptr);
  return 1;
}

}  // namespace

void vbcDrawAboutBitmap(win::HWND window, uint16_t tile, uint16_t fromCell, uint16_t toCell) {
  if (tile < 1 || tile > kTiles || toCell < 1 || toCell > kCells || fromCell > kCells) return;
  win::HDC dc = win::GetDC(window);
  // A fromCell of 0 places a tile without a move. Otherwise the tile is shown in its moving
  // colours in the old cell, held for the pause, erased and drawn at rest in the new one. The
  // board changes along with the drawing, so a later repaint agrees with it.
  if (fromCell != 0) {
    drawTile(dc, tile, fromCell, true);
    std::this_thread::sleep_for(kMovePause);
    clearCell(dc, fromCell);
    about().board[fromCell] = 0;
  }
  drawTile(dc, tile, toCell, false);
  about().board[toCell] = static_cast<uint8_t>(tile);
  win::ReleaseDC(window, dc);
}

win::BOOL ZVABOUTDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  switch (message) {
    case win::WM_INITDIALOG: return initAbout(dialog);
    case win::WM_TIMER: pictureStep(dialog); return 1;
    case win::WM_PAINT: return paintAbout(dialog);
    case win::WM_COMMAND:
      if (win::GET_WM_COMMAND_ID(wParam) != win::IDOK) return 0;
      endAbout(dialog);
      return 1;
    case win::WM_SYSCOMMAND:
      // The system uses the low four bits of wParam in WM_SYSCOMMAND, so they are masked off
      // before the comparison.
      if ((wParam & 0xFFF0) != win::SC_CLOSE) return 0;
      win::EndDialog(dialog, 1);
      return 1;
    default: return 0;
  }
}
