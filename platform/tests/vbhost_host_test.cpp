// The control host driven by a small test library: registration keeps the host's own copies,
// forms load in the order controls rely on, properties follow their flags, events reach handlers
// that may unload their form, handles die with what they name, forms survive a save and load, and
// a malformed text form makes nothing.
#include <filesystem>

#include "platform/gdi/png.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/task.h"
#include "platform/user/script.h"
#include "platform/tests/form_round_trip.h"
#include "platform/vbhost/host.h"
#include "user_test_support.h"
#include "vbhost_test_library.h"

using namespace vbtest;

namespace {

// Drives a control host through its service table and its direct calls, with a small library of
// test controls on the other side. A test loads a text form, usually this one, and compares what
// the library logged, what the host reports and what lies in the controls' instance bytes. The
// fixture gives each test a fresh host with the models registered. At teardown it checks the forms
// that were loaded through it for a faithful save and load, which must happen while the host still
// exists. Handles are looked up again after each unload, since the tests expect dead ones to give
// null, 0 or an error and not a crash.
constexpr const char* kTwoControls = R"(Begin Form Orders
   Caption = "Orders"
   Width = 4800
   Height = 3000
   Begin TstBox Box1
      Left = 300
      Top = 300
      Width = 2400
      Height = 450
      Text = "first"
      pLabel = "Label ""one"""
      pCount = 4
      pMode = 2
      pOwn = #03616263
      Tag = "t"
   End
   Begin TstPlain Plain1
      Index = 2
      Left = 300
      Top = 1200
      pNote = "note"
   End
End
)";

class VbHost : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The library and its log are shared by the tests, so entries of an earlier one are dropped
    // first.
    library().log.clear();
    // The second argument is design mode: this host reports mode 1, while the one made with false
    // further down reports 2.
    host_ = std::make_unique<vbhost::Host>(0x0200, true);
    ASSERT_TRUE(registerModels());
  }
  void TearDown() override {
    // The check needs the living host, so it comes before the reset. The pointer is null if setup
    // stopped before the host was made.
    if (host_) roundTrips_.check(*host_);
    // The host goes before the base class destroys the task's remaining windows, so that windows
    // are not pulled away under a living host.
    host_.reset();
    UserTest::TearDown();
  }
  // Loads a form and registers it for the round-trip check at teardown. Messages of the load
  // itself stay in the log for the test to examine; only those added by the check's own saving are
  // cut off.
  vbhost::FormRec* Load(const char* text = kTwoControls) {
    std::string error;
    vbhost::FormRec* f = host_->loadForm(text, &error);
    EXPECT_TRUE(f) << error;
    const size_t logged = library().log.size();  // saving sends messages the tests do not expect
    roundTrips_.built(*host_, f);
    library().log.resize(logged);
    return f;
  }
  const VbHostServices& S() { return *host_->services(); }
  // Takes over the handle: the text is copied out before the handle is destroyed, so callers must
  // not use it afterwards. A handle without text gives an empty string.
  std::string Text(HSZ h) {
    std::string s = S().s8_derefHsz(h) ? S().s8_derefHsz(h) : "";
    S().s7_destroyHsz(h);
    return s;
  }
  std::unique_ptr<vbhost::Host> host_;
  vbtest::FormRoundTrips roundTrips_;
};

TEST_F(VbHost, RegistrationKeepsTheHostsOwnCopyAndVersion) {
  // The model is registered as TstBox, so this also checks that lookup ignores case.
  const VbModel* copy = host_->model("tstbox");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, &boxModel);
  // The record is static and shared with the other tests, so its flags are put back below. Leaving
  // them at 0 would change how pLabel behaves for every later host.
  uint32_t savedFlags = boxLabel.flags;
  boxLabel.flags = 0;  // the library changes its static record after registering
  // Looks at a property record and not only at the model, because a copy that still pointed at the
  // library's own property records would show the flags change to 0.
  const auto* label = static_cast<const VbProperty*>(copy->properties[kSlotLabel]);
  EXPECT_STREQ(label->name, "pLabel");
  EXPECT_EQ(label->flags, savedFlags);
  boxLabel.flags = savedFlags;
  EXPECT_EQ(S().s0_registerModel(nullptr, &boxModel), 0) << "a model registered twice";
  EXPECT_EQ(S().tableVersion, 0x0200);
  EXPECT_EQ(S().s47_getVersion(), 0x0200);

  // A 1.0 host in another task: its table has no version service, and its models are its own.
  win::SetCurrentTaskForTesting(611);
  {
    // Made while task 611 is current, so it becomes that task's host. The inner block ends its
    // life before the test switches back to task 0.
    vbhost::Host old(0x0100, false);
    EXPECT_EQ(vbhostServices(), old.services());
    EXPECT_EQ(old.services()->tableVersion, 0x0100);
    // The entry is null in a 1.0 table, so a library has to look at tableVersion before it calls
    // this service.
    EXPECT_EQ(old.services()->s47_getVersion, nullptr);
    EXPECT_EQ(old.services()->s18_getMode(), 2);
    // The model that the first host has just refused as a duplicate is accepted here, since each
    // host keeps its own registrations.
    EXPECT_NE(old.services()->s0_registerModel(nullptr, &boxModel), 0);
    EXPECT_NE(old.model("TstBox"), copy);
  }
  win::SetCurrentTaskForTesting(0);
  // Points the library at the fixture's host, because the table of the old host ended with the
  // block above.
  library().host = host_->services();
  EXPECT_EQ(S().s18_getMode(), 1);
}

TEST_F(VbHost, LoadSendsMessagesInOrderAndZeroesInstanceData) {
  vbhost::FormRec* f = Load();
  ASSERT_TRUE(f);
  // The form names the second control Plain1 with Index 2, so it is found as an array element with
  // the index in brackets.
  HCTL box = host_->control(f, "box1"), plain = host_->control(f, "Plain1(2)");
  ASSERT_TRUE(box && plain);
  const std::vector<win::UINT> boxOrder = {VBM_INITIALIZE, VBM_SETPROPERTYTEXT, VBM_SETPROPERTY, VBM_SETPROPERTYTEXT,
                                           VBM_SETPROPERTY, VBM_SETPROPERTYTEXT, VBM_LOADPROPERTY, VBM_CREATED, VBM_LOADED};
  std::vector<win::UINT> got;
  // Check messages and everything from VBM_REFLECT upwards are left out, so that only
  // initialisation, property setting and the end of loading are compared.
  for (win::UINT m : library().messagesOf(box))
    if (m != VBM_CHECKPROPERTY && m < VBM_REFLECT) got.push_back(m);
  EXPECT_EQ(got, boxOrder);
  // Every control is created before any is told the form is loaded.
  size_t lastCreated = 0, firstLoaded = SIZE_MAX;
  // Scans the whole log over both controls: the last VBM_CREATED must come before the first
  // VBM_LOADED. The order checked above already proves that the box received both.
  for (size_t i = 0; i < library().log.size(); ++i) {
    if (library().log[i].message == VBM_CREATED) lastCreated = i;
    if (library().log[i].message == VBM_LOADED) firstLoaded = std::min(firstLoaded, i);
  }
  EXPECT_LT(lastCreated, firstLoaded);

  // Apart from the string handle in bytes 2 to 5, nothing was set in the first eight bytes, so
  // they must read as zero and not as leftover memory.
  const auto* data = static_cast<const uint8_t*>(S().s1_deref(plain));
  for (int i = 0; i < 8; ++i) {
    if (i >= 2 && i <= 5) continue;  // pNote's string handle
    EXPECT_EQ(data[i], 0) << "byte " << i;
  }
  const auto* boxData = static_cast<const uint8_t*>(S().s1_deref(box));
  // The kind is put together from two bytes, low byte first.
  EXPECT_EQ(boxData[0] | boxData[1] << 8, kBoxKind);
  EXPECT_EQ(boxData[kOffLong], 7) << "the record's default";
  EXPECT_EQ(boxData[kOffMode], 2);
  EXPECT_EQ(library().own[box], "abc");
  // Doubled quotes inside quoted form text stand for one quote each.
  EXPECT_EQ(host_->property(box, "pLabel"), "Label \"one\"");
  EXPECT_EQ(host_->property(box, "Text"), "first");
  EXPECT_EQ(host_->property(plain, "Index"), "2");
}

TEST_F(VbHost, PropertiesFollowTheirFlags) {
  vbhost::FormRec* f = Load();
  HCTL box = host_->control(f, "Box1");
  // One attempt to set a slot: the value passed, the error code expected back, and the property's
  // text afterwards.
  struct Case {
    const char* name;
    uint16_t slot;
    intptr_t value;
    uint16_t result;
    const char* after;
  };
  // The rows share one control and run in order, so each sees what earlier ones left. Setting
  // pCount to 9 works, then -1 is refused with 380 and the 9 stays; pMode 3 is refused and keeps
  // the 2 from the form.
  const Case cases[] = {
      {"checked and stored", kSlotCount, 9, 0, "9"},
      {"refused by the check", kSlotCount, -1, 380, "9"},
      {"enumeration past its maximum", kSlotMode, 3, 380, "2"},
      {"enumeration at its maximum", kSlotMode, 0, 0, "0"},
      {"host-held", kSlotHidden, -1, 0, "-1"},
      {"32-bit", kSlotLong, 70000, 0, "70000"},
      {"standard Width", kSlotWidth, 1500, 0, "1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library().log.clear();
    EXPECT_EQ(S().s4_setControlProperty(box, c.slot, c.value), c.result);
    // Only slots from kSlotLabel up to kSlotTag have a property record in the model. For a
    // standard one such as Width the pointer is null, and then neither message may be sent.
    const VbProperty* p = c.slot < kSlotTag && c.slot >= kSlotLabel
                              ? static_cast<const VbProperty*>(S().s13_getControlModel(box)->properties[c.slot]) : nullptr;
    std::vector<win::UINT> msgs = library().messagesOf(box);
    bool checked = std::count(msgs.begin(), msgs.end(), VBM_CHECKPROPERTY) > 0;
    bool told = std::count(msgs.begin(), msgs.end(), VBM_SETPROPERTY) > 0;
    EXPECT_EQ(checked, p && (p->flags & VB_PF_CHECK_MSG));
    // The control is told of a new value only when its flag asks for it and the value was
    // accepted. A refused value may cause a check, but no set message.
    EXPECT_EQ(told, p && (p->flags & VB_PF_SET_MSG) && c.result == 0);
    EXPECT_EQ(host_->property(box, p ? p->name : "Width"), c.after);
  }
  HSZ h = 0;
  // The service writes a string handle that the caller then owns; Text reads it and destroys it.
  ASSERT_EQ(S().s5_getControlProperty(box, kSlotLabel, &h), 0);
  EXPECT_EQ(Text(h), "Label \"one\"");
  EXPECT_EQ(S().s4_setControlProperty(box, 99, 0), 381);
  // String values travel as pointers in the integer parameter.
  EXPECT_EQ(S().s4_setControlProperty(box, kSlotLabel, reinterpret_cast<intptr_t>("new")), 0);
  const auto* data = static_cast<const uint8_t*>(S().s1_deref(box));
  // The handle is read byte by byte, low byte first, so its offset needs no alignment. The top
  // byte is widened to HSZ before the shift, because shifting it as an int could run into the sign
  // bit.
  HSZ stored = data[kOffLabel] | data[kOffLabel + 1] << 8 | data[kOffLabel + 2] << 16 | static_cast<HSZ>(data[kOffLabel + 3]) << 24;
  EXPECT_STREQ(S().s8_derefHsz(stored), "new") << "a string in the instance data is a string handle";
  host_->setDesignMode(false);
  // The same property is refused on the program's path and accepted on the control's path in the
  // next check, so the run-time rule has to depend on who asks.
  EXPECT_EQ(host_->setProperty(box, "pLong", "1"), 5) << "read-only at run time for the program";
  EXPECT_EQ(S().s4_setControlProperty(box, kSlotLong, 2), 0) << "but not for the control";
  // The name is fixed at run time for the control too, and can change only after design mode is
  // back on.
  EXPECT_EQ(S().s4_setControlProperty(box, kSlotName, reinterpret_cast<intptr_t>("Renamed")), 5);
  host_->setDesignMode(true);
  EXPECT_EQ(S().s4_setControlProperty(box, kSlotName, reinterpret_cast<intptr_t>("Renamed")), 0) << "design time";
  char name[80];
  S().s42_getControlName(box, name);
  EXPECT_STREQ(name, "Renamed");
}

TEST_F(VbHost, ArraysAndMethodsGoToTheControl) {
  vbhost::FormRec* f = Load();
  HCTL box = host_->control(f, "Box1");
  EXPECT_EQ(host_->addItem(box, "a"), 0);
  EXPECT_EQ(host_->addItem(box, "c"), 0);
  // Inserted at index 1 the list becomes a, b, c. Index 9 lies beyond the end and gives error 5
  // without adding anything.
  EXPECT_EQ(host_->addItem(box, "b", 1), 0);
  EXPECT_EQ(host_->addItem(box, "x", 9), 5);
  EXPECT_EQ(host_->property(box, "List", 1), "b");
  EXPECT_EQ(host_->setProperty(box, "List", "B", 1), 0);
  // Index 7 is outside the three entries and gives 381, the same code as leaving the index out.
  EXPECT_EQ(host_->setProperty(box, "List", "z", 7), 381);
  EXPECT_EQ(host_->setProperty(box, "List", "z"), 381) << "an array needs an index";
  EXPECT_EQ(host_->removeItem(box, 0), 0);
  // Removing entry 0 takes away the a and moves the others up, with the B written a moment ago now
  // first.
  EXPECT_EQ(library().lists[box], (std::vector<std::string>{"B", "c"}));
  EXPECT_EQ(host_->clear(box), 0);
  EXPECT_TRUE(library().lists[box].empty());
  // TstPlain does not offer the method, so the call ends in an error.
  EXPECT_EQ(host_->addItem(host_->control(f, "Plain1(2)"), "a"), 5) << "no method by default";
}

TEST_F(VbHost, ControlsAndWindowsMapBothWaysUntilDestroyed) {
  vbhost::FormRec* first = Load();
  vbhost::FormRec* second = Load();
  HCTL a = host_->control(first, "Box1"), b = host_->control(second, "Box1");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b) << "two instances of one form";
  win::HWND wa = S().s11_getControlHwnd(a);
  EXPECT_EQ(S().s25_getHwndControl(wa), a);
  EXPECT_EQ(win::GetParent(wa), host_->formWindow(first));
  char cls[32];
  win::GetClassName(host_->formWindow(first), cls, sizeof cls);
  EXPECT_STREQ(cls, "ThunderForm");
  // The form has a handle of its own, so the lookup from window to handle works for forms as it
  // does for controls.
  const HCTL form = S().s25_getHwndControl(host_->formWindow(first));
  EXPECT_EQ(form, host_->formHandle(first)) << "a form's window gives the form";
  EXPECT_NE(form, host_->formHandle(second));
  EXPECT_EQ(S().s11_getControlHwnd(form), host_->formWindow(first));
  char formName[80];
  S().s42_getControlName(form, formName);
  EXPECT_STREQ(formName, "Orders");
  EXPECT_EQ(S().s1_deref(form), nullptr) << "a form has no instance data";
  EXPECT_EQ(host_->qualifiedName(host_->control(second, "plain1(2)")), "Plain1(2)");
  win::HWND read = nullptr;
  // Reading into a null destination is accepted for a valid slot, while the unknown slot 99 gives
  // 381.
  EXPECT_EQ(S().s5_getControlProperty(a, kSlotName, nullptr), 0);
  ASSERT_EQ(S().s5_getControlProperty(a, 99, &read), 381);
  EXPECT_FALSE(host_->property(host_->control(second, "Plain1(2)"), "hWnd").empty()) << "read at its full width";

  // Re-creation keeps the control with a window of the model's current style.
  S().s13_getControlModel(a)->windowStyle |= win::WS_VSCROLL;
  S().s12_recreateControlHwnd(a);
  // The old window handle is of no use after the re-creation, so it is fetched again. The
  // control's handle, its instance data and its text carry over.
  win::HWND again = S().s11_getControlHwnd(a);
  ASSERT_TRUE(again);
  EXPECT_TRUE(win::GetWindowLong(again, win::GWL_STYLE) & win::WS_VSCROLL);
  EXPECT_EQ(S().s25_getHwndControl(again), a);
  EXPECT_EQ(host_->property(a, "Text"), "first");

  // A form closed or destroyed through its window is unloaded with its controls.
  for (win::UINT how : {win::WM_CLOSE, win::WM_DESTROY}) {
    vbhost::FormRec* extra = Load();
    HCTL inside = host_->control(extra, "Box1");
    // Fetched before the unload, because the record may not be used for lookups once the form has
    // gone.
    const HCTL extraForm = host_->formHandle(extra);
    if (how == win::WM_CLOSE) win::SendMessage(host_->formWindow(extra), win::WM_CLOSE, 0, 0);
    else win::DestroyWindow(host_->formWindow(extra));
    EXPECT_FALSE(host_->isLoaded(extra));
    EXPECT_EQ(S().s1_deref(inside), nullptr);
    EXPECT_EQ(S().s11_getControlHwnd(extraForm), nullptr) << "a form's handle dies with it";
  }

  host_->unloadControl(a);
  EXPECT_EQ(S().s11_getControlHwnd(a), nullptr);
  EXPECT_EQ(S().s1_deref(a), nullptr);
  // Both directions of the mapping are cut: the old window no longer gives a control, just as the
  // control no longer gives a window.
  EXPECT_EQ(S().s25_getHwndControl(again), 0u);
  EXPECT_EQ(S().s4_setControlProperty(a, kSlotCount, 1), 5);
  EXPECT_TRUE(host_->isLoaded(second));
}

TEST_F(VbHost, EventsReachHandlersThatMayUnloadTheirControlOrForm) {
  // The first pass unloads only the control from inside its own event, the second the whole form.
  // In both, the control's procedure is still running when its data disappears.
  for (bool wholeForm : {false, true}) {
    SCOPED_TRACE(wholeForm ? "form" : "control");
    vbhost::FormRec* f = Load();
    HCTL box = host_->control(f, "Box1");
    // Drops events fired while loading, so that the count of one below belongs to this pass.
    host_->clearRecords();
    int16_t seen = 0;
    // The name is given in another case on purpose; the record below shows the event's own
    // spelling, eFire.
    host_->onEvent(box, "efire", [&](HCTL ctl, void* params) {
      seen = *static_cast<int16_t*>(params);
      EXPECT_EQ(ctl, box);
      if (wholeForm) host_->unloadForm(f);
      else host_->unloadControl(ctl);
    });
    // Both windows are fetched beforehand, since the control's handle gives nothing once the
    // handler has run.
    win::HWND w = S().s11_getControlHwnd(box);
    win::HWND form = win::GetParent(w);
    // The form reflects the control's notification; the control fires its event from it.
    win::SendMessage(form, win::WM_COMMAND, 0, reinterpret_cast<win::LPARAM>(w));
    EXPECT_EQ(seen, 3);
    // The library notes after firing whether its control still exists. A control has to ask this
    // before touching its data again.
    EXPECT_FALSE(library().aliveAfterEvent);
    EXPECT_EQ(host_->isLoaded(f), !wholeForm);
    EXPECT_EQ(win::IsWindow(form), !wholeForm);
    ASSERT_EQ(host_->firedEvents().size(), 1u);
    EXPECT_EQ(host_->firedEvents()[0].control, "Box1");
    EXPECT_EQ(host_->firedEvents()[0].event, "eFire");
    // On the second pass the form is already unloaded, so this also requires that unloading it
    // again does no harm.
    host_->unloadForm(f);
  }

  // Standard events come from the default processing of window messages.
  vbhost::FormRec* g = Load();
  HCTL other = host_->control(g, "Box1");
  win::SetFocus(S().s11_getControlHwnd(other));
  // Only the last record is looked at, since loading and focusing may have fired others before it.
  EXPECT_EQ(host_->firedEvents().back().event, "GotFocus");
  // An event number that the model does not have gives error 5 and fires nothing.
  EXPECT_EQ(S().s3_fireEvent(other, 7, nullptr), 5);
}

win::BOOL AnswerDialog(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM lParam) {
  // Ends the dialog while it is still being set up, so no input is needed. The result is the
  // parameter plus one: 41 comes back as 42, which shows that the parameter went in and the result
  // came out.
  if (message == win::WM_INITDIALOG) win::EndDialog(dialog, static_cast<int>(lParam) + 1);
  return message == win::WM_INITDIALOG;
}

TEST_F(VbHost, ModalDialogsRunOverTheForm) {
  static const win::DialogTemplate dialog{win::WS_POPUP | win::WS_CAPTION, 0, 0, 100, 50, "Ask", nullptr, 0, {}};
  static const win::DialogResource resources[] = {{"VBHOSTASK", &dialog}};
  win::RegisterDialogs(nullptr, resources);
  Load();
  EXPECT_EQ(S().s39_dialogBoxParam(nullptr, "vbhostask", AnswerDialog, 41), 42);
  // An unknown template gives -1, which a caller can tell apart from the result 42 above.
  EXPECT_EQ(S().s39_dialogBoxParam(nullptr, "nosuch", AnswerDialog, 0), -1);
}

TEST_F(VbHost, HandlesStringsErrorsUnitsAndPictures) {
  HSZ h = S().s6_createHsz(0, "text");
  EXPECT_STREQ(S().s9_lockHsz(h), "text");
  S().s10_unlockHsz(h);
  // An empty string still gets a handle that reads as empty text, unlike a destroyed handle, which
  // reads as null.
  HSZ empty = S().s6_createHsz(0, "");
  EXPECT_STREQ(S().s8_derefHsz(empty), "");
  S().s7_destroyHsz(h);
  EXPECT_EQ(S().s8_derefHsz(h), nullptr);
  // The same text is used again to tempt the host into reusing the freed handle. A stale copy of
  // the old handle must never name a new string.
  EXPECT_NE(S().s6_createHsz(0, "text"), h) << "a handle is never handed out twice";
  HLSTR b = S().s20_createHlstr("abcdef", 3);
  EXPECT_NE(b, 0u);
  S().s22_destroyHlstr(b);

  // Answers the box that the run-time error opens. The error must be both recorded by the host and
  // shown to the user, once each.
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  S().s37_runtimeError(31051, "Unable to allocate memory.");
  ASSERT_EQ(host_->basicErrors().size(), 1u);
  EXPECT_EQ(host_->basicErrors()[0].id, 31051);
  ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(win::RecordedMessageBoxes()[0].text, "Unable to allocate memory.");

  struct Unit {
    int pixels;
    int32_t twips;
  };
  // One pixel is 15 twips in both directions, so 640 pixels are 9600 twips, and negative values
  // keep their sign.
  for (Unit u : {Unit{0, 0}, Unit{1, 15}, Unit{640, 9600}, Unit{-2, -30}}) {
    EXPECT_EQ(S().s26_xPixelsToTwips(u.pixels), u.twips);
    EXPECT_EQ(S().s27_yPixelsToTwips(u.pixels), u.twips);
    EXPECT_EQ(S().s29_xTwipsToPixels(u.twips), u.pixels);
    EXPECT_EQ(S().s30_yTwipsToPixels(u.twips), u.pixels);
  }

  VbPicDesc bad{};
  // No picture may come from a description whose type is not accepted, so the result is 0.
  bad.type = 9;
  EXPECT_EQ(S().s32_allocPic(&bad), 0);
  HPIC pic = S().s36_picFromCf(win::CF_BITMAP, win::CreateBitmap(4, 4, 1, 24, nullptr));
  ASSERT_NE(pic, 0);
  VbPicDesc d{};
  S().s54_getPicDescEx(pic, &d, 0x200);
  EXPECT_EQ(d.type, 1);
  EXPECT_NE(d.bitmap, 0);
  S().s33_freePic(pic);
  // The description still holds the values of the living picture, so a type of 0 proves that the
  // service overwrote it for the freed one.
  S().s34_getPicDesc(pic, &d);
  EXPECT_EQ(d.type, 0);
}

TEST_F(VbHost, FormFileRoundTripKeepsEveryProperty) {
  vbhost::FormRec* f = Load();
  HCTL box = host_->control(f, "Box1");
  // The values are chosen to be hard to write as text: quotes here, a line break and quotes in
  // pLabel. The refused -7 must leave no trace in the saved form.
  ASSERT_EQ(host_->setProperty(box, "pOwn", "own \"text\""), 0);
  ASSERT_EQ(host_->setProperty(box, "pCount", "-7"), 380);
  ASSERT_EQ(host_->setProperty(box, "pCount", "12"), 0);
  ASSERT_EQ(host_->setProperty(box, "pLabel", "two\r\nlines \"quoted\""), 0);
  std::string saved = host_->saveForm(f);
  auto path = std::filesystem::temp_directory_path() / "vbhost_round_trip.frm";
  ASSERT_TRUE(host_->saveFormFile(f, path.string().c_str()));
  std::string error;
  vbhost::FormRec* back = host_->loadFormFile(path.string().c_str(), &error);
  ASSERT_TRUE(back) << error << "\n" << saved;
  std::filesystem::remove(path);
  // Saving the reloaded form must give the same text again, so nothing is lost, added or reordered
  // on the way.
  EXPECT_EQ(host_->saveForm(back), saved);
  HCTL again = host_->control(back, "Box1");
  for (const char* name : {"pOwn", "pCount", "pLabel", "pMode", "pLong", "Text", "Tag", "Left", "Height"})
    EXPECT_EQ(host_->property(again, name), host_->property(box, name)) << name;
  EXPECT_EQ(host_->property(host_->control(back, "Plain1(2)"), "pNote"), "note");
}

TEST_F(VbHost, MalformedTextFormsNameTheLineAndMakeNothing) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Lines are counted from 1. A missing End is reported at the line of the Begin it belongs to,
  // and a repeated name at the Begin of the second control, even when the Index line that causes
  // the clash comes later.
  const Case cases[] = {
      {"", "line 1: no form"},
      {"Begin Form F\n", "line 1: missing End"},
      {"Begin TstBox B\nEnd\n", "line 1: the outer Begin must be a Form"},
      {"Begin Form F\n  Begin TstBox\n  End\nEnd\n", "line 2: Begin needs a model and a name"},
      {"Begin Form F\n  Begin Nothing N1\n  End\nEnd\n", "line 2: unknown control model Nothing"},
      {"Begin Form F\n  Begin TstBox B\n    pLabel \"x\"\n  End\nEnd\n", "line 3: expected Property = value"},
      {"Begin Form F\n  Begin TstBox B\n    pLabel = \"x\n  End\nEnd\n", "line 3: unterminated text"},
      {"Begin Form F\n  Begin TstBox B\n    pNothing = 1\n  End\nEnd\n", "line 3: unknown property pNothing of TstBox"},
      {"Begin Form F\n  Begin TstBox B\n    pCount = \"four\"\n  End\nEnd\n", "line 3: text given for pCount"},
      {"Begin Form F\n  Begin TstBox B\n    pCount = #0102\n  End\nEnd\n", "line 3: bytes given for pCount"},
      {"Begin Form F\n  Begin TstBox B\n    pOwn = #0\n  End\nEnd\n", "line 3: odd number of hex digits"},
      {"Begin Form F\n  Begin TstBox B\n    pLabel = #\"4G\"\n  End\nEnd\n", "line 3: bad hex digit"},
      {"Begin Form F\n  Begin TstBox B\n    Index = -1\n  End\nEnd\n", "line 3: bad Index"},
      {"Begin Form F\n  Begin TstBox B\n    Begin TstBox C\n", "line 3: controls cannot hold controls"},
      {"Begin Form F\nEnd\nEnd\n", "line 3: text after the form's End"},
      {"Begin Form F\n  Color = 3\nEnd\n", "line 2: bad form property Color"},
      {"Begin Form F\n  Begin TstBox B\n    pOwn = \"refuse\"\n  End\nEnd\n", "line 3: property pOwn refused (error 380)"},
      {"Begin Form F\n  Begin TstBox B\n    pOwn = #05616263\n  End\nEnd\n", "line 3: property pOwn refused (error 5)"},
      {"Begin Form F\n  Begin TstBox B\n  End\n  Begin TstBox B\n  End\nEnd\n", "line 4: a second control named B"},
      // An Index given twice is the last one, for the name check as for the control made.
      {"Begin Form F\n  Begin TstPlain P\n    Index = 1\n    Index = 0\n  End\n  Begin TstPlain P\n    Index = 0\n  End\nEnd\n",
       "line 6: a second control named P"},
      {"Begin Form F\n  Begin TstPlain P\n    Index = 1\n  End\n  Begin TstPlain P\n    index = 2\n    INDEX = 1\n  End\nEnd\n",
       "line 5: a second control named P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(host_->loadForm(c.text, &error), nullptr);
    EXPECT_EQ(error, c.error);
    // Some refusals come from the control itself, such as error 380 for pOwn, when part of the
    // form may already exist. No form window may be left over after any of the cases.
    EXPECT_EQ(win::FindWindow("ThunderForm", nullptr), nullptr) << "no half-made form";
  }
}

// The control takes the last of two Index lines; the form saves one Index and loads back.
TEST_F(VbHost, AnIndexGivenTwiceIsTheLastOne) {
  // With the last Index counting, the controls become P(1) and P(0) and the form loads. If the
  // first counted, both would be P(0) and the load would fail as a duplicate.
  vbhost::FormRec* f = Load(
      "Begin Form F\n  Begin TstPlain P\n    Index = 0\n    Index = 1\n  End\n"
      "  Begin TstPlain P\n    Index = 0\n  End\nEnd\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(host_->qualifiedName(host_->control(f, "P(1)")), "P(1)");
  EXPECT_EQ(host_->qualifiedName(host_->control(f, "P(0)")), "P(0)");
  const std::string saved = host_->saveForm(f);
  // Looks for a second Index line directly below the first, at the indentation used for saved
  // properties.
  EXPECT_EQ(saved.find("Index = 0\n      Index"), std::string::npos) << saved;
  EXPECT_TRUE(loadsBack(*host_, f));
}

TEST_F(VbHost, FormWithTwoControlsSavesAsPng) {
  vbhost::FormRec* f = Load();
  std::string path = ScreenshotPath("vbhost_form_two_controls");
  ASSERT_TRUE(host_->savePng(f, path.c_str()));
  std::unique_ptr<win::Surface> picture = win::LoadPng(path.c_str());
  ASSERT_TRUE(picture);
  // The form is 4800 twips wide, so at 15 twips to the pixel the picture must be 320 pixels wide.
  EXPECT_EQ(picture->width(), 4800 / 15);
}

}  // namespace
