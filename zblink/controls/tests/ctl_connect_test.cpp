// The Connect control: the logon string per pLogonOption and mode (written into a block of exactly
// its size), the retry with the logon dialog, the default dBASE connection older Query controls
// share, pSource refused while logged on, logoff with rollback, the connection that survives a run
// in the design environment, and passwords kept out of what is shown and saved.
#include <cstring>
#include <memory>

#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_connection_text.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "platform/user/controls.h"
#include "platform/user/queue.h"

namespace ctltest {
namespace {

std::string connectForm(const char* source, const char* info, int option, bool autoLogon,
                        const char* extra = "") {
  std::string text = "Begin Form Form1\n   Begin Connect Connect1\n";
  if (source) text += std::string("      pSource = \"") + source + "\"\n";
  if (info) text += std::string("      pLogonInfo = \"") + info + "\"\n";
  text += "      pLogonOption = " + std::to_string(option) + "\n";
  text += std::string("      pAutoLogon = ") + (autoLogon ? "True" : "False") + "\n   End\n";
  return text + extra + "End\n";
}

TEST(CtlLogonText, FillsABlockOfExactlyItsSize) {
  const struct {
    const char* info;
    bool dialog;
    const char* text;
  } cases[] = {
      {nullptr, false, "LOGN=Test"},
      {"", true, "LOGN=Test;DLG=1"},
      {"UID=ann", false, "LOGN=Test;UID=ann"},
      {"UID=ann", true, "LOGN=Test;UID=ann;DLG=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const VbcLogonParts parts{"Test", c.info, c.dialog};
    const size_t size = vbcLogonTextSize(parts);
    EXPECT_EQ(size, std::strlen(c.text) + 1);
    auto block = std::make_unique<char[]>(size);  // the sanitizer sees a byte past it
    EXPECT_STREQ(vbcWriteLogonText(block.get(), size, parts), c.text);
  }
}

TEST(CtlLogonText, LogonItemsWithoutPasswords) {
  MemPool pool = MEMINIT(0);
  const struct {
    const char* info;
    const char* shown;
  } cases[] = {
      {"UID=ann;PWD=secret", "UID=ann"},
      {"pwd=x;UID=ann;Password='a;b';DB=sales", "UID=ann;DB=sales"},
      {"DBPWD={x;y}", ""},
      {"UID=ann;;", "UID=ann"},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    char* shown = vbcLogonInfoWithoutSecrets(pool, c.info);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown, c.shown);
    MEMFREE(pool, shown);
  }
  MEMTERM(pool);
}

class CtlConnect : public FormTest {};

// Every pLogonOption in both modes: the logon strings, and the retry with the dialog allowed for
// option 0 only. The driver sees mode 2 (dialogs allowed) when the string holds ";DLG=1"; the
// manager then hands it the string without its LOGN and DLG items.
TEST_F(CtlConnect, LogonStringsPerOptionAndMode) {
  ini("ZBTST", "ConnectResult", "3");
  ini("ZBTST", "ConnectText", "logon refused");
  const struct {
    int option;
    bool design;
    std::vector<std::string> logons;
  } cases[] = {
      {0, false, {"mode=1 str=LOGN=Test;UID=ann", "mode=2 str=UID=ann;"}},
      {1, false, {"mode=2 str=UID=ann;"}},
      {2, false, {"mode=1 str=LOGN=Test;UID=ann"}},
      {0, true, {"mode=2 str=UID=ann;", "mode=2 str=UID=ann;"}},
      {1, true, {"mode=2 str=UID=ann;"}},
      {2, true, {"mode=2 str=UID=ann;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + (c.design ? " design" : " run"));
    start(c.design);
    vbhost::FormRec* form = load(connectForm("Test", "UID=ann", c.option, false));
    const HCTL connect = control(form, "Connect1");
    const size_t from = journal().size();
    EXPECT_NE(FLOGON(connect), 0);
    EXPECT_EQ(testLogons(from), c.logons);
    EXPECT_EQ(host_->property(connect, "pMode"), "0");
    host_->unloadForm(form);
    stop();
  }
}

TEST_F(CtlConnect, CancelledLogonIsNotRetried) {
  ini("ZBTST", "ConnectResult", "-4");
  start(false);
  const HCTL connect = control(load(connectForm("Test", nullptr, 0, false)), "Connect1");
  const size_t from = journal().size();
  EXPECT_EQ(FLOGON(connect), kMsgLogonCancelled);
  EXPECT_EQ(testLogons(from).size(), 1u);
  EXPECT_EQ(host_->property(connect, "pError"), std::to_string(kMsgLogonCancelled));
}

TEST_F(CtlConnect, LogonWithoutSourceIsRefused) {
  start(false);
  const HCTL connect = control(load(connectForm(nullptr, nullptr, 0, false)), "Connect1");
  EXPECT_EQ(FLOGON(connect), kMsgBadSource);
  EXPECT_EQ(FLOGON(0), kMsgNoConnectControl);
  EXPECT_EQ(FLOGOFF(connect), kMsgLogoffNoConnection);
}

TEST_F(CtlConnect, AutoLogonAtRunTimeAndSecondLogonRefused) {
  start(false, 1);
  vbhost::FormRec* form = load(connectForm("Test", nullptr, 2, true));
  const HCTL connect = control(form, "Connect1");
  EXPECT_EQ(host_->property(connect, "pMode"), "1");
  host_->clearRecords();
  EXPECT_EQ(FLOGON(connect), kMsgAlreadyConnected);
  EXPECT_EQ(errorEvents("Connect1"), 1u);
  EXPECT_EQ(FLOGOFF(connect), 0);
  EXPECT_EQ(host_->property(connect, "pMode"), "0");
  EXPECT_EQ(FLOGOFF(connect), kMsgLogoffNoConnection);
}

// pSource cannot change under a run-time logon; at design time the change logs the old one off.
TEST_F(CtlConnect, SourceRefusedWhileLoggedOnAtRunTime) {
  start(false, 1);
  const HCTL connect = control(load(connectForm("Test", nullptr, 2, true)), "Connect1");
  EXPECT_EQ(host_->setProperty(connect, "pSource", "dBASEFile"), kMsgSourceWhileLoggedOn);
  EXPECT_EQ(host_->property(connect, "pSource"), "Test");
  EXPECT_EQ(host_->property(connect, "pError"), std::to_string(kMsgSourceWhileLoggedOn));
  EXPECT_EQ(FLOGOFF(connect), 0);
  EXPECT_EQ(host_->setProperty(connect, "pSource", "dBASEFile"), 0);
  EXPECT_EQ(host_->property(connect, "pSource"), "dBASEFile");
}

TEST_F(CtlConnect, SourceChangeAtDesignTimeLogsOff) {
  start(true);
  const HCTL connect = control(load(connectForm("Test", nullptr, 2, false)), "Connect1");
  ASSERT_EQ(FLOGON(connect), 0);
  const int16_t hdbc = vbcConnectData(connect).record()->hdbc;
  EXPECT_EQ(host_->setProperty(connect, "pSource", "dBASEFile"), 0);
  EXPECT_EQ(vbcConnectData(connect).record(), nullptr);
  EXPECT_EQ(ZBDISCONNECT(hdbc), 4101) << "the old connection is closed";
}

// Logging off inside a transaction with a change rolls the change back and says so.
TEST_F(CtlConnect, LogoffRollsBackAnOpenTransaction) {
  numbers(2);
  start(false, 1);
  const HCTL connect = control(load(connectForm("dBASEFile", nullptr, 2, true)), "Connect1");
  VbcConnRecord* record = vbcConnectData(connect).record();
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(ZBBEGINTRAN(record->hdbc), 0);
  const int16_t change = ZBEXECSQL(record->hdbc, "SELECT ID, NAME FROM NUMS");
  ASSERT_EQ(ZBFETCHNEXT(change), 0);
  ASSERT_EQ(ZBLOCKREC(change), 0);
  ASSERT_EQ(ZBPUTCHAR(change, 2, "", "Gone"), 0);
  ASSERT_EQ(ZBUPDATE(change), 0);
  ZBENDSQL(change);
  record->flags |= kConnTranBegun | kConnTranWritten;  // as the transaction functions mark it
  host_->clearRecords();
  EXPECT_EQ(FLOGOFF(connect), 0);
  EXPECT_EQ(host_->property(connect, "pError"), std::to_string(kMsgRolledBack));
  EXPECT_EQ(errorEvents("Connect1"), 1u);
  const int16_t hdbc = ZBCONNECT("LOGN=dBASEFile");
  const int16_t read = ZBEXECSQL(hdbc, "SELECT NAME FROM NUMS");
  ASSERT_EQ(ZBFETCHNEXT(read), 0);
  char name[21] = "";
  ZBVALCHARBUF(read, name, 1, "", 20);
  EXPECT_EQ(std::string(name).substr(0, 6), "name1 ");
  ZBENDSQL(read);
  ZBDISCONNECT(hdbc);
}

// In the design environment a run's logoff keeps the connection open; the next run of the form
// adopts it by the control's qualified name instead of logging on again.
TEST_F(CtlConnect, ConnectionSurvivesARunInTheDesignEnvironment) {
  start(false, 0);
  const std::string text = connectForm("Test", nullptr, 2, true);
  vbhost::FormRec* form = load(text);
  const int16_t hdbc = vbcConnectData(control(form, "Connect1")).record()->hdbc;
  const size_t from = journal().size();
  host_->unloadForm(form);
  EXPECT_TRUE(host_->basicErrors().empty()) << "pAutoLogon true: logged off silently";
  const HCTL again = control(form = load(text), "Connect1");
  ASSERT_NE(vbcConnectData(again).record(), nullptr);
  EXPECT_EQ(vbcConnectData(again).record()->hdbc, hdbc);
  EXPECT_EQ(host_->property(again, "pMode"), "1");
  EXPECT_TRUE(testLogons(from).empty());
  host_->unloadForm(form);
  stop();  // the task's end logs off for good
  EXPECT_NE(journal().find("DBCLOSE", from), std::string::npos);
}

// A compiled program disconnects at unload; with pAutoLogon 0 it says that it did.
TEST_F(CtlConnect, UnloadAtRunTimeLogsOff) {
  start(false, 1);
  vbhost::FormRec* form = load(connectForm("Test", nullptr, 2, false));
  const HCTL connect = control(form, "Connect1");
  ASSERT_EQ(FLOGON(connect), 0);
  const size_t from = journal().size();
  host_->unloadForm(form);
  EXPECT_NE(journal().find("DBCLOSE", from), std::string::npos);
  ASSERT_EQ(host_->basicErrors().size(), 1u);
  EXPECT_EQ(host_->basicErrors()[0].id, kMsgAutoLogoff);
}

// Two Query controls of older forms without a connection name share one default connection; a
// Query placed anew has none.
TEST_F(CtlConnect, OlderQueriesShareTheDefaultDbaseConnection) {
  start(false, 1);
  vbhost::FormRec* form = load(
      "Begin Form Form1\n"
      "   Begin Query Query1\n      pVersion = 1\n   End\n"
      "   Begin Query Query2\n      pVersion = 1\n   End\n"
      "   Begin Query Query3\n      pVersion = 2\n   End\n"
      "End\n");
  int16_t one = 0, two = 0, three = 0;
  EXPECT_EQ(vbcGetQueryConnection(control(form, "Query1"), &one), 0);
  EXPECT_EQ(vbcGetQueryConnection(control(form, "Query2"), &two), 0);
  EXPECT_NE(one, 0);
  EXPECT_EQ(one, two);
  VbcConnRecord* record = vbcConnectionOfOwner(kVbcDefaultOwner);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->hdbc, one);
  EXPECT_STREQ(record->source, kVbcDefaultSource);
  EXPECT_EQ(record->flags & (kConnRunTime | kConnDesignTime), kConnRunTime | kConnDesignTime);
  EXPECT_EQ(vbcTaskSlot()->connectionList->count(), 1u);
  EXPECT_EQ(vbcGetQueryConnection(control(form, "Query3"), &three), kMsgNoConnection);
}

// A renamed Connect control keeps its connection under its new name.
TEST_F(CtlConnect, RenameMovesTheConnectionsOwnerName) {
  start(true);
  const HCTL connect = control(load(connectForm("Test", nullptr, 2, false)), "Connect1");
  ASSERT_EQ(FLOGON(connect), 0);
  EXPECT_STREQ(vbcConnectData(connect).record()->ownerName, "Form1.Connect1");
  ASSERT_EQ(host_->setProperty(connect, "Name", "Orders"), 0);
  EXPECT_STREQ(vbcConnectData(connect).record()->ownerName, "Form1.Orders");
  EXPECT_EQ(vbcConnectionOfOwner("form1.orders"), vbcConnectData(connect).record());
}

// The drop-down of pSource lists the data sources of the controls' section.
TEST_F(CtlConnect, SourceDropDownListsTheSources) {
  start(true);
  win::HWND list = win::CreateWindow("ListBox", "", win::WS_CHILD, 0, 0, 100, 100,
                                     host_->formWindow(load(connectForm("Test", nullptr, 2, false))), nullptr,
                                     nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(vbcFillSourceList(list), 3);
  std::vector<std::string> names;
  for (int i = 0; i < win::SendMessage(list, win::LB_GETCOUNT, 0, 0); ++i) {
    char name[64] = "";
    win::SendMessage(list, win::LB_GETTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(name));
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"dBASEFile", "Test"}));
}

// The password item of pLogonInfo is used to log on but neither read back nor saved.
TEST_F(CtlConnect, PasswordsAreNotShownOrSaved) {
  start(true);
  vbhost::FormRec* form = load(connectForm("Test", "UID=ann;PWD=secret", 2, false));
  const HCTL connect = control(form, "Connect1");
  EXPECT_EQ(host_->property(connect, "pLogonInfo"), "UID=ann");
  const std::string saved = host_->saveForm(form);
  EXPECT_EQ(saved.find("secret"), std::string::npos) << saved;
  EXPECT_NE(saved.find("pLogonInfo = \"UID=ann\""), std::string::npos) << saved;
  const size_t from = journal().size();
  ASSERT_EQ(FLOGON(connect), 0);
  ASSERT_EQ(testLogons(from).size(), 1u);
  EXPECT_NE(testLogons(from)[0].find("PWD=secret"), std::string::npos);
}

// A failed logon's message, here a driver's that repeats the logon items, masks the password.
TEST_F(CtlConnect, FailedLogonMasksThePassword) {
  ini("ZBTST", "ConnectResult", "3");
  ini("ZBTST", "ConnectErrorCode", "4");
  ini("ZBTST", "ConnectNative", "1017");
  ini("ZBTST", "ConnectText", "logon refused for UID=ann;PWD=secret");
  start(false, 1);
  const HCTL connect = control(load(connectForm("Test", "UID=ann;PWD=secret", 2, false)), "Connect1");
  EXPECT_NE(FLOGON(connect), 0);
  const std::string text = host_->property(connect, "pErrorText");
  EXPECT_NE(text.find("UID=ann"), std::string::npos) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  for (const vbhost::BasicError& e : host_->basicErrors()) EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;
  for (const win::MessageBoxCall& box : win::RecordedMessageBoxes())
    EXPECT_EQ(box.text.find("secret"), std::string::npos) << box.text;
}

}  // namespace
}  // namespace ctltest
