// "ZBX.INI" checking and repair (CMGVERIFYINI) on real files in a fresh Windows directory. The
// manager's question is a message box, answered by the window system's responder or, once, by
// keys in the box itself; no driver library sits beside this test binary.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/kernel/profile.h"
#include "platform/user/user.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/resources/resources.h"
#include "zmutl01/tests/support/temp_windir.h"
#include "zmutl01/tests/support/window_script.h"

namespace {

class CmgConfig : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  CmgConfig() : TempWindir("zbi") {}
  void SetUp() override {
    win::SetMessageBoxResponder([this](const win::MessageBoxCall&) { return answer_; });
  }
  static size_t questions() { return win::RecordedMessageBoxes().size(); }
  static std::string get(const char* section, const char* key) {
    char buffer[256];
    win::GetPrivateProfileString(section, key, "(none)", buffer, sizeof buffer, "ZBX.INI");
    return buffer;
  }
  int answer_ = win::IDNO;
  zbtest::WindowScript script_;
};

TEST_F(CmgConfig, RepairsTheNoLogonListAndTheDriverSection) {
  ini("SQLCONNECT", "dBASEFile", "zbdbf");
  ini("SQLCONNECT", "Srv", "zbss");
  ini("Zorbel", "NoLogon", "TextFile");
  ini("Zorbel", "Connect", "Srv");
  answer_ = win::IDYES;
  EXPECT_EQ(CMGVERIFYINI(nullptr), 0);
  EXPECT_EQ(questions(), 1u);
  EXPECT_EQ(get("SQLCONNECT", "dBASEFile"), "ZBDBF");
  EXPECT_EQ(get("SQLCONNECT", "Srv"), "ZBSS");
  EXPECT_EQ(get("Zorbel", "NoLogon"), "dBASEFile");
  EXPECT_EQ(get("Zorbel", "Connect"), "Srv");
  EXPECT_EQ(get("ZBDBF", "IndexExtension"), "NDX,MDX");
  EXPECT_EQ(get("ZBDBF", "Compatibility"), "ANSI");
  EXPECT_EQ(get("ZBDBF", "Extension"), "DBF");
  // Now sound: no question, nothing to change.
  EXPECT_EQ(CMGVERIFYINI("Zorbel"), 0);
  EXPECT_EQ(questions(), 1u);
}

// The question is a task-modal Yes/No box with a stop icon and no owner. Without a responder the
// box itself is shown and answered by a click, and a picture of it is kept.
TEST_F(CmgConfig, TheQuestionIsATaskModalStopBox) {
  ini("SQLCONNECT", "dBASEFile", "zbdbf");
  win::SetMessageBoxResponder(nullptr);
  win::PushModalStep(zbtest::stepSavePicture("cmg_verify_ini_question"));
  win::PushModalStep(win::StepClick(win::IDYES));
  EXPECT_EQ(CMGVERIFYINI(nullptr), 0);
  ASSERT_EQ(questions(), 1u);
  const win::MessageBoxCall& box = win::RecordedMessageBoxes()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, "Warning");
  EXPECT_EQ(box.text, "Errors detected in the ZBX.INI file.  Would you like them corrected?");
  EXPECT_EQ(box.type, win::MB_TASKMODAL | win::MB_ICONSTOP | win::MB_YESNO);
  EXPECT_EQ(box.answer, win::IDYES);
  EXPECT_EQ(get("Zorbel", "NoLogon"), "dBASEFile");
}

TEST_F(CmgConfig, DecliningChangesOnlyTheCase) {
  ini("SQLCONNECT", "dBASEFile", "zbdbf");
  ini("App", "Connect", "Nowhere");
  answer_ = win::IDNO;
  EXPECT_EQ(CMGVERIFYINI("App"), 3);
  EXPECT_EQ(questions(), 1u);
  EXPECT_EQ(get("SQLCONNECT", "dBASEFile"), "ZBDBF");
  EXPECT_EQ(get("App", "Connect"), "Nowhere");
  EXPECT_EQ(get("App", "NoLogon"), "(none)");
  answer_ = win::IDYES;
  EXPECT_EQ(CMGVERIFYINI("App"), 0);
  EXPECT_EQ(get("App", "Connect"), "(none)");  // it named no listed source
}

TEST_F(CmgConfig, UnreadableNoLogonAndEmptyInstallationsFail) {
  EXPECT_EQ(CMGVERIFYINI(nullptr), 3);  // no source and no driver library found
  EXPECT_EQ(questions(), 0u);
  ini("SQLCONNECT", "dBASEFile", "ZBDBF");
  ini("Zorbel", "NoLogon", "'open");
  EXPECT_EQ(CMGVERIFYINI(nullptr), 3);
  EXPECT_EQ(questions(), 0u);
}

// The manager's texts are read by clients word for word; each id carries exactly its text.
TEST(CmgStrings, ManagerTextsAreVerbatim) {
  const std::pair<uint16_t, const char*> expected[] = {
      {2100, "You can only logon to this database once"},
      {2101, "Errors detected in the ZBX.INI file.  Would you like them corrected?"},
      {2102, "Unable to connect to database driver: "},
      {2103, "The DLL for this source is out of date.  Reinstall the driver or remove the "
             "directory containing the old DLL from your path: "},
      {2104, "You are not allowed to logon to this driver."},
      {2105, "Unable to load dynamic link library: "},
      {2106, "Connnection string must contain a DRV=<driver_name> or LOGN=<logical_name>: "},
      {2107, "You cannot logon to this driver more than once: "},
      {2108, "Transaction processing is not supported for this database driver"},
      {2109, "Source not found in SQLCONNECT section of ZBX.INI: "},
      {21100, "Warning"},
      {21101, "File &Name"},
      {21102, "Files"},
      {21103, "Directory"},
      {21104, "Directories"},
      {21105, "%s List"},
      {21114, "EEDataMgr"},
      {21127, "DatabaseManager"},
  };
  const auto table = cmgStringTable();
  for (const auto& [id, text] : expected) {
    SCOPED_TRACE(id);
    int found = 0;
    for (const win::StringResource& s : table) {
      if (s.id != id) continue;
      ++found;
      EXPECT_STREQ(s.text, text);
    }
    EXPECT_EQ(found, 1);
  }
}

}  // namespace
