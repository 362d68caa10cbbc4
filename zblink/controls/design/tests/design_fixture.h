// What the design-time tests share: the control tests' form fixture in the design environment
// (host in design mode, library started with run time 0), the host's popup request sent the way
// the host sends it, showing the popup, and the query builder's stand-in, which logs the arguments
// of each run to builder.log in the Windows directory and answers as [TESTBLD] of "ZBX.INI" says.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "zblink/controls/design/design_help.h"
#include "zblink/controls/design/design_popup.h"
#include "zblink/controls/tests/ctl_form_fixture.h"

namespace designtest {

class DesignTest : public ctltest::FormTest {
 protected:
  void SetUp() override {
    ctltest::FormTest::SetUp();
    start(true);
    numbers(3);
  }

  // Forms are unloaded while the task still runs, as the design environment closes them before
  // the task ends.
  void TearDown() override {
    for (vbhost::FormRec* form : forms_)
      if (host_ && host_->isLoaded(form)) host_->unloadForm(form);
    ctltest::FormTest::TearDown();
  }
  vbhost::FormRec* loadForm(const std::string& text) {
    vbhost::FormRec* form = load(text);
    if (form != nullptr) forms_.push_back(form);
    return form;
  }

  // The host asks the control for the popup of a property; the popup window it answered with.
  win::HWND popup(HCTL control, uint16_t slot) {
    win::HWND window = nullptr;
    EXPECT_EQ(host_->services()->s14_sendControlMsg(control, kVbmPopup, slot, reinterpret_cast<win::LPARAM>(&window)), 0);
    return window;
  }
  // The host shows the popup; the dialog it asked for runs from the message the popup posts.
  static void show(win::HWND popupWindow) {
    win::ShowWindow(popupWindow, win::SW_SHOW);
    win::PumpMessages();
  }

  // The stand-in builder answers the next runs with result and SQL; the real drivers stay under
  // "ZB" for the logons made before the builder is asked for under "ZX".
  void scriptBuilder(int result, const char* sql = "") const {
    ini("TESTBLD", "Result", std::to_string(result).c_str());
    ini("TESTBLD", "SqlOut", sql);
  }
  std::vector<std::string> builderRuns() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ / "win" / "builder.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // What a dialog's controls show.
  static std::string itemText(win::HWND dialog, int id) {
    char text[4200] = "";
    win::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  static std::vector<std::string> listItems(win::HWND dialog, int id, win::UINT countMessage = win::LB_GETCOUNT,
                                            win::UINT textMessage = win::LB_GETTEXT) {
    std::vector<std::string> items;
    const auto count = win::SendDlgItemMessage(dialog, id, countMessage, 0, 0);
    for (win::LRESULT i = 0; i < count; ++i) {
      char text[512] = "";
      win::SendDlgItemMessage(dialog, id, textMessage, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  // A list box selection as the user makes it: the selection and its notification.
  static void chooseItem(win::HWND dialog, int id, win::LRESULT index, win::UINT notification) {
    win::SendDlgItemMessage(dialog, id, win::LB_SETCURSEL, static_cast<win::WPARAM>(index), 0);
    win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(static_cast<win::UINT>(id), notification),
                     reinterpret_cast<win::LPARAM>(win::GetDlgItem(dialog, id)));
  }
  static void putCaret(win::HWND dialog, int id, uint16_t start, uint16_t end) {
    win::SendDlgItemMessage(dialog, id, win::EM_SETSEL, 0, win::MAKELONG(start, end));
  }
  static void savePicture(win::HWND window, const char* name) {
    EXPECT_TRUE(win::SaveWindowPng(window, ScreenshotPath(name).c_str()));
  }

  std::vector<vbhost::FormRec*> forms_;

  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const win::MessageBoxCall& call : win::RecordedMessageBoxes()) texts.push_back(call.text);
    return texts;
  }
};

}  // namespace designtest
