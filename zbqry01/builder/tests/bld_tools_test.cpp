// The tool bars and the status bar: the layout of both button sets, the buttons driven with the
// mouse (press, slide, release), the editor bar's commands, the status line, the bitmaps. The
// pictures go under build/screenshots (bld_tools_*.png).
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "zbqry01/builder/bld_status.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/resources/qry_tool_bitmaps.h"
#include "zbqry01/tests/qry_test_support.h"

namespace bld_tools_test {

// Puts the bars into a parent window, feeds them injected mouse input and compares the outcome
// with exact lists and positions. The main bar reports through two callbacks, the editor bar
// through WM_COMMAND to the parent, and both paths end in one static record that the fixture
// empties before each test. Messages have to be pumped after an input before its results are read.
// Layout is checked on bars without a window, and the bitmaps are tested apart, without the
// fixture.
const int kOwnMarker = 0;

struct BarsSeen {
  std::vector<uint16_t> commands;
  std::vector<std::string> status;  // "" for none
  std::vector<std::pair<uintptr_t, uintptr_t>> editorCommands;
};
// One static record, because the window procedure is a plain function with no test object to write
// into.
BarsSeen& seen() {
  static BarsSeen s;
  return s;
}

win::LRESULT barsParentProc(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_COMMAND) seen().editorCommands.emplace_back(wParam, static_cast<uintptr_t>(lParam));
  return win::DefWindowProc(w, message, wParam, lParam);
}

class ToolBars : public qrytest::BuilderRun {
 protected:
  // The record outlives a test, so it is emptied here; otherwise the commands of an earlier test
  // would count in the next one's lists.
  void SetUp() override {
    qrytest::BuilderRun::SetUp();
    seen() = BarsSeen{};
    // Only the marker's address matters: it lies in this module, so the lookup gives the instance
    // that the window classes are registered under.
    const win::HINSTANCE instance = win::ModuleOfAddress(&kOwnMarker);
    bldRegisterBarClasses(instance);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &barsParentProc;
    wc.hInstance = instance;
    // A class background may be a system colour index plus one; the one is added so that index 0
    // is not taken for "no brush".
    wc.hbrBackground = static_cast<win::HBRUSH>(win::COLOR_BTNFACE + 1);
    wc.lpszClassName = "QRYTESTBARS";
    win::RegisterClass(&wc);
    parent_ = win::CreateWindow("QRYTESTBARS", "Bars", win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_VISIBLE, 0, 0,
                                420, 160, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // Also runs after tests that never called mainBars, so destroying the main bars has to work when
  // there are none.
  void TearDown() override {
    bldMainBarsDestroy();
    qrytest::BuilderRun::TearDown();
  }
  // Uses EXPECT because a function that returns a value cannot contain ASSERT; callers check the
  // returned bar for null themselves.
  Toolbar* mainBars(bool viewButtons, bool large) {
    EXPECT_TRUE(bldMainBarsCreate(parent_, viewButtons, large, [](uint16_t c) {
      seen().commands.push_back(c);
      return 1;
    }, [](const char* text) {
      // A null text is recorded as "", so a cleared status line shows up as an entry of its own in
      // the expected lists.
      seen().status.push_back(text != nullptr ? text : "");
      bldMainStatusText(text);
    }));
    win::PumpMessages();
    return bldMainToolbar();
  }
  // Takes client coordinates of the bar, which may lie outside it, and converts them because the
  // injected event wants screen coordinates. The left button counts as held for a press and a
  // move, but not for the release.
  void mouse(win::HWND bar, win::UINT message, int x, int y) {
    win::POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    win::ClientToScreen(bar, &p);
    win::InjectMouse(message, p, message == win::WM_LBUTTONUP ? 0 : win::MK_LBUTTON);
    win::PumpMessages();
  }
  static int centreX(const ToolBarBase& bar, int i) { return bar.buttons[i].x + bar.buttonWidth / 2; }
  win::HWND parent_ = nullptr;
};

// Hidden buttons are listed as -1, whatever their x holds, so they cannot be mistaken for a
// position.
std::vector<int> visibleX(const ToolButton* set, int count) {
  std::vector<int> xs;
  for (int i = 0; i < count; ++i) xs.push_back(set[i].visible ? set[i].x : -1);
  return xs;
}

TEST_F(ToolBars, BothSetsAreLaidOutWithAGapAfterTheViewButtons) {
  Toolbar bar(true, false, {}, {});
  // Small buttons stand 28 apart and the gap is one more step: 30 + 28 + 28 = 86. In the large set
  // the step is 34, so 36 + 34 + 34 = 104.
  EXPECT_EQ(visibleX(bar.smallSet, kMainToolButtons),
            (std::vector<int>{2, 30, 86, 114, 142, 170, 198, 226, 254, 282, 310}));
  EXPECT_EQ(visibleX(bar.largeSet, kMainToolButtons),
            (std::vector<int>{2, 36, 104, 138, 172, 206, 240, 274, 308, 342, 376}));
  EXPECT_EQ(bar.barHeight, 28);
  EXPECT_EQ(bar.SetLargeIcons(true), 1);
  // Asking for the size already in use answers 0 and changes nothing.
  EXPECT_EQ(bar.SetLargeIcons(true), 0);
  EXPECT_EQ(bar.barHeight, 38);
  EXPECT_EQ(bar.buttons, bar.largeSet);
  EXPECT_EQ(bar.otherWidth, 26);

  Toolbar noViews(false, false, {}, {});
  EXPECT_EQ(visibleX(noViews.smallSet, kMainToolButtons),
            (std::vector<int>{-1, -1, 2, 30, 58, 86, 114, 142, 170, 198, 226}));
  // Not understood: only the tables, text and check buttons, without the gap.
  bar.Layout(false);
  // The bar shows large icons at this point, yet the small set has moved too: a layout covers both
  // sets, so a later size switch finds its positions ready.
  EXPECT_EQ(visibleX(bar.smallSet, kMainToolButtons), (std::vector<int>{-1, 2, 30, -1, -1, -1, -1, -1, -1, 58, 86}));
  bar.Layout(true);
  EXPECT_EQ(visibleX(bar.smallSet, kMainToolButtons),
            (std::vector<int>{2, 30, 86, 114, 142, 170, 198, 226, 254, 282, 310}));
}

TEST_F(ToolBars, ReleaseOverAnotherButtonRunsThatButtonAndOffTheBarNothing) {
  Toolbar* bar = mainBars(false, false);
  ASSERT_NE(bar, nullptr);
  const int y = 12;
  mouse(bar->hwnd, win::WM_LBUTTONDOWN, centreX(*bar, 2), y);
  EXPECT_EQ(bar->pressed, &bar->buttons[2]);
  EXPECT_TRUE(win::SaveWindowPng(parent_, qrytest::screenshotPath("bld_tools_main_pressed").c_str()));
  mouse(bar->hwnd, win::WM_MOUSEMOVE, centreX(*bar, 3), y);
  EXPECT_EQ(bar->pressed, &bar->buttons[3]);
  mouse(bar->hwnd, win::WM_LBUTTONUP, centreX(*bar, 3), y);
  EXPECT_EQ(bar->pressed, nullptr);
  EXPECT_EQ(seen().commands, (std::vector<uint16_t>{3}));
  const auto text = [](uint16_t id) { return bldLoadText(id, 80); };
  // Press, slide and release give one entry each: the text of button 2, that of button 3, then the
  // cleared line. The slide sends no blank in between.
  EXPECT_EQ(seen().status, (std::vector<std::string>{text(10033), text(10034), ""}));

  // Pressed, then off the bar: released without acting.
  mouse(bar->hwnd, win::WM_LBUTTONDOWN, centreX(*bar, 4), y);
  mouse(bar->hwnd, win::WM_MOUSEMOVE, centreX(*bar, 4), 100);
  EXPECT_EQ(bar->pressed, nullptr);
  mouse(bar->hwnd, win::WM_LBUTTONUP, centreX(*bar, 4), 100);
  // The list still holds just the 3 from the first release, so the abandoned press added no
  // command.
  EXPECT_EQ(seen().commands, (std::vector<uint16_t>{3}));
  // A press between two buttons does nothing.
  mouse(bar->hwnd, win::WM_LBUTTONDOWN, bar->buttons[3].x - 1, y);
  // Button 3 starts at 30 here, so the press lands at x 29, in the space left of it. It must not
  // take the mouse capture either.
  EXPECT_EQ(bar->pressed, nullptr);
  EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(ToolBars, LargeIconsMoveTheBarAndHiddenButtonsTakeNoClicks) {
  Toolbar* bar = mainBars(true, false);
  ASSERT_NE(bar, nullptr);
  bldMainToolbarLarge(true);
  win::RECT r{};
  win::GetClientRect(bar->hwnd, &r);
  EXPECT_EQ(r.bottom, 38);
  EXPECT_EQ(bldMainToolbarHeight(), 38);
  bldMainStatusText("Building table list");
  win::PumpMessages();
  EXPECT_TRUE(win::SaveWindowPng(parent_, qrytest::screenshotPath("bld_tools_main_large").c_str()));
  bldMainToolbarLayout(false);
  // Where the joins button stood, the text button now is.
  mouse(bar->hwnd, win::WM_LBUTTONDOWN, centreX(*bar, 9), 12);
  mouse(bar->hwnd, win::WM_LBUTTONUP, centreX(*bar, 9), 12);
  // Large buttons 1, 2 and 9 are the ones left, at 2, 2 + 34 = 36 and 36 + 34 = 70.
  EXPECT_EQ(bar->buttons[9].x, 70);
  EXPECT_EQ(seen().commands, (std::vector<uint16_t>{9}));
  win::PumpMessages();
  EXPECT_TRUE(win::SaveWindowPng(parent_, qrytest::screenshotPath("bld_tools_main_not_understood").c_str()));
}

TEST_F(ToolBars, EditorBarSendsItsCommandAndDescriptionsToTheEditor) {
  EditToolbar bar(false);
  ASSERT_TRUE(bar.CreateWindow(parent_));
  win::PumpMessages();
  EXPECT_EQ(bar.buttons[6].x, 2 + 6 * 28);
  mouse(bar.hwnd, win::WM_LBUTTONDOWN, centreX(bar, 3), 10);
  mouse(bar.hwnd, win::WM_LBUTTONUP, centreX(bar, 3), 10);
  using Sent = std::pair<uintptr_t, uintptr_t>;
  // The whole list is compared in order, so an extra or reordered WM_COMMAND since the window was
  // created fails the test too.
  EXPECT_EQ(seen().editorCommands, (std::vector<Sent>{{1031, 10048}, {1031, 10051}, {1028, 0}}));
  EXPECT_TRUE(win::SaveWindowPng(bar.hwnd, qrytest::screenshotPath("bld_tools_editor_bar").c_str()));
  bar.Destroy();
}

TEST_F(ToolBars, AMissingBitmapBeepsAndStopsThePaint) {
  EditToolbar bar(true);
  // Has to be set before the window exists, so that the first paint already meets the missing
  // name.
  bar.set[1].bitmap = "SQLBLD_NOTHERE";
  ASSERT_TRUE(bar.CreateWindow(parent_));
  win::PumpMessages();
  EXPECT_EQ(win::RecordedBeeps().size(), 1u);
  bar.Destroy();
}

TEST_F(ToolBars, StatusBarIsAsHighAsTheWidthOfWAndKeepsAnEqualText) {
  StatusBar status(parent_);
  win::HDC dc = win::GetDC(parent_);
  win::HFONT font = bldHelvFont(dc);
  win::HGDIOBJ old = win::SelectObject(dc, font);
  const int w = win::LOWORD(win::GetTextExtent(dc, "W", 1));
  // The old font goes back first, since a font must not be deleted while it is selected into a
  // device context.
  win::SelectObject(dc, old);
  win::DeleteObject(font);
  win::ReleaseDC(parent_, dc);
  EXPECT_EQ(status.height, w + 10);

  status.SetText("Query");  // no window yet: nothing kept
  EXPECT_EQ(status.text, nullptr);
  ASSERT_TRUE(status.CreateWindow(parent_));
  status.SetText("Query");
  const char* first = status.text;
  status.SetText("Query");
  // Compares pointers, not characters: setting an equal text must keep the stored buffer.
  EXPECT_EQ(status.text, first);
  status.SetText("Queries");
  EXPECT_STREQ(status.text, "Queries");
  win::PumpMessages();
  EXPECT_TRUE(win::SaveWindowPng(parent_, qrytest::screenshotPath("bld_tools_status").c_str()));
  status.SetText(nullptr);
  EXPECT_EQ(status.text, nullptr);
}

TEST(ToolBitmaps, EveryButtonHasAPictureOfItsSize) {
  const char* const kNames[] = {"MAIN", "BROWSE", "TABLE", "JOIN", "SELECT", "ORDERBY", "WHERE", "GROUPBY", "HAVING",
                                "EDITTEXT", "ERRCHK", "CUT", "COPY", "PASTE", "FIND", "FINDNEXT", "REPLACE"};
  for (const char* name : kNames) {
    for (bool large : {false, true}) {
      const std::string full = std::string(large ? "SQLBLD_B" : "SQLBLD_") + name;
      SCOPED_TRACE(full);
      win::HBITMAP bitmap = bldLoadToolBitmap(full.c_str());
      ASSERT_NE(bitmap, 0);
      win::BITMAP info{};
      win::GetObject(bitmap, sizeof info, &info);
      EXPECT_EQ(info.bmWidth, large ? 32 : 26);
      EXPECT_EQ(info.bmHeight, large ? 32 : 22);
      // The picture leaves marks inside the face: not a blank button.
      std::vector<uint8_t> bits(static_cast<size_t>(info.bmWidthBytes) * static_cast<size_t>(info.bmHeight));
      win::GetBitmapBits(bitmap, static_cast<win::LONG>(bits.size()), bits.data());
      int marked = 0;
      for (int y = 3; y < info.bmHeight - 3; ++y)
        for (int x = 3; x < info.bmWidth - 3; ++x)
          marked += bits[static_cast<size_t>(y * info.bmWidthBytes + x * 3)] != 0xC0 ? 1 : 0;
      EXPECT_GT(marked, 10);
      win::DeleteObject(bitmap);
    }
  }
  EXPECT_EQ(bldLoadToolBitmap("SQLBLD_NONE"), 0);
}

}  // namespace
