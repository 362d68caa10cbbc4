// Name resolution through the registry: case-blind references, control arrays, names qualified
// with a form, two instances of one form, destroyed controls and forms, names too long for their
// buffers, and the design-time name lists.
#include <string>

#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/tests/ctl_fixture.h"

namespace ctltest {
namespace {

// Adds the lookups that the name tests share. Controls come from the host by the names the form
// text gave them, so each test can compare what the registry resolves with a handle got another
// way.
class ControlRegistry : public ControlTest {
 protected:
  // A missing control is reported under its name but does not end the test, so the checks that
  // follow it run with handle 0.
  HCTL ctl(vbhost::FormRec* f, const char* name) {
    HCTL h = host().control(f, name);
    EXPECT_NE(h, 0u) << name;
    return h;
  }
  // The control a field control's reference resolves to; 0 with the error.
  HCTL resolve(HCTL field, const char* reference, uint16_t* error = nullptr) {
    // Starting from 0 makes a refused reference compare as 0 even when the call leaves its output
    // alone.
    HCTL query = 0;
    uint16_t e = vbcResolveQueryName(field, reference, &query);
    if (error) *error = e;
    return query;
  }
  // Counts one of the two form lists of the current task. The list is fetched through the task
  // slot on each call, so the count is right after every load and unload.
  size_t forms(bool primaries) {
    VbcFormList& list = *vbcTaskSlot()->formList;
    return (primaries ? list.primaries : list.duplicates).count();
  }
};

// A bare name is searched only in the form of the control that refers to it: QueryB exists in
// Other, yet from Orders it needs the form's name in front. Leading blanks are not skipped, so "
// Query1" finds nothing.
TEST_F(ControlRegistry, ReferencesResolveCaseBlindWithinAndAcrossForms) {
  vbhost::FormRec* orders = load(formText("Orders"));
  vbhost::FormRec* other = load(formText("Other", "QueryB"));
  HCTL text = ctl(orders, "Text1"), query = ctl(orders, "Query1"), otherQuery = ctl(other, "QueryB");
  const struct {
    const char* reference;
    HCTL expected;
  } cases[] = {
      {"Query1", query},       {"QUERY1", query},          {"  Query1", 0},
      {"orders.query1", query}, {"Other.QueryB", otherQuery}, {"QueryB", 0},
      {"Other.Query1", 0},      {"Text1", 0} /* not a Query */, {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    uint16_t error = 0;
    EXPECT_EQ(resolve(text, c.reference, &error), c.expected);
    // A row with no expected control must also give the name error, so a new row needs only its
    // reference and the handle or 0.
    EXPECT_EQ(error, c.expected ? 0 : kMsgBadQueryName);
  }
  // This check starts from a handle instead of a name, and answers a text control with a message
  // of its own, not the one for a bad name.
  EXPECT_EQ(vbcCheckQueryControl(query), 0);
  EXPECT_EQ(vbcCheckQueryControl(text), kMsgNotQueryControl);
  EXPECT_EQ(vbcFindFormOfControl(text), host().formHandle(orders));
  // A form is not a control of any form, so its own handle gives 0.
  EXPECT_EQ(vbcFindFormOfControl(host().formHandle(orders)), 0u);
}

// The index belongs to an array member's name, both when the name is written out and when a
// reference is read. A control without an index keeps its bare name.
TEST_F(ControlRegistry, ArrayMembersAreNamedWithTheirIndex) {
  vbhost::FormRec* f = load(
      "Begin Form Grid\n"
      "   Begin Query QArr\n      Index = 2\n   End\n"
      "   Begin Query QArr\n      Index = 0\n   End\n"
      "   Begin DB_Text T\n      Index = 3\n   End\n"
      "   Begin DB_Text Plain\n   End\n"
      "End\n");
  HCTL text = ctl(f, "T(3)"), plain = ctl(f, "Plain"), q2 = ctl(f, "QArr(2)"), q0 = ctl(f, "QArr(0)");
  // Here kind 2 selects the list that holds the text controls and kind 1 the list that holds the
  // Queries. An item is found only through the list of its own kind.
  EXPECT_STREQ(vbcControlIndexName(true, vbcFindItemByHandle(text, vbcListForKind(2))), "T(3)");
  EXPECT_STREQ(vbcControlIndexName(true, vbcFindItemByHandle(plain, vbcListForKind(2))), "Plain");
  EXPECT_EQ(resolve(text, "QArr(2)"), q2);
  EXPECT_EQ(resolve(text, "qarr(0)"), q0);
  EXPECT_EQ(resolve(text, "QArr"), 0u) << "an array member needs its index";
  char name[kVbcNameBytes * 2];
  ASSERT_TRUE(vbcQualifiedControlName(name, sizeof name, vbcFindItemByHandle(q2, vbcListForKind(1))));
  EXPECT_STREQ(name, "Grid.QArr(2)");
  // "Grid.QArr(2)" is 12 characters and needs 13 bytes with its terminator, so 8 bytes must make
  // the call fail rather than give a shortened name that could match another control.
  EXPECT_FALSE(vbcQualifiedControlName(name, 8, vbcFindItemByHandle(q2, vbcListForKind(1)))) << "refused, not cut";
}

// Form names are compared without case, so "orders" counts as a second instance of "Orders". A
// reference looks in the instance of its own control first, and only other forms are sent to the
// primary.
TEST_F(ControlRegistry, TwoInstancesOfAFormBindWithinTheirOwnInstance) {
  vbhost::FormRec* first = load(formText("Orders"));
  vbhost::FormRec* second = load(formText("orders"));
  vbhost::FormRec* third = load(formText("Report", "QueryR"));
  EXPECT_EQ(forms(true), 2u);
  EXPECT_EQ(forms(false), 1u) << "the second instance is a duplicate";
  HCTL q1 = ctl(first, "Query1"), q2 = ctl(second, "Query1");
  EXPECT_EQ(resolve(ctl(first, "Text1"), "Query1"), q1);
  EXPECT_EQ(resolve(ctl(second, "Text1"), "Query1"), q2);
  // Naming the form does not lead out of the instance: the duplicate's text still gets the
  // duplicate's Query.
  EXPECT_EQ(resolve(ctl(second, "Text1"), "Orders.Query1"), q2);
  EXPECT_EQ(resolve(ctl(third, "Text1"), "Orders.Query1"), q1) << "another form binds to the primary instance";

  // The primary goes first: its record stays for the duplicate, and both go with the duplicate.
  host().unloadForm(first);
  // The two primaries are Report and the record of the unloaded Orders, which the duplicate still
  // depends on.
  EXPECT_EQ(forms(true), 2u);
  EXPECT_EQ(resolve(ctl(second, "Text1"), "Query1"), q2);
  // Once the primary instance is gone, other forms get nothing for its name. They are not passed
  // on to the duplicate's Query, although that one is still loaded.
  EXPECT_EQ(resolve(ctl(third, "Text1"), "Orders.Query1"), 0u);
  host().unloadForm(second);
  EXPECT_EQ(forms(true), 1u);
  EXPECT_EQ(forms(false), 0u);
  host().unloadForm(third);
  EXPECT_EQ(forms(true), 0u);
  // Unloading the forms must also take their controls out of the field and Query lists, or later
  // lookups would meet handles of controls that are gone.
  EXPECT_EQ(vbcTaskSlot()->fieldList->count(), 0);
  EXPECT_EQ(vbcTaskSlot()->queryList->count(), 0);
}

TEST_F(ControlRegistry, ADestroyedControlNoLongerResolves) {
  vbhost::FormRec* f = load(formText("Orders"));
  HCTL text = ctl(f, "Text1"), query = ctl(f, "Query1");
  // Resolving once beforehand shows that the 0 below comes from destroying the Query and not from
  // a reference that never worked.
  ASSERT_EQ(resolve(text, "Query1"), query);
  host().unloadControl(query);
  EXPECT_EQ(resolve(text, "Query1"), 0u);
  EXPECT_EQ(vbcCheckQueryControl(query), kMsgNotQueryControl);
  // Re-creating a window keeps the control registered.
  S().s13_getControlModel(text)->windowStyle |= win::WS_VSCROLL;
  vbcRecreateControlWindow(text);
  // The item is still found under the same handle, so destroying the old window on the way must
  // not be taken for the end of the control.
  EXPECT_NE(vbcFindItemByHandle(text, vbcListForKind(2)), nullptr);
}

TEST_F(ControlRegistry, NamesTooLongForTheirBuffersAreRefused) {
  vbhost::FormRec* f = load("Begin Form F\n"
                            "   Begin Query QA\n      Index = 3\n   End\n"
                            "   Begin Query QB\n      Index = 3\n   End\n"
                            "   Begin DB_Text T\n   End\n"
                            "End\n");
  // Names as long as the host keeps them (79 characters) come from renaming at design time.
  const std::string fits(76, 'q'), tooLong(77, 'r');
  // The handles are taken under the design names, before the renames below change what the
  // controls are called.
  HCTL text = ctl(f, "T"), fitting = ctl(f, "QA(3)"), longer = ctl(f, "QB(3)");
  // Property 0 is the control's name, as the lookup by the new name shows. With "(3)" added the
  // first name has 79 characters and the second 80, so the limit lies exactly between them.
  ASSERT_EQ(S().s4_setControlProperty(fitting, 0, reinterpret_cast<intptr_t>(fits.c_str())), 0);
  ASSERT_EQ(S().s4_setControlProperty(longer, 0, reinterpret_cast<intptr_t>(tooLong.c_str())), 0);
  EXPECT_EQ(resolve(text, (fits + "(3)").c_str()), fitting);
  uint16_t error = 0;
  EXPECT_EQ(resolve(text, (tooLong + "(3)").c_str(), &error), 0u) << "the name and its index do not fit";
  EXPECT_EQ(error, kMsgBadQueryName);
  // Both the form part and the control part are 500 characters long. The reference must be refused
  // without either part overrunning the buffer it is split into.
  const std::string reference = std::string(500, 'F') + "." + std::string(500, 'q');
  EXPECT_EQ(resolve(text, reference.c_str()), 0u);
}

// Names are listed in the form in which a reference from this control would have to write them:
// bare for its own form, which comes first, and qualified for the others.
TEST_F(ControlRegistry, DesignTimeListsNameControlsAsSeenFromTheControl) {
  vbhost::FormRec* orders = load(formText("Orders"));
  load(formText("Other", "QueryB"));
  // Both calls append to this one list box, so the expected names are the Queries followed by the
  // Connects.
  win::HWND list = win::CreateWindow("ListBox", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  vbcListQueryNames(ctl(orders, "Text1"), list);
  vbcListConnectNames(ctl(orders, "Text1"), list);
  std::vector<std::string> names;
  for (int i = 0; i < win::SendMessage(list, win::LB_GETCOUNT, 0, 0); ++i) {
    // LB_GETTEXT is given no buffer size, so the buffer has to be larger than the longest name
    // listed.
    char text[200] = {};
    win::SendMessage(list, win::LB_GETTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
    names.emplace_back(text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Query1", "Other.QueryB", "Connect1", "Other.Connect1"}));
}

}  // namespace
}  // namespace ctltest
