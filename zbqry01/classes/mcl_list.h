// McList: the builder's multi-column list control. The object holds its rows (plain, sort or
// condition rows) and can exist without windows; mclShow gives it a frame window ("MCLISTCLASS")
// and a rows window ("MCLISTRECSCLASS") that paint, scroll and take the keyboard and the mouse.
// The owner calls the mcl functions and hears back through WM_COMMAND notifications.
//
// Invariants: current is -1 or a row index, and then curText and curSelected hold that row as
// loaded (written back before any other row is visited); top >= 0; undoRow is a row that no list
// holds. While redraw is off or there is no rows window, only rows and indexes change; measuring,
// scroll bars, painting and the in-place editor wait for redraw or the windows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user/user.h"
#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/classes/bld_rect.h"
#include "zbqry01/classes/linked_list.h"
#include "zbqry01/classes/str_buf.h"

// Styles (one byte, fixed at creation).
constexpr uint8_t MCLS_POPUP = 0x01;
constexpr uint8_t MCLS_EDIT = 0x02;
constexpr uint8_t MCLS_TOGGLE = 0x04;
constexpr uint8_t MCLS_CONDITION = 0x08;
constexpr uint8_t MCLS_SORT = 0x10;
constexpr uint8_t MCLS_STATIC = 0x20;
constexpr uint8_t MCLS_SINGLESEL = 0x40;
constexpr uint8_t MCLS_MOVABLE = 0x80;

// Notification codes (high word of the WM_COMMAND that the owner receives).
constexpr uint16_t MCLN_SELCHANGE = 1;
constexpr uint16_t MCLN_DBLCLK = 2;
constexpr uint16_t MCLN_VSCROLL = 6;
constexpr uint16_t MCLN_MOUSEMOVE = 0x200;
constexpr uint16_t MCLN_CLICK = 0x201;

// Connector bits of a condition row, tested in this order for its name.
constexpr uint8_t kMclAnd = 0x01;
constexpr uint8_t kMclOr = 0x02;
constexpr uint8_t kMclNot = 0x04;
constexpr uint8_t kMclAndNot = 0x08;
constexpr uint8_t kMclOrNot = 0x10;

// Sort directions.
constexpr uint8_t kMclAscending = 1;
constexpr uint8_t kMclDescending = 2;

// The longest text a row may hold: it must fit the current-row string.
constexpr int32_t kMclRowTextMax = kStrBufMaxCapacity - 1;
// Child id of the in-place editor.
constexpr int kMclEditorId = 100;

// One row: a block of the pool, its header followed by the text and its terminator. Fields a
// style does not use stay 0. Left length and right offset are the owner's and handed back as they
// were given.
struct McRow {
  uint8_t selected;
  uint8_t direction;
  uint8_t connector;
  uint8_t open;
  uint8_t close;
  int32_t leftLength;
  int32_t rightOffset;
  int32_t length;

  char* text() { return reinterpret_cast<char*>(this + 1); }
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

// The rows of a list, owned.
class RowList : public LinkedList {
 public:
  RowList() { SetOwnsItems(true); }
  ~RowList() override { Clear(); }
  void DeleteItem(void* item) override { bldFree(item); }
  int Append(void* row);
  void RemoveAt(int32_t n);
  McRow* Row() const { return static_cast<McRow*>(Get()); }
};

const char* mclConnectorName(uint8_t connector);

class McList : public BldPoolObject {
 public:
  McList(win::HINSTANCE instance, win::HWND owner, win::HFONT font, const Rect& position, uint8_t style,
         uint16_t id, int32_t maxText);
  ~McList();
  McList(const McList&) = delete;
  McList& operator=(const McList&) = delete;

  // ---- model (mcl_model.cpp) ----
  void SetCurrent(int32_t n);
  void LoadCurrentRow();
  void StoreCurrentRow();
  void SetRedraw(bool on);
  int32_t AddRow(McRow* row);
  int32_t InsertRow(McRow* row);
  McRow* MakeRow(const char* text, uint8_t direction, uint8_t connector, uint8_t open, uint8_t close,
                 int32_t leftLength, int32_t rightOffset);
  // Puts a new row in place of the current one and shows it; 1.
  int PutCurrentRow(McRow* row);
  int ReplaceString(const char* text);
  int ReplaceCondition(const char* text, uint8_t connector, int32_t leftLength, int32_t rightOffset);
  void DeleteCurrent();
  int DeleteFirstSelected();
  void ResetContent();
  int UndoDelete();
  void MoveRowsUp(int32_t k);
  void MoveRowsDown(int32_t k);
  int32_t GetSelCount();
  int32_t GetSelItems(int32_t* items, int32_t capacity);
  void ClearSelection();
  void SelItemRange(bool select, int32_t first, int32_t last);
  void SelectCurrent();
  void SelectString(const char* text);
  void AddParens();
  void DeleteParens();
  int CanDeleteParens();
  void SetSortDirection(uint8_t direction);
  uint8_t GetSortDirection();
  // Copies the current row's text (at most size - 1 characters) and answers the text's length.
  int32_t CopyCurrentText(char* buffer, int32_t size) const;

  // ---- windows (mcl_window.cpp) ----
  static void RegisterClasses(win::HINSTANCE instance);
  static void UnregisterClasses(win::HINSTANCE instance);
  int CreateWindows();
  void DestroyWindows();
  void Resize(int width, int height);
  void SetTopIndex(int32_t n);
  void MeasureColumns();
  void UpdateScrollRanges();
  void VScroll(unsigned code, int thumb);
  void HScroll(unsigned code, int thumb);
  win::LRESULT FrameProc(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  win::LRESULT RowsProc(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void Notify(uint16_t code) const;
  void Repaint() const;
  // The rows window's client rectangle of a line and its text area.
  win::RECT LineRect(int32_t line) const;
  win::RECT TextArea(const win::RECT& row) const;
  void InvalidateRow(int32_t index) const;
  void InvalidateBand(int32_t a, int32_t b) const;
  int32_t VisibleChars() const;

  // ---- painting (mcl_paint.cpp) ----
  void PaintRows();
  void PaintRow(const McRow& row, int32_t index);
  void DrawFocus();

  // ---- input and the in-place editor (mcl_input.cpp) ----
  // False for a key the list leaves to default processing.
  bool OnKeyDown(unsigned key);
  bool OnKeyUp(unsigned key);
  void OnFocus(bool gained);
  bool OnChar(char c);
  bool OnLButtonDown(Point p);
  bool OnMouseMove(Point p);
  void OnLButtonUp();
  // The selected range becomes anchor..newEnd; false when newEnd already is its end.
  bool ExtendSelection(int32_t newEnd);
  void DrawDropMarker(int32_t index) const;
  void OpenEditor(const Point* point);
  void PositionEditor();
  void CloseEditor();
  win::LRESULT ReplaceEditSel(const char* text);

  int32_t Count() const { return rowList.Count(); }
  bool HasStyle(uint8_t bits) const { return (style & bits) != 0; }
  // Redraw on and a rows window: changes are shown at once.
  bool Live() const { return redraw && rows; }
  // Measures the columns, sets the scroll ranges and repaints.
  void Refresh();
  // Refresh and the editor after a change, when the change is shown at once.
  void AfterChange();
  void SetVerticalThumbForEnd();

  bool editorDirty = false;
  bool capturing = false;
  bool ctrlDrag = false;
  uint8_t style = 0;
  win::HINSTANCE hInstance = nullptr;
  uint16_t id = 0;
  win::HDC hdc = nullptr;
  win::PAINTSTRUCT* paint = nullptr;
  win::HWND owner = nullptr;
  win::HWND frame = nullptr;
  win::HWND rows = nullptr;
  win::HWND editor = nullptr;
  Rect position;
  Rect focusRect{-1, -1, 0, 0};
  int32_t rowsPerPage = 0;
  int32_t current = -1;
  int32_t anchor = 0;
  int32_t dragEnd = 0;
  int32_t top = 0;
  int32_t paintLine = 0;
  int32_t hOffset = 0;
  int32_t rowHeight = 0;
  int32_t avgCharWidth = 0;
  int32_t maxCharWidth = 0;
  bool redraw = true;
  int32_t widest = 0;
  int32_t longest = 0;
  int32_t markerWidth = 0;
  int32_t openWidth = 0;
  int32_t closeWidth = 0;
  McRow* undoRow = nullptr;
  int32_t maxText = 0;
  bool curSelected = false;
  StrBuf curText;
  win::HFONT font = 0;
  RowList rowList;

  // The maxima behind the measurements: kept up as rows are added, walked again after a removal.
  bool measured = false;
  uint8_t maxConnector = 0;
  uint8_t maxOpen = 0;
  uint8_t maxClose = 0;
  // A frame from a dialog template is adopted and not made here.
  bool frameAdopted = false;

 private:
  void measureRow(win::HDC dc, const McRow& row);
  void deriveColumnWidths(int clientWidth);
  void takeSurplus(bool forward, int32_t start, int32_t excess);
  void swapParens(McRow& a, McRow& b);
  void moveRows(int32_t k, bool up);
  // Empty scroll ranges, the empty list's focus line and the rows per page of the rows window.
  void layoutRows();
  void arrowKey(bool up);
  bool shiftExtends() const;
};

// ---- the programming interface ----
McList* mclCreate(win::HINSTANCE instance, win::HWND owner, win::HFONT font, const Rect* position,
                  uint8_t style, uint16_t id, int32_t maxText);
void mclDestroy(McList* list);
int mclShow(McList* list);
void mclDestroyWindows(McList* list);
void mclResize(McList* list, int width, int height);
void mclSetRedraw(McList* list, bool on);
int32_t mclAddString(McList* list, const char* text);
int32_t mclInsertString(McList* list, int32_t n, const char* text);
int32_t mclReplaceString(McList* list, int32_t n, const char* text);
int32_t mclDeleteString(McList* list, int32_t n);
int32_t mclDeleteFirstSelected(McList* list);
int mclUndoDelete(McList* list);
int mclCanUndo(const McList* list);
void mclResetContent(McList* list);
int32_t mclGetCount(const McList* list);
int32_t mclGetCurSel(const McList* list);
void mclSetCurSel(McList* list, int32_t n);
int32_t mclGetTopIndex(const McList* list);
void mclSetTopIndex(McList* list, int32_t n);
int32_t mclGetItemHeight(const McList* list);
// The text of row n into a buffer of size bytes (cut to fit); answers the text's whole length.
int32_t mclGetText(McList* list, int32_t n, char* buffer, int32_t size);
int32_t mclGetTextLen(McList* list, int32_t n);
int32_t mclGetSelCount(McList* list);
// The selected rows' indexes, ascending, at most capacity of them; the number written.
int32_t mclGetSelItems(McList* list, int32_t* items, int32_t capacity);
void mclSelItemRange(McList* list, bool select, int32_t first, int32_t last);
void mclSelectString(McList* list, const char* text);
int32_t mclAddCondition(McList* list, const char* text, uint8_t connector, uint8_t open, uint8_t close,
                        int32_t leftLength, int32_t rightOffset);
int32_t mclInsertCondition(McList* list, int32_t n, const char* text, uint8_t connector, uint8_t open,
                           uint8_t close, int32_t leftLength, int32_t rightOffset);
int32_t mclReplaceCondition(McList* list, int32_t n, const char* text, uint8_t connector,
                            int32_t leftLength, int32_t rightOffset);
int32_t mclGetCondition(McList* list, int32_t n, char* buffer, int32_t size, uint8_t* connector,
                        uint8_t* open, uint8_t* close, int32_t* leftLength, int32_t* rightOffset);
// A condition row read whole: its text and the fields mclGetCondition answers.
struct McCondition {
  std::string text;
  uint8_t connector = 0, open = 0, close = 0;
  int32_t leftLength = 0, rightOffset = 0;
};
// Row n of a condition list; false, with an empty row, when there is no row n.
bool mclReadCondition(McList* list, int32_t n, McCondition* row);
int32_t mclAddSortItem(McList* list, const char* text, uint8_t direction);
int32_t mclInsertSortItem(McList* list, int32_t n, const char* text, uint8_t direction);
int32_t mclGetSortItem(McList* list, int32_t n, char* buffer, int32_t size, uint8_t* direction);
void mclSetSortDirection(McList* list, int32_t n, uint8_t direction);
uint8_t mclGetSortDirection(McList* list, int32_t n);
void mclAddParens(McList* list);
void mclDeleteParens(McList* list);
int mclCanDeleteParens(McList* list);
win::LRESULT mclReplaceEditSel(McList* list, const char* text);
int mclIsSortList(const McList* list);

// The exported window procedures of the two classes.
ZB_EXPORT win::LRESULT MCLISTWNDPROC(win::HWND w, win::UINT message, win::WPARAM wParam,
                                     win::LPARAM lParam) noexcept;
ZB_EXPORT win::LRESULT MCLISTRECSWNDPROC(win::HWND w, win::UINT message, win::WPARAM wParam,
                                         win::LPARAM lParam) noexcept;
