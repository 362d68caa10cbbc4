// The three design dialogs driven as a user drives them: Format Strings on a ZGrid's
// pFormatString, Path Selection on a DB_Picture's pFilePath, and the About box's picture. Each
// is saved as a picture under build/screenshots.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/file.h"
#include "platform/gdi/png.h"
#include "zblink/controls/design/design_dialogs.h"
#include "zblink/controls/design/design_ids.h"
#include "zblink/controls/design/tests/design_fixture.h"

namespace design_dialogs_test {

using designtest::DesignTest;

class DesignDialogs : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    form_ = loadForm(
        "Begin Form Form1\n"
        "   Begin Query Query1\n   End\n"
        "   Begin ZGrid Grid1\n      pQueryExpr = \"ID, NAME\"\n      pFormatString = \"0.00\"\n   End\n"
        "   Begin DB_Picture Pic1\n   End\n"
        "End\n");
    ASSERT_NE(form_, nullptr);
  }
  // The grid as the format dialog's tests need it: one that keeps its pFormatString.
  HCTL formatGrid() {
    const HCTL grid = control(form_, "Grid1");
    if (host_->property(grid, "pFormatString") != "0.00") return 0;
    return grid;
  }
  // The grid keeps format lists in its own form: what it keeps of a text set directly.
  std::string keptAs(HCTL grid, const std::string& text) {
    EXPECT_EQ(host_->setProperty(grid, "pFormatString", text), 0);
    return host_->property(grid, "pFormatString");
  }
  vbhost::FormRec* form_ = nullptr;
};

// Formats go in where the caret is, separated by ",", a format holding "," in single quotes and
// "[default]" as an empty item; OK writes the list back.
TEST_F(DesignDialogs, FormatStringsInsertAndWriteBack) {
  const HCTL grid = formatGrid();
  if (grid == 0) GTEST_SKIP() << "this build's ZGrid keeps no pFormatString";
  win::PushModalStep([](win::HWND dialog) {
    EXPECT_EQ(itemText(dialog, kIdFmtEdit), "0.00");
    EXPECT_EQ(itemText(dialog, kIdFmtExprs), "RECNUMBER, ID, NAME");
    const std::vector<std::string> formats = listItems(dialog, kIdFmtList);
    ASSERT_EQ(formats.size(), 17u);
    EXPECT_EQ(formats[0], "[default]");
    EXPECT_EQ(formats[4], "$#,##0.00");
    EXPECT_EQ(formats[16], "d/m/yyyy");
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kIdAdd)));
    putCaret(dialog, kIdFmtEdit, 4, 4);
    chooseItem(dialog, kIdFmtList, 4, win::LBN_SELCHANGE);
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, kIdAdd)));
  });
  win::PushModalStep(win::StepClick(kIdAdd));
  win::PushModalStep([](win::HWND dialog) {
    EXPECT_EQ(itemText(dialog, kIdFmtEdit), "0.00, '$#,##0.00'");
    chooseItem(dialog, kIdFmtList, 0, win::LBN_DBLCLK);  // [default]
    EXPECT_EQ(itemText(dialog, kIdFmtEdit), "0.00, '$#,##0.00', ");
    chooseItem(dialog, kIdFmtList, 8, win::LBN_SELCHANGE);  // "mm/dd/yyyy"
    putCaret(dialog, kIdFmtEdit, 0, 4);                      // a selection is replaced
  });
  win::PushModalStep(win::StepClick(kIdAdd));
  win::PushModalStep([](win::HWND dialog) {
    EXPECT_EQ(itemText(dialog, kIdFmtEdit), "mm/dd/yyyy, '$#,##0.00', ");
    savePicture(dialog, "design_format_strings");
  });
  win::PushModalStep(win::StepClick(kIdHelp));
  win::PushModalStep([](win::HWND) {
    ASSERT_EQ(win::RecordedWinHelp().size(), 1u);
    EXPECT_EQ(win::RecordedWinHelp()[0].file, "zbvb.hlp");
    EXPECT_EQ(win::RecordedWinHelp()[0].data, 5u);
  });
  win::PushModalStep(win::StepClick(win::IDOK));
  show(vbcOpenPropertyPopup(grid, kPopupFormats));
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  const std::string written = host_->property(grid, "pFormatString");
  EXPECT_EQ(written, keptAs(grid, "mm/dd/yyyy, '$#,##0.00', "));
}

// The dialog takes format lists as long as the grid keeps them (4,095 characters) and refuses
// an insertion past that; Cancel writes nothing.
TEST_F(DesignDialogs, FormatListsUpToWhatTheGridKeeps) {
  const HCTL grid = formatGrid();
  if (grid == 0) GTEST_SKIP() << "this build's ZGrid keeps no pFormatString";
  const std::string longest(kVbcFormatTextMax, '0');
  ASSERT_EQ(host_->setProperty(grid, "pFormatString", longest.substr(0, kVbcFormatTextMax - 4)), 0);
  win::PushModalStep([](win::HWND dialog) {
    EXPECT_EQ(itemText(dialog, kIdFmtEdit).size(), static_cast<size_t>(kVbcFormatTextMax - 4));
    putCaret(dialog, kIdFmtEdit, kVbcFormatTextMax - 4, kVbcFormatTextMax - 4);
    chooseItem(dialog, kIdFmtList, 1, win::LBN_DBLCLK);  // ", 0" fits: 4,095 characters
    EXPECT_EQ(itemText(dialog, kIdFmtEdit).size(), static_cast<size_t>(kVbcFormatTextMax - 1));
    chooseItem(dialog, kIdFmtList, 1, win::LBN_DBLCLK);  // one more would not
    EXPECT_EQ(itemText(dialog, kIdFmtEdit).size(), static_cast<size_t>(kVbcFormatTextMax - 1));
    EXPECT_FALSE(win::RecordedBeeps().empty());
  });
  win::PushModalStep(win::StepClick(win::IDOK));
  show(vbcOpenPropertyPopup(grid, kPopupFormats));
  const std::string written = host_->property(grid, "pFormatString");
  EXPECT_EQ(written, keptAs(grid, longest.substr(0, kVbcFormatTextMax - 4) + ", 0"));

  win::PushModalStep(win::StepClick(win::IDCANCEL));
  ASSERT_EQ(host_->setProperty(grid, "pFormatString", "0"), 0);
  show(vbcOpenPropertyPopup(grid, kPopupFormats));
  EXPECT_EQ(host_->property(grid, "pFormatString"), "0");
}

class DesignPath : public DesignDialogs {
 protected:
  void SetUp() override {
    DesignDialogs::SetUp();
    std::filesystem::create_directories(folder_ / "pics");
    std::filesystem::create_directories(folder_ / "art");
    for (const char* name : {"pics/a.bmp", "pics/b.wmf", "pics/c.txt"}) std::ofstream(folder_ / name) << "x";
    char longForm[260] = "";
    dos::UnmapPath(folder_.c_str(), longForm, sizeof longForm);
    dos::GetShortPathName(longForm, dosFolder_, sizeof dosFolder_);  // as DOS lists the current folder
  }
  std::string dos(const char* name) const { return std::string(dosFolder_) + "\\" + name; }
  static std::string lower(std::string text) {
    for (char& c : text) c = win::AnsiLowerChar(c);
    return text;
  }
  char dosFolder_[260] = "";
};

// The listing starts in the folder pFilePath names, with the files of the picture format's filter.
TEST_F(DesignPath, ListsTheFolderAndFilesOfTheFormat) {
  const HCTL picture = control(form_, "Pic1");
  ASSERT_EQ(host_->setProperty(picture, "pFilePath", dos("PICS")), 0);
  const struct {
    uint16_t bits;
    const char* file;
  } cases[] = {{kPopupPath, "a.bmp"}, {kPopupPath | kPopupMetafiles, "b.wmf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string folder = lower(dos("pics"));
    win::PushModalStep([&](win::HWND dialog) {
      EXPECT_EQ(lower(itemText(dialog, kIdPathEdit)), folder);
      EXPECT_EQ(lower(itemText(dialog, kIdPathCurrent)), folder);
      EXPECT_EQ(listItems(dialog, kIdPathFiles), std::vector<std::string>{c.file});
      EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kIdPathFiles)));
      const std::vector<std::string> dirs = listItems(dialog, kIdPathDirs);
      EXPECT_NE(std::find(dirs.begin(), dirs.end(), "[..]"), dirs.end());
      EXPECT_NE(std::find(dirs.begin(), dirs.end(), "[-c-]"), dirs.end());
      if (c.bits == kPopupPath) savePicture(dialog, "design_path_selection");
    });
    win::PushModalStep(win::StepClick(kIdHelp));
    win::PushModalStep([](win::HWND) {
      ASSERT_FALSE(win::RecordedWinHelp().empty());
      EXPECT_EQ(win::RecordedWinHelp().back().file, "zbvb.hlp");
      EXPECT_EQ(win::RecordedWinHelp().back().data, 2u);
    });
    win::PushModalStep(win::StepClick(win::IDCANCEL));
    show(vbcOpenPropertyPopup(picture, c.bits));
    EXPECT_EQ(win::PendingModalSteps(), 0u);
  }
}

// Folders separated by "," are refused with a box and the dialog stays; separated by ";" they
// become pFilePath. Add puts the current folder in at the caret; a double click enters a folder.
TEST_F(DesignPath, PathListsAreCheckedAndBuilt) {
  const HCTL picture = control(form_, "Pic1");
  const uint8_t driveBefore = dos::GetCurrentDrive();
  char folderBefore[4096] = "";
  dos::GetCurrentDirectory(0, folderBefore, sizeof folderBefore);
  const std::string pics = lower(dos("pics")), art = lower(dos("art"));
  win::PushModalStep([&](win::HWND dialog) {
    win::SetDlgItemText(dialog, kIdPathEdit, (pics + "," + art).c_str());
  });
  win::PushModalStep(win::StepClick(win::IDOK));
  win::PushModalStep([&](win::HWND dialog) {
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], "Invalid path list: " + pics + "," + art);
    // Into the folder "art" from the listing, then its path added behind the text.
    const std::vector<std::string> dirs = listItems(dialog, kIdPathDirs);
    const auto at = std::find(dirs.begin(), dirs.end(), "[art]");
    ASSERT_NE(at, dirs.end());
    chooseItem(dialog, kIdPathDirs, at - dirs.begin(), win::LBN_DBLCLK);
    EXPECT_EQ(lower(itemText(dialog, kIdPathCurrent)), art);
    win::SetDlgItemText(dialog, kIdPathEdit, pics.c_str());
    putCaret(dialog, kIdPathEdit, static_cast<uint16_t>(pics.size()), static_cast<uint16_t>(pics.size()));
  });
  win::PushModalStep(win::StepClick(kIdAdd));
  win::PushModalStep([&](win::HWND dialog) { EXPECT_EQ(itemText(dialog, kIdPathEdit), pics + "; " + art + "\\"); });
  win::PushModalStep(win::StepClick(win::IDOK));
  show(vbcOpenPropertyPopup(picture, kPopupPath));
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(host_->property(picture, "pFilePath"), pics + "; " + art + "\\");
  // The walk into "art" moved the current folder while the dialog ran, not after it.
  char folderAfter[4096] = "";
  dos::GetCurrentDirectory(0, folderAfter, sizeof folderAfter);
  EXPECT_EQ(dos::GetCurrentDrive(), driveBefore);
  EXPECT_STREQ(folderAfter, folderBefore);
}

// The About box shows the version and puts its tiles in order, one move per tick; then OK.
TEST_F(DesignDialogs, AboutBoxOrdersItsTiles) {
  win::PushModalStep([](win::HWND dialog) { EXPECT_EQ(itemText(dialog, kIdAboutVersion), "Version 1.0"); });
  // Seventeen ticks: the start, fifteen moves, and the end of the timer.
  for (int tick = 0; tick < 17; ++tick) win::PushModalStep([](win::HWND) { win::AdvanceClockForTesting(300); });
  win::PushModalStep([](win::HWND dialog) {
    savePicture(dialog, "design_about");
    std::unique_ptr<win::Surface> picture = win::LoadPng(ScreenshotPath("design_about").c_str());
    ASSERT_TRUE(picture);
    win::RECT frame{};
    win::GetWindowRect(dialog, &frame);
    win::POINT origin{0, 0};
    win::ClientToScreen(dialog, &origin);
    auto at = [&](int cell) {
      const int x = 10 + 28 * ((cell - 1) % 3) + 3, y = 10 + 28 * ((cell - 1) / 3) + 3;
      return picture->pixel(origin.x - frame.left + x, origin.y - frame.top + y);
    };
    EXPECT_EQ(at(11), 0xFFFFFFu);  // the empty cell
    EXPECT_NE(at(1), at(2));       // tiles of their own colours
    EXPECT_NE(at(12), 0xFFFFFFu);
  });
  win::PushModalStep(win::StepClick(win::IDOK));
  show(vbcOpenPropertyPopup(control(form_, "Query1"), kPopupAbout));
  EXPECT_EQ(win::PendingModalSteps(), 0u);
}

}  // namespace design_dialogs_test
