// "ZBX.INI" checking and repair (CMGVERIFYINI) on real files in a fresh Windows directory. The
// manager's question is answered by a responder; no driver library sits beside this test binary.
#include <gtest/gtest.h>

#include <string>

#include "platform/win_profile.h"
#include "zmutl01/connmgr/cmg_ask.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace {

int gQuestions = 0;
bool gAnswer = false;
bool respond(const char* caption, const char* text) {
  ++gQuestions;
  EXPECT_STREQ(caption, "Warning");
  EXPECT_STREQ(text, "Errors detected in the ZBX.INI file.  Would you like them corrected?");
  return gAnswer;
}

class CmgConfig : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  CmgConfig() : TempWindir("zbi") {}
  void SetUp() override {
    gQuestions = 0;
    previous_ = cmgSetAskResponderForTesting(&respond);
  }
  void TearDown() override { cmgSetAskResponderForTesting(previous_); }
  static std::string get(const char* section, const char* key) {
    char buffer[256];
    win::GetPrivateProfileString(section, key, "(none)", buffer, sizeof buffer, "ZBX.INI");
    return buffer;
  }
  CmgAskResponder previous_ = nullptr;
};

TEST_F(CmgConfig, RepairsTheNoLogonListAndTheDriverSection) {
  ini("SQLCONNECT", "dBASEFile", "zbdbf");
  ini("SQLCONNECT", "Srv", "zbss");
  ini("Zorbel", "NoLogon", "TextFile");
  ini("Zorbel", "Connect", "Srv");
  gAnswer = true;
  EXPECT_EQ(CMGVERIFYINI(nullptr), 0);
  EXPECT_EQ(gQuestions, 1);
  EXPECT_EQ(get("SQLCONNECT", "dBASEFile"), "ZBDBF");
  EXPECT_EQ(get("SQLCONNECT", "Srv"), "ZBSS");
  EXPECT_EQ(get("Zorbel", "NoLogon"), "dBASEFile");
  EXPECT_EQ(get("Zorbel", "Connect"), "Srv");
  EXPECT_EQ(get("ZBDBF", "IndexExtension"), "NDX,MDX");
  EXPECT_EQ(get("ZBDBF", "Compatibility"), "ANSI");
  EXPECT_EQ(get("ZBDBF", "Extension"), "DBF");
  // Now sound: no question, nothing to change.
  EXPECT_EQ(CMGVERIFYINI("Zorbel"), 0);
  EXPECT_EQ(gQuestions, 1);
}

TEST_F(CmgConfig, DecliningChangesOnlyTheCase) {
  ini("SQLCONNECT", "dBASEFile", "zbdbf");
  ini("App", "Connect", "Nowhere");
  gAnswer = false;
  EXPECT_EQ(CMGVERIFYINI("App"), 3);
  EXPECT_EQ(gQuestions, 1);
  EXPECT_EQ(get("SQLCONNECT", "dBASEFile"), "ZBDBF");
  EXPECT_EQ(get("App", "Connect"), "Nowhere");
  EXPECT_EQ(get("App", "NoLogon"), "(none)");
  gAnswer = true;
  EXPECT_EQ(CMGVERIFYINI("App"), 0);
  EXPECT_EQ(get("App", "Connect"), "(none)");  // it named no listed source
}

TEST_F(CmgConfig, UnreadableNoLogonAndEmptyInstallationsFail) {
  EXPECT_EQ(CMGVERIFYINI(nullptr), 3);  // no source and no driver library found
  EXPECT_EQ(gQuestions, 0);
  ini("SQLCONNECT", "dBASEFile", "ZBDBF");
  ini("Zorbel", "NoLogon", "'open");
  EXPECT_EQ(CMGVERIFYINI(nullptr), 3);
  EXPECT_EQ(gQuestions, 0);
}

}  // namespace
