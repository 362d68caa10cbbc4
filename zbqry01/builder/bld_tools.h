// The tool bars: the builder's main bar (one button per builder command) and the text editor's
// bar of seven editing buttons. Each is a child window of its own class whose window long 0 holds
// the bar object. A button acts when the mouse button is released over it; while it is held, its
// description shows in a status bar. Both bars have a small (26 x 22) and a large (32 x 32) set.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/user/user.h"
#include "zmutl01/include/zb_base.h"

// A button of a bar. The editor's bar uses command for the WM_COMMAND it sends and never hides
// a button.
struct ToolButton {
  const char* bitmap;
  int16_t x;
  int16_t y;
  uint16_t command;
  uint16_t clause;   // 1: shown only while the query is understood
  uint16_t visible;  // 1: shown and clickable
  uint16_t statusText;
};

constexpr int kMainToolButtons = 11;
constexpr int kEditToolButtons = 7;

// What the two bars share: the pressed button, the mouse and the painting.
class ToolBarBase {
 public:
  virtual ~ToolBarBase() = default;
  win::LRESULT WndProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void Destroy();

  win::HWND hwnd = nullptr;
  ToolButton* buttons = nullptr;  // the set in use
  ToolButton* pressed = nullptr;
  int16_t buttonWidth = 26;
  int16_t buttonHeight = 22;
  int16_t barHeight = 28;
  bool large = false;

 protected:
  ToolBarBase(int count) : count_(count) {}
  // Makes the bar at the parent's client top-left, client width x barHeight.
  bool createIn(win::HWND parent, const char* className, void* createParam);
  virtual void act(const ToolButton& button) = 0;
  // The pressed button's description, or none.
  virtual void describe(const ToolButton* button) = 0;

 private:
  void paint();
  ToolButton* hit(int x, int y) const;
  bool inBand(int x, int y) const;
  void repaint(const ToolButton& button);
  void press(ToolButton* button);
  void mouseDown(int x, int y);
  void mouseMove(int x, int y);
  void mouseUp();

  int count_;
};

// The builder's main bar. run receives the command of a released button; status the pressed
// button's description (null: none, "Ready").
class Toolbar : public ToolBarBase {
 public:
  Toolbar(bool showViewButtons, bool large, std::function<int(uint16_t)> run,
          std::function<void(const char*)> status);
  bool CreateWindow(win::HWND parent);
  // Shows (1) or hides (0) the clause buttons.
  void Layout(bool shown);
  // 0 when the set was already in use, else 1.
  int SetLargeIcons(bool useLarge);

  ToolButton smallSet[kMainToolButtons];
  ToolButton largeSet[kMainToolButtons];
  bool showViewButtons;
  int16_t otherWidth = 32;

 protected:
  void act(const ToolButton& button) override;
  void describe(const ToolButton* button) override;

 private:
  void place(bool clauses);
  std::function<int(uint16_t)> run_;
  std::function<void(const char*)> status_;
};

// The editor's bar; it sends its commands and descriptions (1031, the string id in lParam) to the
// editor window.
class EditToolbar : public ToolBarBase {
 public:
  explicit EditToolbar(bool large);
  bool CreateWindow(win::HWND parent);

  ToolButton set[kEditToolButtons];
  win::HWND parent = nullptr;

 protected:
  void act(const ToolButton& button) override;
  void describe(const ToolButton* button) override;
};

// The editor's command of a status text: lParam holds the string id.
constexpr uint16_t kEditCmdStatus = 1031;
constexpr uint16_t kStrReady = 10051;

inline constexpr const char* kBldToolsClass = "ZBSQLBLDTOOLS";
inline constexpr const char* kBldDlgToolsClass = "ZBSQLBLDDLGTOOLS";
// The tool bar and status bar classes, registered when the library is loaded.
void bldRegisterBarClasses(win::HINSTANCE instance);

// The main window's bars for the run: made with the main window, resized with it, destroyed
// with it. run receives the builder commands of the tool bar, status the descriptions of its
// buttons (by default straight to the status bar).
bool bldMainBarsCreate(win::HWND mainWindow, bool viewButtons, bool large, std::function<int(uint16_t)> run,
                       std::function<void(const char*)> status = {});
void bldMainBarsResize();
void bldMainBarsDestroy();
void bldMainStatusText(const char* text);
void bldMainToolbarLarge(bool large);
void bldMainToolbarLayout(bool understood);
int bldMainToolbarHeight();
int bldMainStatusHeight();
Toolbar* bldMainToolbar();

ZB_EXPORT win::LRESULT TOOLSWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                    win::LPARAM lParam) noexcept;
ZB_EXPORT win::LRESULT DLGTOOLSWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM lParam) noexcept;
