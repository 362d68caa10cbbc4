// The dBASE driver's options dialogs, asked for through CMGDLGBOX as a client does: each dialog
// shows the connection's settings, keys change them only when the dialog closes with OK (Cancel and
// Esc leave them), "Set Default" writes the driver's defaults, F1 and Help open the help file at
// the dialog's topic, and a kind with no dialog is an error. A picture of each dialog is left in
// build/screenshots. This binary links only libzmutl01.so: the driver is loaded by name.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/tests/cmg/dbf_cmg_fixture.h"
#include "zmutl01/include/zb_driver.h"
#include "zmutl01/tests/support/window_script.h"

namespace {

constexpr int kFormat2 = 300, kFormat3 = 301, kFormat4 = 302, kAnsiSql = 303, kDbaseSql = 304;
constexpr int kAnsiChars = 305, kIbmChars = 306, kPack = 307, kSetDefault = 308, kHelp = 10;

// The settings an options dialog edits, as the driver's connection record holds them.
struct Settings {
  bool oem;
  bool ansiSql;
  bool liveOnly;
  uint16_t format;
  bool operator==(const Settings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Settings& s) {
  return out << "{oem " << s.oem << ", ansiSql " << s.ansiSql << ", liveOnly " << s.liveOnly << ", format "
             << s.format << "}";
}

class DbfDialogCmg : public DbfCmgTest {
 protected:
  void SetUp() override {
    DbfCmgTest::SetUp();
    ini("ZBDBF", "Extension", "DBF");  // a file source: the manager sends it the options
    context();
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId << " " << error(ctx_);
    owner_ = win::CreateWindow(win::kStaticClass, "client", win::WS_OVERLAPPED | win::WS_VISIBLE, 40, 30, 500, 360,
                               nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (conn_ != nullptr) CMGLOGOFF(conn_);
    DbfCmgTest::TearDown();
  }

  DbfConnection& driverConnection() const {
    return *reinterpret_cast<DbfConnection*>(conn_->driver->driverConnection);
  }
  Settings settings() const {
    const DbfConnection& c = driverConnection();
    return {(c.flags & kConnOem) != 0, (c.flags & kConnAnsiSql) != 0, (c.flags & kConnLiveOnly) != 0,
            c.newFileFormat};
  }
  void set(const Settings& s) const {
    DbfConnection& c = driverConnection();
    c.flags &= static_cast<uint8_t>(~(kConnOem | kConnAnsiSql | kConnLiveOnly));
    c.flags |= static_cast<uint8_t>((s.oem ? kConnOem : 0) | (s.ansiSql ? kConnAnsiSql : 0) |
                                    (s.liveOnly ? kConnLiveOnly : 0));
    c.newFileFormat = s.format;
  }
  // Runs the dialog of the kind as CMGDLGBOX does, with the script already pushed.
  void runDialog(uint16_t kind) {
    DrvDialogRecord record{owner_, kind, 0, 0};
    CMGDLGBOX(conn_, 0, &record);
    EXPECT_EQ(record.word4, 1);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
  }
  static std::string profile(const char* key) {
    char value[40];
    win::GetPrivateProfileString("ZBDBF", key, "(none)", value, sizeof value, "ZBX.INI");
    return value;
  }

  zbtest::WindowScript script_;
  CmgConnection* conn_ = nullptr;
  win::HWND owner_ = nullptr;
};

struct Key {
  win::UINT key;
  unsigned modifiers;
};

struct KeyCase {
  const char* name;
  uint16_t kind;
  Settings before;
  std::vector<Key> keys;  // typed in the dialog in one step
  Settings after;
};

constexpr Settings kAnsiDbase4{false, true, true, 4};
constexpr unsigned kAlt = win::kModAlt;

const KeyCase kKeyCases[] = {
    {"open: IBM PC and dBASE IV, Enter", 0, kAnsiDbase4, {{'I', kAlt}, {'D', kAlt}, {win::VK_RETURN, 0}},
     {true, false, true, 4}},
    {"open: back to ANSI and ANSI SQL, Enter", 0, {true, false, true, 4}, {{'A', kAlt}, {'S', kAlt}, {win::VK_RETURN, 0}},
     kAnsiDbase4},
    {"open: Esc keeps everything", 0, kAnsiDbase4, {{'I', kAlt}, {'D', kAlt}, {win::VK_ESCAPE, 0}}, kAnsiDbase4},
    {"open, character set only: IBM PC keeps ANSI SQL", 1, kAnsiDbase4, {{'I', kAlt}, {win::VK_RETURN, 0}},
     {true, true, true, 4}},
    {"open, character set only: Esc", 1, kAnsiDbase4, {{'I', kAlt}, {win::VK_ESCAPE, 0}}, kAnsiDbase4},
    {"save: dBASE 3 and IBM PC, Enter", 2, kAnsiDbase4, {{'3', kAlt}, {'I', kAlt}, {win::VK_RETURN, 0}},
     {true, true, true, 3}},
    {"save: the arrow moves to IBM PC", 2, kAnsiDbase4, {{win::VK_DOWN, 0}, {win::VK_RETURN, 0}}, {true, true, true, 4}},
    {"save: Esc keeps everything", 2, kAnsiDbase4, {{'2', kAlt}, {'I', kAlt}, {win::VK_ESCAPE, 0}}, kAnsiDbase4},
    {"save with pack: unchecking Pack File shows deleted records", 3, kAnsiDbase4,
     {{'P', kAlt}, {'2', kAlt}, {win::VK_RETURN, 0}}, {false, true, false, 2}},
    {"save with pack: checking it hides them", 3, {false, true, false, 2}, {{'P', kAlt}, {win::VK_RETURN, 0}},
     {false, true, true, 2}},
    {"save with pack: Esc", 3, kAnsiDbase4, {{'P', kAlt}, {'4', kAlt}, {win::VK_ESCAPE, 0}}, kAnsiDbase4},
};

TEST_F(DbfDialogCmg, KeysChangeTheSettingsOnlyOnOk) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    set(c.before);
    win::PushModalStep([&](win::HWND) {
      for (const Key& k : c.keys) win::InjectKey(k.key, k.modifiers);
    });
    runDialog(c.kind);
    EXPECT_EQ(settings(), c.after);
    EXPECT_EQ(ctx_->errorId, 0);
  }
  // None of them asked for the defaults to be written.
  EXPECT_EQ(profile("Compatibility"), "(none)");
}

// A click on Cancel after changing every setting, in each dialog.
TEST_F(DbfDialogCmg, CancelKeepsTheSettings) {
  for (uint16_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    set(kAnsiDbase4);
    win::PushModalStep([](win::HWND dialog) {
      for (int id : {kIbmChars, kDbaseSql, kSetDefault, kFormat2, kPack})
        if (win::GetDlgItem(dialog, id) != nullptr) win::InjectClick(win::GetDlgItem(dialog, id));
    });
    win::PushModalStep(win::StepClick(win::IDCANCEL));
    runDialog(kind);
    EXPECT_EQ(settings(), kAnsiDbase4);
  }
  EXPECT_EQ(profile("CharSet"), "ANSI");
  EXPECT_EQ(profile("Compatibility"), "(none)");
}

TEST_F(DbfDialogCmg, SetDefaultWritesTheDriversDefaults) {
  set(kAnsiDbase4);
  win::PushModalStep([](win::HWND) {
    for (Key k : {Key{'I', kAlt}, Key{'T', kAlt}, Key{win::VK_RETURN, 0}}) win::InjectKey(k.key, k.modifiers);
  });
  runDialog(0);
  EXPECT_EQ(settings(), (Settings{true, true, true, 4}));
  EXPECT_EQ(profile("CharSet"), "IBMPC");
  EXPECT_EQ(profile("Compatibility"), "ANSI");
  // A connection made now starts from the new defaults.
  CmgConnection* second = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
  ASSERT_NE(second, nullptr) << error(ctx_);
  const auto& c = *reinterpret_cast<DbfConnection*>(second->driver->driverConnection);
  EXPECT_NE(c.flags & kConnOem, 0);
  EXPECT_NE(c.flags & kConnAnsiSql, 0);
  CMGLOGOFF(second);
}

// Each dialog opens centred over its owner, shows the connection's settings with the focus on the
// checked character set, and is saved as a picture.
TEST_F(DbfDialogCmg, EachDialogShowsTheSettings) {
  const struct {
    uint16_t kind;
    const char* title;
    const char* picture;
    std::vector<int> checked;
    std::vector<int> unchecked;
  } kDialogs[] = {
      {0, "Open Options", "dbf_open_options", {kIbmChars, kAnsiSql}, {kAnsiChars, kDbaseSql, kSetDefault}},
      {1, "Open Options", "dbf_open_options_charset", {kIbmChars}, {kAnsiChars}},
      {2, "Save Options", "dbf_save_options", {kIbmChars, kFormat3}, {kAnsiChars, kFormat2, kFormat4}},
      {3, "Save Options", "dbf_save_options_pack", {kIbmChars, kFormat3, kPack}, {kAnsiChars, kFormat2, kFormat4}},
  };
  win::RECT ownerRect{};
  win::GetWindowRect(owner_, &ownerRect);
  for (const auto& d : kDialogs) {
    SCOPED_TRACE(d.title);
    set({true, true, true, 3});
    win::PushModalStep([&](win::HWND dialog) {
      char title[40] = {};
      win::GetWindowText(dialog, title, sizeof title);
      EXPECT_STREQ(title, d.title);
      for (int id : d.checked) EXPECT_EQ(win::IsDlgButtonChecked(dialog, id), 1u) << id;
      for (int id : d.unchecked) EXPECT_EQ(win::IsDlgButtonChecked(dialog, id), 0u) << id;
      EXPECT_EQ(win::GetDlgCtrlID(win::GetFocus()), kIbmChars);
      win::RECT r{};
      win::GetWindowRect(dialog, &r);
      EXPECT_LE(std::abs((r.left + r.right) - (ownerRect.left + ownerRect.right)), 1);
      EXPECT_LE(std::abs((r.top + r.bottom) - (ownerRect.top + ownerRect.bottom)), 1);
      EXPECT_FALSE(win::IsWindowEnabled(owner_));
    });
    win::PushModalStep(zbtest::stepSavePicture(d.picture));
    win::PushModalStep(win::StepKey(win::VK_ESCAPE));
    runDialog(d.kind);
  }
  EXPECT_TRUE(win::IsWindowEnabled(owner_));
}

// F1 and the Help button open the help file beside the driver at the dialog's topic; the dialog
// stays open.
TEST_F(DbfDialogCmg, HelpOpensTheDialogsTopic) {
  char module[512] = {};
  ASSERT_GT(win::GetModuleFileName(conn_->driver->library, module, sizeof module), 0);
  std::string file = module;
  file = file.substr(0, file.rfind('\\') + 1) + "ZBLINK.HLP";
  for (uint16_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    win::ResetScriptForTesting();
    win::PushModalStep(win::StepKey(win::VK_F1));
    win::PushModalStep(win::StepClick(kHelp));
    win::PushModalStep(win::StepKey(win::VK_ESCAPE));
    runDialog(kind);
    const auto& calls = win::RecordedWinHelp();
    ASSERT_EQ(calls.size(), 2u);
    for (const win::WinHelpCall& call : calls) {
      EXPECT_EQ(call.file, file);
      EXPECT_EQ(call.command, win::HELP_CONTEXT);
      EXPECT_EQ(call.data, 10040u + kind);
    }
  }
}

TEST_F(DbfDialogCmg, AKindWithoutADialogIsAnError) {
  DrvDialogRecord record{owner_, 7, 0, 0};
  for (DrvDialogRecord* r : {&record, static_cast<DrvDialogRecord*>(nullptr)}) {
    SCOPED_TRACE(r != nullptr ? "kind 7" : "no record");
    CMGDLGBOX(conn_, 0, r);
    EXPECT_EQ(ctx_->errorId, kCmgErrDatabase);
    EXPECT_EQ(ctx_->nativeError, 1242);
    EXPECT_EQ(error(ctx_), "No options available");
  }
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
}

TEST_F(DbfDialogCmg, TheDriverExportsItsDialogProcedures) {
  const win::HINSTANCE driver = conn_->driver->library;
  const struct {
    const char* name;
    uint16_t ordinal;
  } kExports[] = {{"BDBOPDLG", 29}, {"BDBSVDLG", 30}, {"BUTHOOK", 0}};
  for (const auto& e : kExports) {
    SCOPED_TRACE(e.name);
    const win::FARPROC byName = win::GetProcAddress(driver, e.name);
    ASSERT_NE(byName, nullptr);
    if (e.ordinal != 0) {
      EXPECT_EQ(win::GetProcAddress(driver, win::MAKEINTRESOURCE(e.ordinal)), byName);
    }
  }
}

}  // namespace
