// Forms holding Connect and Query controls: read from a text form file, logged on and off through
// the action functions, saved and loaded back with the same properties, and drawn at design time.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "ctl_form_fixture.h"
#include "platform/gdi/png.h"
#include "platform/gdi/surface.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"

namespace ctltest {
namespace {

constexpr const char* kOrdersForm = R"(Begin Form Orders
   Caption = "Orders"
   Width = 4800
   Height = 2400
   Begin Connect Connect1
      Left = 300
      Top = 300
      Width = 900
      Height = 900
      pSource = "dBASEFile"
      pAutoLogon = False
      pErrorOption = 2
   End
   Begin Query Query1
      Left = 1500
      Top = 300
      Width = 900
      Height = 900
      pConnectName = "Connect1"
      pTables = "NUMS"
      pWhere = "ID > 1"
      pErrorOption = 2
   End
End
)";

class CtlForm : public FormTest {
 protected:
  std::string writeFormFile(const char* text) const {
    const std::filesystem::path path = folder_ / "ORDERS.FRM";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  vbhost::FormRec* loadFile(const std::string& path) {
    std::string error;
    vbhost::FormRec* form = host_->loadFormFile(path.c_str(), &error);
    EXPECT_NE(form, nullptr) << error;
    roundTrips_.built(*host_, form);
    return form;
  }
  static int rowsOf(int16_t hdbc) {
    const int16_t hstmt = ZBEXECSQL(hdbc, "SELECT ID FROM NUMS");
    if (hstmt == 0) return -1;
    int rows = 0;
    while (ZBFETCHNEXT(hstmt) == 0) ++rows;
    ZBENDSQL(hstmt);
    return rows;
  }
};

// A program finds the library's entries for forms under their upper-case names.
TEST(CtlExports, LibraryEntriesOfTheControls) {
  void* library = dlopen("libzblink.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (const char* name : {"VBINITCC", "VBTERMCC", "CONNECTCTLPROC", "QUERYCTLPROC", "FLOGON", "FLOGOFF"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(dlsym(library, name), nullptr);
  }
  dlclose(library);
}

// The form's Connect control logs on to the dBASE source when told to, its Query runs on that
// connection, and logging off ends it; refused calls fire eError on the Connect control.
TEST_F(CtlForm, TextFormFileLogonAndLogoff) {
  numbers(3);
  start(false, 1);
  vbhost::FormRec* form = loadFile(writeFormFile(kOrdersForm));
  const HCTL connect = control(form, "Connect1");
  const HCTL query = control(form, "Query1");
  EXPECT_EQ(host_->property(connect, "pMode"), "0") << "pAutoLogon is off";
  EXPECT_EQ(vbcGetQueryHdbc(query), 0);
  host_->clearRecords();

  ASSERT_EQ(FLOGON(connect), 0);
  EXPECT_TRUE(host_->firedEvents().empty());
  EXPECT_EQ(host_->property(connect, "pMode"), "1");
  const VbcConnRecord* record = vbcConnectData(connect).record();
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->source, "dBASEFile");
  EXPECT_STREQ(record->ownerName, "Orders.Connect1");
  EXPECT_EQ(record->flags & (kConnRunTime | kConnDesignTime), kConnRunTime);
  const int16_t hdbc = record->hdbc;
  EXPECT_EQ(vbcGetQueryHdbc(query), hdbc);
  EXPECT_EQ(rowsOf(hdbc), 3);

  EXPECT_EQ(FLOGON(connect), kMsgAlreadyConnected);
  EXPECT_EQ(errorEvents("Connect1"), 1u);
  EXPECT_EQ(host_->property(connect, "pError"), std::to_string(kMsgAlreadyConnected));

  ASSERT_EQ(FLOGOFF(connect), 0);
  EXPECT_EQ(host_->property(connect, "pMode"), "0");
  EXPECT_EQ(host_->property(connect, "pError"), "0") << "cleared by the call";
  EXPECT_EQ(vbcConnectData(connect).record(), nullptr);
  EXPECT_EQ(vbcTaskSlot()->connectionList->count(), 0u);
  EXPECT_EQ(rowsOf(hdbc), -1) << "the connection is closed";
  EXPECT_EQ(vbcGetQueryHdbc(query), 0);

  host_->clearRecords();
  EXPECT_EQ(FLOGOFF(connect), kMsgLogoffNoConnection);
  EXPECT_EQ(errorEvents("Connect1"), 1u);
  EXPECT_EQ(FLOGON(query), kMsgNotConnectControl);
  EXPECT_EQ(errorEvents("Query1"), 1u);
  EXPECT_EQ(host_->basicErrors().size(), 2u) << "every refusal is handed to Basic";
}

// Logging off ends the active queries on that connection; unloading a Query ends its own.
TEST_F(CtlForm, LogoffAndUnloadEndActiveQueries) {
  numbers(3);
  start(false, 1);
  vbhost::FormRec* form = loadFile(writeFormFile(kOrdersForm));
  const HCTL connect = control(form, "Connect1");
  const HCTL query = control(form, "Query1");
  auto activate = [&] {
    const int16_t hstmt = ZBEXECSQL(vbcGetQueryHdbc(query), "SELECT ID FROM NUMS");
    vbcQueryData(query).setHstmt(hstmt);  // as the query engine leaves an active query
    vbcQueryData(query).setState(kQueryActive);
    return hstmt;
  };
  ASSERT_EQ(FLOGON(connect), 0);
  int16_t hstmt = activate();
  ASSERT_NE(hstmt, 0);
  EXPECT_EQ(host_->property(query, "pMode"), "1");
  ASSERT_EQ(FLOGOFF(connect), 0);
  EXPECT_EQ(vbcQueryData(query).hstmt(), 0);
  EXPECT_EQ(host_->property(query, "pMode"), "0");
  EXPECT_EQ(host_->property(query, "pRecCount"), "-1");
  EXPECT_EQ(ZBFETCHNEXT(hstmt), 4101) << "the statement is gone";

  ASSERT_EQ(FLOGON(connect), 0);
  hstmt = activate();
  host_->unloadControl(query);
  EXPECT_EQ(ZBFETCHNEXT(hstmt), 4101);
}

// Saved and loaded back, both controls keep every property they save.
TEST_F(CtlForm, SavedAndLoadedBackWithEqualProperties) {
  start(true);
  vbhost::FormRec* form = loadFile(writeFormFile(kOrdersForm));
  const HCTL connect = control(form, "Connect1");
  const HCTL query = control(form, "Query1");
  ASSERT_EQ(host_->setProperty(connect, "pLogonInfo", "UID=ann"), 0);
  ASSERT_EQ(host_->setProperty(connect, "pLogonOption", "1"), 0);
  ASSERT_EQ(host_->setProperty(connect, "pEscEnabled", "True"), 0);
  ASSERT_EQ(host_->setProperty(query, "pDistinct", "True"), 0);
  ASSERT_EQ(host_->setProperty(query, "pQueryType", "1"), 0);
  const std::string saved = host_->saveForm(form);
  const struct {
    const char* control;
    std::vector<const char*> properties;
  } checks[] = {
      {"Connect1", {"pSource", "pLogonInfo", "pLogonOption", "pAutoLogon", "pEscEnabled", "pErrorOption", "Left"}},
      {"Query1", {"pConnectName", "pTables", "pWhere", "pDistinct", "pQueryType", "pErrorOption", "pVersion", "Top"}},
  };
  std::vector<std::string> before;
  for (const auto& c : checks)
    for (const char* p : c.properties) before.push_back(host_->property(control(form, c.control), p));
  host_->unloadForm(form);

  form = load(saved);
  ASSERT_NE(form, nullptr) << saved;
  size_t i = 0;
  for (const auto& c : checks)
    for (const char* p : c.properties) {
      SCOPED_TRACE(std::string(c.control) + "." + p);
      EXPECT_EQ(host_->property(control(form, c.control), p), before[i++]);
    }
  EXPECT_EQ(host_->saveForm(form), saved);
}

// The README's example form, as its program loads it at run time and in the design environment,
// loads again from the text it saves.
TEST_F(CtlForm, TheExampleFormLoadsBackFromItsSavedText) {
  const std::string example =
      (std::filesystem::path(__FILE__).parent_path() / "../../../examples/data/ORDERS.FRM").lexically_normal().string();
  for (bool design : {false, true}) {
    SCOPED_TRACE(design);
    start(design, design ? 0 : 1);
    vbhost::FormRec* form = loadFile(example);
    ASSERT_NE(form, nullptr);
    EXPECT_NE(host_->control(form, "QTY(1)"), 0u);
    EXPECT_TRUE(vbtest::loadsBack(*host_, form));
    host_->unloadForm(form);
    stop();
  }
}

// At design time the form shows both controls with their pictures and names.
TEST_F(CtlForm, DesignTimeFormSavedAsPng) {
  start(true);
  vbhost::FormRec* form = loadFile(writeFormFile(kOrdersForm));
  const std::string path = ScreenshotPath("ctl_connect_query_form");
  ASSERT_TRUE(host_->savePng(form, path.c_str()));
  std::unique_ptr<win::Surface> picture = win::LoadPng(path.c_str());
  ASSERT_TRUE(picture);
  // Each control's corner shows its picture's background colour.
  win::RECT frame{};
  win::RECT client{};
  win::GetWindowRect(host_->formWindow(form), &frame);
  win::HWND connectWindow = host_->services()->s11_getControlHwnd(control(form, "Connect1"));
  win::GetWindowRect(connectWindow, &client);
  EXPECT_EQ(picture->pixel(client.left - frame.left + 1, client.top - frame.top + 1), 0x008080u);
}

}  // namespace
}  // namespace ctltest
