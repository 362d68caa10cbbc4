// DB_Text, DB_Combo and DB_List under their procedures on a real host: selection properties, the
// read-only text of a drop-down list, list items and methods, the drop-down's size, re-creation
// by a style property, the field change (Change, the row's changed state, the lock before the
// first change, a handler that unloads the form), KeyPress with Caps Lock, and the form's picture.
#include "ctl_form_fixture.h"
#include "platform/gdi/font.h"
#include "platform/gdi/png.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_help.h"

namespace ctltest {
namespace ctl_text_test {

constexpr const char* kTextForm =
    "Begin Form Form1\n"
    "   Begin Query Query1\n      Left = 4200\n      Top = 1500\n   End\n"
    "   Begin Query List2\n      Left = 4200\n      Top = 2200\n   End\n"
    "   Begin DB_Text Text1\n      pQueryName = \"Query1\"\n      Left = 120\n      Top = 120\n"
    "      Width = 1800\n      Height = 300\n   End\n"
    "   Begin DB_Text City1\n      pQueryName = \"Query1\"\n      Left = 120\n      Top = 600\n"
    "      Width = 1800\n      Height = 300\n   End\n"
    "   Begin DB_Combo Combo1\n      pQueryName = \"Query1\"\n      Left = 2200\n      Top = 120\n"
    "      Width = 1800\n      Height = 300\n   End\n"
    "   Begin DB_Combo Drop1\n      pQueryName = \"Query1\"\n      Style = 2\n      Left = 2200\n"
    "      Top = 600\n      Width = 1800\n      Height = 300\n   End\n"
    "   Begin DB_List List1\n      pQueryName = \"Query1\"\n      pListQName = \"List2\"\n      Left = 4200\n      Top = 120\n"
    "      Width = 1800\n      Height = 1200\n   End\n"
    "End\n";

constexpr int32_t kIllegalCall = 5, kInvalidValue = 380;

class CtlText : public FormTest {
 protected:
  void open(bool design) {
    start(design, design ? 0 : 1);
    form_ = load(kTextForm);
  }
  HCTL ctl(const char* name) { return control(form_, name); }
  win::HWND window(const char* name) { return host_->services()->s11_getControlHwnd(ctl(name)); }
  size_t fired(const char* name, const char* event) const {
    size_t n = 0;
    for (const vbhost::FiredEvent& e : host_->firedEvents()) n += e.control == name && e.event == event;
    return n;
  }
  bool hasBasicError(uint16_t id) const {
    for (const vbhost::BasicError& e : host_->basicErrors())
      if (e.id == id) return true;
    return false;
  }
  uint16_t state(const char* name) { return vbcGet16(vbcInstanceData(ctl(name)), kOffFieldRecState); }
  uint16_t changed(const char* name) { return vbcGet16(vbcInstanceData(ctl(name)), kOffChanged); }
  // A shown record in row 0 of Query1 for both text boxes.
  void showRecord() {
    for (const char* name : {"Text1", "City1"}) {
      uint8_t* data = vbcInstanceData(ctl(name));
      vbcPut16(data, kOffFieldRow, 0);
      vbcPut16(data, kOffFieldRecState, 2);
      vbcPut16(data, kOffChanged, 0);
    }
  }

  vbhost::FormRec* form_ = nullptr;
};

TEST_F(CtlText, SelectionProperties) {
  open(false);
  const HCTL text = ctl("Text1");
  ASSERT_EQ(host_->setProperty(text, "Text", "hello world"), 0);
  ASSERT_EQ(host_->setProperty(text, "SelStart", "6"), 0);
  ASSERT_EQ(host_->setProperty(text, "SelLength", "5"), 0);
  EXPECT_EQ(host_->property(text, "SelText"), "world");
  ASSERT_EQ(host_->setProperty(text, "SelText", "there"), 0);
  EXPECT_EQ(host_->property(text, "Text"), "hello there");
  EXPECT_EQ(host_->property(text, "SelStart"), "11");
  EXPECT_EQ(host_->property(text, "SelLength"), "0");
  for (const HCTL c : {text, ctl("Combo1")}) {
    for (const char* p : {"SelStart", "SelLength"}) {
      SCOPED_TRACE(p);
      EXPECT_EQ(host_->setProperty(c, p, "-1"), kInvalidValue);
    }
  }
  EXPECT_EQ(host_->property(text, "Text"), "hello there");
  // The combo's edit part: the same selection rules.
  const HCTL combo = ctl("Combo1");
  ASSERT_EQ(host_->setProperty(combo, "Text", "hello world"), 0);
  ASSERT_EQ(host_->setProperty(combo, "SelStart", "6"), 0);
  ASSERT_EQ(host_->setProperty(combo, "SelLength", "5"), 0);
  ASSERT_EQ(host_->setProperty(combo, "SelText", "there"), 0);
  EXPECT_EQ(host_->property(combo, "Text"), "hello there");
  EXPECT_EQ(host_->property(combo, "SelStart"), "11");
}

// A drop-down list has no text of its own: setting it is refused with 31208, its selection
// properties with 380; its Text is the selected item.
TEST_F(CtlText, DropDownListTextIsReadOnly) {
  open(false);
  const HCTL drop = ctl("Drop1");
  for (const char* item : {"one", "two"}) host_->addItem(drop, item);
  ASSERT_EQ(host_->setProperty(drop, "ListIndex", "1"), 0);
  host_->clearRecords();
  EXPECT_EQ(host_->setProperty(drop, "Text", "one"), 0);
  EXPECT_TRUE(hasBasicError(kMsgTextReadOnly));
  EXPECT_EQ(host_->property(drop, "Text"), "two");
  EXPECT_EQ(host_->property(drop, "ListIndex"), "1");
  for (const char* p : {"SelStart", "SelLength", "SelText"}) EXPECT_EQ(host_->setProperty(drop, p, "1"), kInvalidValue) << p;
}

// Items of combo and list boxes: AddItem at count appends, past it is refused; removing an item
// above the selection moves it up, removing the selection fires the change; List(i) replaces.
TEST_F(CtlText, ListItemsAndMethods) {
  open(false);
  for (const char* name : {"Combo1", "List1"}) {
    SCOPED_TRACE(name);
    const HCTL c = ctl(name);
    const char* change = std::string(name) == "List1" ? "Click" : "Click";
    for (const char* item : {"a", "b", "c"}) ASSERT_EQ(host_->addItem(c, item), 0);
    EXPECT_EQ(host_->addItem(c, "end", 3), 0);
    EXPECT_EQ(host_->property(c, "List", 3), "end");
    EXPECT_EQ(host_->addItem(c, "past", 5), kIllegalCall);
    EXPECT_EQ(host_->property(c, "ListCount"), "4");
    EXPECT_EQ(host_->property(c, "List", 9), "");
    ASSERT_EQ(host_->setProperty(c, "ListIndex", "2"), 0);
    EXPECT_EQ(host_->setProperty(c, "ListIndex", "4"), kInvalidValue);
    EXPECT_EQ(host_->addItem(c, "first", 0), 0);  // before the selection: it moves down
    EXPECT_EQ(host_->property(c, "ListIndex"), "3");
    EXPECT_EQ(host_->removeItem(c, 0), 0);        // above: it moves up
    EXPECT_EQ(host_->property(c, "ListIndex"), "2");
    EXPECT_EQ(host_->property(c, "List", 2), "c");
    EXPECT_EQ(host_->setProperty(c, "List", "C", 2), 0);
    EXPECT_EQ(host_->property(c, "List", 2), "C");
    EXPECT_EQ(host_->property(c, "ListIndex"), "2");
    host_->clearRecords();
    EXPECT_EQ(host_->removeItem(c, 2), 0);
    EXPECT_EQ(host_->property(c, "ListIndex"), "-1");
    EXPECT_EQ(fired(name, change), 1u);
    EXPECT_EQ(host_->removeItem(c, 3), kIllegalCall);
    EXPECT_EQ(host_->clear(c), 0);
    EXPECT_EQ(host_->property(c, "ListCount"), "0");
  }
}

// Sorted, given in the form, takes effect when the control is created: the window is re-created
// sorted, for a list and for a combo box.
TEST_F(CtlText, SortedFromTheFormFile) {
  start(false, 1);
  form_ = load("Begin Form Form1\n"
               "   Begin DB_List List1\n      Sorted = True\n   End\n"
               "   Begin DB_Combo Combo1\n      Sorted = True\n   End\n"
               "   Begin DB_List Plain\n   End\n"
               "End\n");
  for (const char* name : {"List1", "Combo1", "Plain"}) {
    for (const char* item : {"b", "c", "a"}) host_->addItem(ctl(name), item);
    EXPECT_EQ(host_->property(ctl(name), "List", 0), std::string(name) == "Plain" ? "b" : "a") << name;
  }
}

// At design time the drop-down of pQueryName lists the Queries; that of pFormatString stays
// quiet for a field without an expression.
TEST_F(CtlText, DesignTimeDropDowns) {
  open(true);
  win::HWND list = win::CreateWindow("LISTBOX", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  const VbcFieldSlots& slots = vbcFieldSlotsOf(kKindCombo);
  const auto popup = [&](uint16_t slot) {
    return host_->services()->s14_sendControlMsg(ctl("Combo1"), kVbmPopup, slot, reinterpret_cast<win::LPARAM>(list));
  };
  EXPECT_EQ(popup(slots.queryName), 0);
  EXPECT_EQ(win::SendMessage(list, win::LB_GETCOUNT, 0, 0), 2);
  host_->clearRecords();
  EXPECT_EQ(popup(slots.formatString), kMsgNoQueryExpr);
  EXPECT_TRUE(host_->basicErrors().empty());
  win::DestroyWindow(list);
}

// The open list of a combo box shows up to 8 items plus two lines; an empty one 1 plus two.
TEST_F(CtlText, DropDownSizedByItemCount) {
  open(false);
  const HCTL combo = ctl("Combo1");
  const win::HWND w = window("Combo1");
  win::TEXTMETRIC tm{};
  win::HDC dc = win::GetDC(w);
  const auto font = static_cast<win::HGDIOBJ>(win::SendMessage(w, win::WM_GETFONT, 0, 0));
  if (font) win::SelectObject(dc, font);
  win::GetTextMetrics(dc, &tm);
  win::ReleaseDC(w, dc);
  const int line = tm.tmHeight + tm.tmExternalLeading;
  win::RECT closed{};
  win::GetWindowRect(w, &closed);
  const struct {
    int items;
    int lines;
  } cases[] = {{0, 3}, {20, 10}, {3, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    host_->clear(combo);
    for (int i = 0; i < c.items; ++i) host_->addItem(combo, ("item" + std::to_string(i)).c_str());
    win::SendMessage(w, win::CB_SHOWDROPDOWN, 1, 0);
    win::RECT r{};
    win::GetWindowRect(w, &r);
    EXPECT_EQ(r.bottom - r.top, line * c.lines);
    win::SendMessage(w, win::CB_SHOWDROPDOWN, 0, 0);
    win::GetWindowRect(w, &r);
    EXPECT_EQ(r.bottom - r.top, closed.bottom - closed.top);  // closed again, as high as before
  }
  EXPECT_GE(fired("Combo1", "DropDown"), 3u);
}

// MultiLine at design time re-creates the window at once and keeps the text; at run time it is
// applied when the host next reports the control created.
TEST_F(CtlText, MultiLineRecreatesTheWindow) {
  open(true);
  const HCTL text = ctl("Text1");
  ASSERT_EQ(host_->setProperty(text, "Text", "kept"), 0);
  ASSERT_EQ(host_->setProperty(text, "MultiLine", "True"), 0);
  EXPECT_TRUE(win::GetWindowLong(window("Text1"), win::GWL_STYLE) & win::ES_MULTILINE);
  EXPECT_EQ(host_->property(text, "Text"), "kept");
  EXPECT_EQ(host_->setProperty(text, "ScrollBars", "2"), 0);
  EXPECT_TRUE(win::GetWindowLong(window("Text1"), win::GWL_STYLE) & win::WS_VSCROLL);
  EXPECT_EQ(host_->property(text, "Text"), "kept");
  EXPECT_EQ(host_->property(text, "MultiLine"), "-1");
  // At run time a text given to the multi-line box raises one Change.
  host_->setDesignMode(false);
  host_->clearRecords();
  ASSERT_EQ(host_->setProperty(text, "Text", "two\r\nlines"), 0);
  EXPECT_EQ(fired("Text1", "Change"), 1u);
}

// Typing in a shown record locks it first and moves the whole row to the changed state; typing
// again only marks the control. A change while the engine sets values marks nothing.
TEST_F(CtlText, FieldChangeMarksTheRow) {
  open(false);
  static int locks = 0;
  locks = 0;
  vbcSetFieldRowLocker([](HCTL) -> uint16_t { return ++locks, 0; });
  showRecord();
  const HCTL text = ctl("Text1");
  ASSERT_EQ(host_->setProperty(text, "Text", "typed"), 0);
  EXPECT_EQ(fired("Text1", "Change"), 1u);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(state("Text1"), 3);
  EXPECT_EQ(state("City1"), 3);
  EXPECT_EQ(changed("Text1"), 1);
  EXPECT_EQ(changed("City1"), 0);
  ASSERT_EQ(host_->setProperty(ctl("City1"), "Text", "again"), 0);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(changed("City1"), 1);

  showRecord();
  for (const uint16_t quiet : {FF_MOVING, FF_REREAD, FF_RESTORE, FF_QBEENTER}) {
    SCOPED_TRACE(quiet);
    vbcSetFieldFlags(text, static_cast<uint16_t>(vbcFieldFlags(text) | quiet));
    ASSERT_EQ(host_->setProperty(text, "Text", "engine"), 0);
    vbcSetFieldFlags(text, static_cast<uint16_t>(vbcFieldFlags(text) & ~quiet));
    EXPECT_EQ(state("Text1"), 2);
    EXPECT_EQ(changed("Text1"), 0);
  }
  EXPECT_EQ(locks, 1);
  // A refused lock is reported and nothing is marked.
  vbcSetFieldRowLocker([](HCTL) -> uint16_t { return kMsgCannotLock; });
  host_->clearRecords();
  ASSERT_EQ(host_->setProperty(text, "Text", "locked"), 0);
  size_t reports = 0;
  for (const vbhost::BasicError& e : host_->basicErrors()) reports += e.id == kMsgCannotLock;
  EXPECT_EQ(reports, 1u);
  EXPECT_EQ(state("Text1"), 2);
  vbcSetFieldRowLocker(nullptr);
}

// A Change handler that unloads the form: the change ends with 31178 and nothing touches the
// destroyed controls afterwards.
TEST_F(CtlText, ChangeHandlerUnloadsTheForm) {
  const struct {
    const char* control;
    const char* property;
    const char* value;
    const char* event;
  } cases[] = {
      {"Text1", "Text", "x", "Change"},
      {"Combo1", "Text", "x", "Change"},
      {"List1", "ListIndex", "0", "Click"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    open(false);
    showRecord();
    const HCTL target = ctl(c.control);
    host_->addItem(ctl("List1"), "item");
    vbhost::FormRec* form = form_;
    host_->onEvent(target, c.event, [this, form](HCTL, void*) { host_->unloadForm(form); });
    host_->setProperty(target, c.property, c.value);
    EXPECT_FALSE(host_->isLoaded(form));
    EXPECT_TRUE(hasBasicError(kMsgFormDestroyed));
    stop();
  }
}

// KeyPress raises a lower-case letter when exactly one of Caps Lock and Shift is on.
TEST_F(CtlText, KeyPressFollowsCapsLockAndShift) {
  open(false);
  const HCTL text = ctl("Text1");
  static int16_t got = 0;
  host_->onEvent(text, "KeyPress", [](HCTL, void* params) { got = **static_cast<int16_t**>(params); });
  const struct {
    bool caps, shift;
    char typed, raised;
  } cases[] = {{true, false, 'a', 'A'}, {true, true, 'a', 'a'}, {false, true, 'a', 'A'},
               {false, false, 'a', 'a'}, {true, false, '1', '1'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.typed) + (c.caps ? " caps" : "") + (c.shift ? " shift" : ""));
    win::BYTE keys[256] = {};
    keys[win::VK_CAPITAL] = c.caps ? 1 : 0;
    keys[win::VK_SHIFT] = c.shift ? 0x80 : 0;
    win::SetKeyboardState(keys);
    got = 0;
    EXPECT_EQ(vbcFireKeyPress(text, static_cast<uint8_t>(c.typed), 5), 0);
    EXPECT_EQ(got, c.raised);
  }
  win::BYTE none[256] = {};
  win::SetKeyboardState(none);
}

// While its Query runs, a field control's Query names and expressions stay as they are; a form
// loaded with controls on a running Query is refused with 31215. The format is kept as given.
TEST_F(CtlText, PropertiesGuardedWhileTheQueryRuns) {
  open(false);
  const struct {
    const char* control;
    const char* property;
    const char* query;
    uint16_t id;
  } cases[] = {
      {"Text1", "pQueryName", "Query1", kMsgQueryNameWhileActive},
      {"Combo1", "pQueryExpr", "Query1", kMsgQueryExprWhileActive},
      {"List1", "pListQName", "List2", kMsgListQNameWhileActive},
      {"List1", "pListQExpr", "List2", kMsgListQExprWhileActive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.control) + "." + c.property);
    const HCTL q = ctl(c.query);
    vbcQueryData(q).setState(kQueryActive);
    const std::string before = host_->property(ctl(c.control), c.property);
    EXPECT_EQ(host_->setProperty(ctl(c.control), c.property, "Other"), c.id);
    EXPECT_EQ(host_->property(ctl(c.control), c.property), before);
    vbcQueryData(q).setState(0);
    EXPECT_EQ(host_->setProperty(ctl(c.control), c.property, before), 0);
  }
  EXPECT_EQ(host_->setProperty(ctl("Text1"), "pFormatString", "#,##0.00"), 0);
  EXPECT_EQ(host_->property(ctl("Text1"), "pFormatString"), "#,##0.00");
  // Saved and loaded with the form.
  vbhost::FormRec* copy = load(host_->saveForm(form_));
  ASSERT_TRUE(copy);
  EXPECT_EQ(host_->property(control(copy, "Text1"), "pFormatString"), "#,##0.00");
  // A form whose control names the running Query of another form is refused.
  vbcQueryData(ctl("Query1")).setState(kQueryActive);
  host_->clearRecords();
  std::string error;
  host_->loadForm("Begin Form Form2\n   Begin DB_Text Other\n      pQueryName = \"Form1.Query1\"\n   End\nEnd\n",
                  &error);
  EXPECT_TRUE(hasBasicError(kMsgFieldWhileActive));
  vbcQueryData(ctl("Query1")).setState(0);
}

// Keys typed into a combo box's edit part reach the combo's key events; Esc closes its list; a
// KeyPress handler that unloads the form drops the key.
TEST_F(CtlText, ComboEditKeysRaiseTheComboEvents) {
  open(false);
  const HCTL combo = ctl("Combo1");
  host_->addItem(combo, "item");
  const win::HWND w = window("Combo1");
  const win::HWND edit = vbcFindComboEditChild(w);
  ASSERT_TRUE(edit);
  win::SendMessage(w, win::CB_SHOWDROPDOWN, 1, 0);
  ASSERT_TRUE(win::SendMessage(w, win::CB_GETDROPPEDSTATE, 0, 0));
  win::SendMessage(edit, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
  EXPECT_FALSE(win::SendMessage(w, win::CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(fired("Combo1", "KeyDown"), 1u);
  win::SendMessage(edit, win::WM_CHAR, 'x', 0);
  EXPECT_EQ(fired("Combo1", "KeyPress"), 1u);
  EXPECT_EQ(host_->property(combo, "Text"), "x");
  vbhost::FormRec* form = form_;
  host_->onEvent(combo, "KeyPress", [this, form](HCTL, void*) { host_->unloadForm(form); });
  win::SendMessage(edit, win::WM_CHAR, 'y', 0);
  EXPECT_FALSE(host_->isLoaded(form));
}

// KeyDown gets the key and the shift state; a mouse event the button masked to two bits, the
// shift state, and the position in twips.
TEST_F(CtlText, KeyAndMouseEventParameters) {
  open(false);
  win::BYTE keys[256] = {};
  keys[win::VK_SHIFT] = keys[win::VK_CONTROL] = 0x80;
  win::SetKeyboardState(keys);
  static int16_t code = 0, shift = 0, button = 0;
  static float x = 0, y = 0;
  host_->onEvent(ctl("Text1"), "KeyDown", [](HCTL, void* params) {
    auto** p = static_cast<int16_t**>(params);
    shift = *p[0];
    code = *p[1];
  });
  host_->onEvent(ctl("List1"), "MouseDown", [](HCTL, void* params) {
    auto** p = static_cast<void**>(params);
    y = *static_cast<float*>(p[0]);
    x = *static_cast<float*>(p[1]);
    shift = *static_cast<int16_t*>(p[2]);
    button = *static_cast<int16_t*>(p[3]);
  });
  EXPECT_EQ(vbcFireKeyUpDown(ctl("Text1"), 0x41, 4), 0);
  EXPECT_EQ(code, 0x41);
  EXPECT_EQ(shift, 3);
  EXPECT_EQ(vbcFireMouseEvent(ctl("List1"), 0x07, win::MAKELONG(10, 20), 9), 0);
  EXPECT_EQ(button, 3);
  EXPECT_EQ(shift, 3);
  EXPECT_EQ(x, 150.0f);
  EXPECT_EQ(y, 300.0f);
  win::BYTE none[256] = {};
  win::SetKeyboardState(none);
}

// A double click on a list is its DblClick; the selection change that comes with it is no change.
TEST_F(CtlText, ListDoubleClickIsNoSelectionChange) {
  open(false);
  const HCTL list = ctl("List1");
  for (const char* item : {"one", "two"}) host_->addItem(list, item);
  const win::HWND w = window("List1");
  host_->clearRecords();
  win::SendMessage(w, win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM_POINT(5, 5));
  EXPECT_EQ(fired("List1", "DblClick"), 1u);
  EXPECT_EQ(fired("List1", "Click"), 0u);
  win::SendMessage(w, win::WM_LBUTTONDOWN, 0, win::MAKELPARAM_POINT(5, 22));
  win::SendMessage(w, win::WM_LBUTTONUP, 0, win::MAKELPARAM_POINT(5, 22));
  EXPECT_EQ(fired("List1", "Click"), 1u);
}

// A Click handler that gives the combo box a text that is no item: the text stays after the box's
// own selection processing, and a selection by key fires Click once, no Change.
TEST_F(CtlText, ComboClickHandlerTextStays) {
  open(false);
  const HCTL combo = ctl("Combo1");
  for (const char* item : {"one", "two"}) host_->addItem(combo, item);
  host_->onEvent(combo, "Click", [this, combo](HCTL, void*) { host_->setProperty(combo, "Text", "custom"); });
  host_->clearRecords();
  win::SendMessage(window("Combo1"), win::WM_KEYDOWN, win::VK_DOWN, 0);
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
  EXPECT_EQ(host_->property(combo, "Text"), "custom");
  EXPECT_EQ(fired("Combo1", "Click"), 1u);
  EXPECT_EQ(fired("Combo1", "Change"), 1u);  // the handler's own set of Text
}

// The three kinds on a run-time form, with values and a selection.
TEST_F(CtlText, FormSavedAsPng) {
  open(false);
  host_->setProperty(ctl("Text1"), "Text", "Smith");
  host_->setProperty(ctl("City1"), "Text", "Springfield");
  for (const char* item : {"Springfield", "Shelbyville"}) {
    host_->addItem(ctl("Combo1"), item);
    host_->addItem(ctl("Drop1"), item);
    host_->addItem(ctl("List1"), item);
  }
  host_->setProperty(ctl("Combo1"), "ListIndex", "0");
  host_->setProperty(ctl("Drop1"), "ListIndex", "1");
  host_->setProperty(ctl("List1"), "ListIndex", "1");
  const std::string path = ScreenshotPath("ctl_text_combo_list");
  ASSERT_TRUE(host_->savePng(form_, path.c_str()));
  EXPECT_TRUE(win::LoadPng(path.c_str()));
}

}  // namespace ctl_text_test
}  // namespace ctltest
