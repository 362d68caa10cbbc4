// A form on the dBASE driver with a check box, a radio group, a picture held in a memo, a scroll
// bar and a command button: the query, three scroll moves, a query by example and an update, each
// saved as a picture, and the table read back afterwards by another program (python3 dbfread).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_window.h"
#include "platform/vbhost/host_internal.h"
#include "zblink/controls/tests/ctl_form_fixture.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/tests/pic_test_support.h"

namespace ctl_choice_form_test {

constexpr const char* kStaffForm = R"(Begin Form Staff
   Width = 7200
   Height = 4200
   Begin Connect Connect1
      pSource = "dBASEFile"
      pAutoLogon = False
      pErrorOption = 2
   End
   Begin Query Query1
      pConnectName = "Connect1"
      pTables = "STAFF"
      pErrorOption = 2
   End
   Begin DB_Text Name
      Left = 300
      Top = 300
      Width = 2000
      Height = 360
      pQueryName = "Query1"
      pQueryExpr = "NAME"
   End
   Begin DB_Check Active
      Left = 300
      Top = 800
      Width = 2000
      Height = 360
      Caption = "Active"
      pQueryName = "Query1"
      pQueryExpr = "ACTIVE"
      pCheckValues = "'Y'"
      pUnCheckValue = "'N'"
   End
   Begin DB_RadioGroup Kind
      Left = 300
      Top = 1300
      Width = 2400
      Height = 1500
      Caption = "Kind"
      pQueryName = "Query1"
      pQueryExpr = "KIND"
      pButtons = "Staff,S;Contract,C;Other,O,X"
   End
   Begin DB_Picture Photo
      Left = 3000
      Top = 300
      Width = 1500
      Height = 1500
      pQueryName = "Query1"
      pQueryExpr = "PHOTO"
      pStretch = -1
   End
   Begin DB_VScroll VScroll1
      Left = 4800
      Top = 300
      Width = 300
      Height = 2500
      pQueryName = "Query1"
   End
   Begin DB_Command Run
      Left = 3000
      Top = 2200
      Width = 1500
      Height = 450
      Caption = "Run"
      pQueryName = "Query1"
      pFunction = 1
   End
End
)";

// Rows: NAME, ACTIVE, KIND.
const std::vector<std::vector<std::string>> kStaff = {
    {"Ann", "Y", "S"}, {"Bob", "N", "C"}, {"Cid", "Y", "X"}, {"Dee", "N", "O"}, {"Eve", "Y", "C"}, {"Fay", "", ""},
};

// The hex digits of a small bitmap image of one colour.
std::string bitmapHex(int width, int height) {
  const std::vector<uint8_t> file = pictest::bitmapFile(pictest::Header::Windows, width, height, 24);
  std::string hex(file.size() * 2, '\0');
  BCVHEXIFY(hex.data(), file.data(), static_cast<uint16_t>(file.size()));
  return hex;
}

// A bitmap filled with red, as a program would put on the clipboard.
win::HBITMAP redBitmap(int width, int height) {
  const win::HBITMAP bitmap = win::CreateBitmap(width, height, 1, 24, nullptr);
  const win::HDC dc = win::CreateCompatibleDC(nullptr);
  const win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  const win::HBRUSH red = win::CreateSolidBrush(win::RGB(200, 0, 0));
  const win::RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  win::FillRect(dc, &all, red);
  win::SelectObject(dc, old);
  win::DeleteObject(red);
  win::DeleteDC(dc);
  return bitmap;
}

class ChoiceForm : public ctltest::ProgramFormTest {
 protected:
  void staff() {
    dbftest::TestTable t{{{"NAME", 'C', 10}, {"ACTIVE", 'C', 1}, {"KIND", 'C', 1}, {"PHOTO", 'M', 10}}, {}};
    for (const auto& r : kStaff) t.rows.push_back({r[0], r[1], r[2], ""});
    dbftest::writeDbf(folder_ / "STAFF.DBF", t);
  }
  std::string prop(vbhost::FormRec* form, const char* control, const char* name) {
    return host_->property(this->control(form, control), name);
  }
  void shot(vbhost::FormRec* form, const char* name) { host_->savePng(form, ScreenshotPath(name).c_str()); }
  void click(HCTL c) {
    const win::HWND w = host_->services()->s11_getControlHwnd(c);
    win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELONG(3, 3));
    win::SendMessage(w, win::WM_LBUTTONUP, 0, win::MAKELONG(3, 3));
  }
  // The rows of the table as another program reads them: NAME|ACTIVE|KIND|length of PHOTO.
  std::string readBack() const {
    const std::string script = "import dbfread\nfor r in dbfread.DBF('" + (folder_ / "STAFF.DBF").string() +
                               "', char_decode_errors='replace'):\n"
                               "    p = r['PHOTO'] or ''\n"
                               "    print('%s|%s|%s|%d|%s' % (r['NAME'], r['ACTIVE'], r['KIND'], len(p), p[:4]))\n";
    const std::string path = (folder_ / "read.py").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::string out;
    if (std::FILE* p = popen(("/usr/bin/python3 " + path + " 2>&1").c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
      pclose(p);
    }
    return out;
  }
};

TEST_F(ChoiceForm, QueryScrollQbeAndUpdateOnTheDbaseDriver) {
  staff();
  start(false, 1);
  vbhost::FormRec* form = load(kStaffForm);
  const HCTL connect = control(form, "Connect1"), query = control(form, "Query1");
  ASSERT_EQ(FLOGON(connect), 0);
  // Ann's photo: a bitmap stored as hex digits in the memo.
  const std::string hex = bitmapHex(6, 4);
  const int16_t hdbc = vbcGetQueryHdbc(query);
  const int16_t update = ZBEXECSQL(hdbc, ("UPDATE STAFF SET PHOTO = '" + hex + "' WHERE NAME = 'Ann'").c_str());
  ASSERT_NE(update, 0);
  ZBENDSQL(update);

  // The command button runs fDoQuery.
  click(control(form, "Run"));
  EXPECT_EQ(prop(form, "Name", "Text"), "Ann");
  EXPECT_EQ(prop(form, "Active", "Value"), "1");
  EXPECT_EQ(prop(form, "Kind", "Value"), "0");
  EXPECT_NE(prop(form, "Photo", "Picture"), "0");
  shot(form, "db_choice_query");

  // Three scroll moves: Bob (unchecked, Contract, no photo), Cid (second value of Other), Bob.
  const struct {
    win::UINT code;
    const char* name;
    const char* active;
    const char* kind;
  } moves[] = {{win::SB_LINEDOWN, "Bob", "0", "1"}, {win::SB_PAGEDOWN, "Cid", "1", "2"}, {win::SB_LINEUP, "Bob", "0", "1"}};
  const win::HWND bar = host_->services()->s11_getControlHwnd(control(form, "VScroll1"));
  int shotNumber = 1;
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    win::SendMessage(win::GetParent(bar), win::WM_VSCROLL, win::MAKE_WM_SCROLL_WPARAM(m.code, 0),
                     reinterpret_cast<win::LPARAM>(bar));
    EXPECT_EQ(prop(form, "Name", "Text"), m.name);
    EXPECT_EQ(prop(form, "Active", "Value"), m.active);
    EXPECT_EQ(prop(form, "Kind", "Value"), m.kind);
    EXPECT_EQ(prop(form, "Photo", "Picture"), "0");
    shot(form, ("db_choice_scroll" + std::to_string(shotNumber++)).c_str());
  }
  // The form saved now loads again: the bar's position, which follows the Query, is not saved.
  const std::string saved = host_->saveForm(form);
  const size_t block = saved.find("Begin DB_VScroll VScroll1\n");
  ASSERT_NE(block, std::string::npos);
  EXPECT_EQ(saved.substr(block, saved.find("   End\n", block) - block).find("Value = "), std::string::npos) << saved;
  EXPECT_TRUE(vbtest::loadsBack(*host_, form));
  EXPECT_EQ(prop(form, "Name", "Text"), "Bob");

  // Query by example: checked and Contract give Eve alone.
  ASSERT_EQ(FENTERQBE(query), 0);
  ASSERT_EQ(host_->setProperty(control(form, "Active"), "Value", "1"), 0);
  ASSERT_EQ(host_->setProperty(control(form, "Kind"), "Value", "1"), 0);
  EXPECT_EQ(prop(form, "Active", "pQBEValue"), "IN ('Y')");
  EXPECT_EQ(prop(form, "Kind", "pQBEValue"), "IN (C)");
  shot(form, "db_choice_qbe");
  ASSERT_EQ(FDOQUERY(query), 0);
  EXPECT_STREQ(vbcQueryData(query).select(),
               "SELECT NAME,ACTIVE,KIND,PHOTO  FROM STAFF WHERE (ACTIVE IN (  'Y') AND KIND IN (  'C'))");
  EXPECT_EQ(prop(form, "Name", "Text"), "Eve");
  EXPECT_EQ(vbcQueryData(query).recCount(), 1);

  // Update Eve: unchecked, Other, and a picture pasted from the clipboard.
  ASSERT_EQ(host_->setProperty(control(form, "Active"), "Value", "0"), 0);
  ASSERT_EQ(host_->setProperty(control(form, "Kind"), "Value", "2"), 0);
  const win::HWND photo = host_->services()->s11_getControlHwnd(control(form, "Photo"));
  ASSERT_TRUE(win::OpenClipboard(photo));
  win::EmptyClipboard();
  win::SetClipboardData(win::CF_BITMAP, redBitmap(5, 3));
  win::CloseClipboard();
  host_->services()->s14_sendControlMsg(control(form, "Photo"), 0x100B, 0, 0);
  EXPECT_EQ(prop(form, "Photo", "pChanged"), "1") << "a pasted picture is a change";
  shot(form, "db_choice_pasted");
  ASSERT_EQ(FUPDATE(query, 0), 0);
  // All rows again: Eve's record shows what was written, the pasted picture read back from the memo.
  ASSERT_EQ(FENDQUERY(query), 0);
  ASSERT_EQ(FCLEARQBE(query), 0);
  ASSERT_EQ(FDOQUERY(query), 0);
  ASSERT_EQ(FRANDOM(query, 5), 0);
  EXPECT_EQ(prop(form, "Name", "Text"), "Eve");
  EXPECT_EQ(prop(form, "Active", "Value"), "0");
  EXPECT_EQ(prop(form, "Kind", "Value"), "2");
  EXPECT_NE(prop(form, "Photo", "Picture"), "0");
  shot(form, "db_choice_update");
  ASSERT_EQ(FLOGOFF(connect), 0);

  const std::string rows = readBack();
  if (rows.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_NE(rows.find("Ann|Y|S|" + std::to_string(hex.size()) + "|424D"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Bob|N|C|0|"), std::string::npos) << rows;
  // Eve: N and O without quotes, and the pasted bitmap as hex digits in the memo.
  EXPECT_NE(rows.find("Eve|N|O|"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("Eve|N|O|0|"), std::string::npos) << rows;
  EXPECT_NE(rows.find("|424D\n", rows.find("Eve|")), std::string::npos) << rows;
  EXPECT_TRUE(host_->basicErrors().empty()) << host_->basicErrors().front().id;
}

// In QBE mode a click cycles the box unchecked, checked, grayed, unchecked; grayed gives no
// condition. Arrow keys move the radio selection round, from none to the first; a click beside a
// caption selects nothing.
TEST_F(ChoiceForm, ClicksAndKeysInQbeMode) {
  staff();
  start(false, 1);
  vbhost::FormRec* form = load(kStaffForm);
  const HCTL query = control(form, "Query1"), active = control(form, "Active"), kind = control(form, "Kind");
  ASSERT_EQ(FLOGON(control(form, "Connect1")), 0);
  ASSERT_EQ(FDOQUERY(query), 0);
  ASSERT_EQ(FENTERQBE(query), 0);
  EXPECT_EQ(prop(form, "Active", "Value"), "2");
  EXPECT_EQ(prop(form, "Kind", "Value"), "-1");
  ASSERT_EQ(host_->setProperty(active, "Value", "0"), 0);
  const struct {
    const char* value;
    const char* qbe;
  } cycle[] = {{"1", "IN ('Y')"}, {"2", ""}, {"0", "NOT IN ('Y')"}, {"1", "IN ('Y')"}};
  for (const auto& c : cycle) {
    click(active);
    EXPECT_EQ(prop(form, "Active", "Value"), c.value);
    EXPECT_EQ(prop(form, "Active", "pQBEValue"), c.qbe);
  }
  const win::HWND radio = host_->services()->s11_getControlHwnd(kind);
  const struct {
    win::WPARAM key;
    const char* value;
  } keys[] = {{win::VK_UP, "0"}, {win::VK_UP, "2"}, {win::VK_RIGHT, "0"}, {win::VK_DOWN, "1"}};
  for (const auto& k : keys) {
    win::SendMessage(radio, win::WM_KEYDOWN, k.key, 0);
    EXPECT_EQ(prop(form, "Kind", "Value"), k.value);
  }
  EXPECT_EQ(prop(form, "Kind", "pQBEValue"), "IN (C)");
  win::SendMessage(radio, win::WM_LBUTTONDOWN, 0, win::MAKELONG(140, 30));  // right of "Staff"
  EXPECT_EQ(prop(form, "Kind", "Value"), "1");
  win::SendMessage(radio, win::WM_LBUTTONDOWN, 0, win::MAKELONG(14, 30));   // on Staff's button
  EXPECT_EQ(prop(form, "Kind", "Value"), "0");
  win::SendMessage(radio, win::WM_KEYDOWN, win::VK_DELETE, 0);
  EXPECT_EQ(prop(form, "Kind", "Value"), "-1");
  EXPECT_EQ(prop(form, "Kind", "pQBEValue"), "");
}

// A stored value that is no bitmap is reported on the control, which shows no picture; the next
// row's picture shows again.
TEST_F(ChoiceForm, ABitmapValueThatIsNoImageIsReported) {
  staff();
  start(false, 1);
  vbhost::FormRec* form = load(kStaffForm);
  const HCTL query = control(form, "Query1");
  ASSERT_EQ(FLOGON(control(form, "Connect1")), 0);
  const std::string cut = bitmapHex(6, 4).substr(0, 120);  // the headers and a few bits
  const int16_t hdbc = vbcGetQueryHdbc(query);
  for (const std::string& sql : {"UPDATE STAFF SET PHOTO = '" + cut + "' WHERE NAME = 'Ann'",
                                 "UPDATE STAFF SET PHOTO = '" + bitmapHex(3, 3) + "' WHERE NAME = 'Bob'"}) {
    const int16_t h = ZBEXECSQL(hdbc, sql.c_str());
    ASSERT_NE(h, 0);
    ZBENDSQL(h);
  }
  host_->clearRecords();
  ASSERT_EQ(FDOQUERY(query), 0);
  EXPECT_EQ(prop(form, "Photo", "Picture"), "0");
  ASSERT_FALSE(host_->basicErrors().empty());
  EXPECT_EQ(host_->basicErrors().back().id, kMsgBadBitmapHex);
  ASSERT_EQ(FNEXT(query), 0);
  EXPECT_NE(prop(form, "Photo", "Picture"), "0");
}

// At design time an empty group shows one sample button and keeps pButtons empty; an invalid
// pButtons is reported and leaves no buttons, and a Value past the buttons is refused.
TEST_F(ChoiceForm, ButtonsAtDesignTimeAndInvalidButtons) {
  start(true, 0);
  vbhost::FormRec* form = load(R"(Begin Form Design
   Width = 3000
   Height = 2000
   Begin DB_RadioGroup Group
      Left = 150
      Top = 150
      Width = 2400
      Height = 1200
   End
End
)");
  const HCTL group = control(form, "Group");
  shot(form, "db_radio_design");
  EXPECT_EQ(host_->property(group, "pButtons"), "");
  host_->clearRecords();
  EXPECT_EQ(host_->setProperty(group, "pButtons", "Yes,Y;;No,N"), 0);
  ASSERT_FALSE(host_->basicErrors().empty());
  EXPECT_EQ(host_->basicErrors().back().id, kMsgBadButtons);
  EXPECT_EQ(host_->setProperty(group, "pButtons", "Yes,Y;No,N"), 0);
  EXPECT_NE(host_->setProperty(group, "Value", "2"), 0);
  EXPECT_EQ(host_->setProperty(group, "Value", "1"), 0);
  EXPECT_EQ(host_->property(group, "Value"), "1");
}

// Moving the window copies the rows that stay visible: Bob's picture passes to the row above, and
// moving back shows it in its own row again.
TEST_F(ChoiceForm, PicturesMoveWithTheirRows) {
  staff();
  start(false, 1);
  vbhost::FormRec* form = load(R"(Begin Form Photos
   Width = 4000
   Height = 3000
   Begin Connect Connect1
      pSource = "dBASEFile"
      pAutoLogon = False
   End
   Begin Query Query1
      pConnectName = "Connect1"
      pTables = "STAFF"
   End
   Begin DB_Picture Photo
      Index = 0
      Width = 900
      Height = 900
      pQueryName = "Query1"
      pQueryExpr = "PHOTO"
      pStretch = -1
   End
   Begin DB_Picture Photo
      Index = 1
      Left = 1200
      Width = 900
      Height = 900
      pQueryName = "Query1"
      pQueryExpr = "PHOTO"
      pStretch = -1
   End
End
)");
  const HCTL query = control(form, "Query1"), first = control(form, "Photo(0)"), second = control(form, "Photo(1)");
  ASSERT_EQ(FLOGON(control(form, "Connect1")), 0);
  const int16_t h = ZBEXECSQL(vbcGetQueryHdbc(query),
                              ("UPDATE STAFF SET PHOTO = '" + bitmapHex(4, 4) + "' WHERE NAME = 'Bob'").c_str());
  ASSERT_NE(h, 0);
  ZBENDSQL(h);
  ASSERT_EQ(FDOQUERY(query), 0);
  EXPECT_EQ(host_->property(first, "Picture"), "0");
  const std::string bobs = host_->property(second, "Picture");
  ASSERT_NE(bobs, "0");
  ASSERT_EQ(FNEXT(query), 0);
  EXPECT_EQ(host_->property(first, "Picture"), bobs) << "the row above takes Bob's picture";
  EXPECT_EQ(host_->property(second, "Picture"), "0") << "Cid has none";
  shot(form, "db_picture_rows");
  ASSERT_EQ(FPREVIOUS(query), 0);
  EXPECT_NE(host_->property(second, "Picture"), "0");
}

// A row copy that the host refuses midway still ends with the source row's state in the
// destination, never the state of a copy under way (8), for every kind that copies.
TEST_F(ChoiceForm, RefusedRowCopyLeavesTheSourceState) {
  start(false, 1);
  vbhost::FormRec* form = load(R"(Begin Form Copies
   Begin DB_Text Text1
      Index = 0
   End
   Begin DB_Text Text1
      Index = 1
   End
   Begin DB_Check Check1
      Index = 0
   End
   Begin DB_Check Check1
      Index = 1
   End
   Begin DB_Picture Photo
      Index = 0
   End
   Begin DB_Picture Photo
      Index = 1
   End
End
)");
  for (const char* name : {"Text1", "Check1", "Photo"}) {
    SCOPED_TRACE(name);
    const std::string base(name);
    const HCTL destination = control(form, (base + "(0)").c_str()), source = control(form, (base + "(1)").c_str());
    vbcSetFieldWord(destination, kOffFieldRecState, kRowStateShown);
    vbcSetFieldWord(source, kOffFieldRecState, kRowStateChanged);
    {
      const ctltest::RefusingHost refusing(host_->services());
      vbcFieldMoveRow(destination, source);
    }
    EXPECT_EQ(vbcFieldWord(destination, kOffFieldRecState), kRowStateChanged);
  }
}

}  // namespace ctl_choice_form_test
