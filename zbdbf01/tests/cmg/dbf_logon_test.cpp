// The connection manager logs on to the real dBASE driver: "LOGN=dBASEFile" through a "ZBX.INI"
// made here, the library loaded by name from the folder of ZMUTL01, the dialect and capabilities
// taken from the driver, errors read back through DBERROR, and the library unloaded at logoff.
// This binary links only libzmutl01.so: every DB call goes through the manager's forwarders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/win_module.h"
#include "platform/win_profile.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

class DbfLogon : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder_ = std::filesystem::temp_directory_path() / ("zbl" + std::to_string(seed() % 100000));
    std::filesystem::create_directories(folder_);
    setenv("ZB_WINDIR", folder_.c_str(), 1);
    win::WritePrivateProfileString("SQLCONNECT", "dBASEFile", "ZBDBF", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "CharSet", "ANSI", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "Locking", "RECORD", "ZBX.INI");
  }
  void TearDown() override {
    if (ctx_ != nullptr) CMGTERM(ctx_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static int usage(const char* module) {
    win::HMODULE m = win::GetModuleHandle(module);
    return m == nullptr ? 0 : win::ModuleUsageForTesting(m);
  }

  std::filesystem::path folder_;
  CmgContext* ctx_ = nullptr;
};

TEST_F(DbfLogon, ManagerLogsOnToTheDbaseDriver) {
  ctx_ = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  ASSERT_NE(ctx_, nullptr);
  CmgConnection* conn = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
  ASSERT_NE(conn, nullptr) << ctx_->errorId << " " << (ctx_->errorText ? ctx_->errorText : "");
  EXPECT_EQ(usage("ZBDBF01"), 1);
  EXPECT_EQ(conn->dialect, kDialectDbase);
  EXPECT_EQ(conn->literalQuote, '\'');
  EXPECT_EQ(conn->identifierQuote, '"');
  EXPECT_EQ(conn->nameQuote, '`');
  EXPECT_EQ(conn->qualifierSeparator, '.');
  EXPECT_EQ(conn->escapeOpen, '{');
  EXPECT_EQ(conn->escapeClose, '}');
  EXPECT_EQ(conn->outerJoinStyle, 1);
  EXPECT_EQ(conn->nameLength, 10);
  EXPECT_NE(conn->flags & kConnScrolls, 0u);
  EXPECT_NE(conn->flags & kConnParamMarkers, 0u);
  EXPECT_NE(conn->flags & kConnLockInStmt, 0u);
  // The logical letters come from the driver's own string table.
  EXPECT_EQ(DBGETCAPABILITY(conn->driver, 12, 26), 0x00050001u);
  char letters[16] = {};
  uint16_t length = sizeof letters - 1;
  EXPECT_EQ(DBGETINFO(conn->driver, 21, letters, &length), 0);
  EXPECT_EQ(std::string(letters, length), "FTNY");
  // Nothing queued: the error list answers -5.
  int16_t kind = 0;
  int32_t native = 0;
  char text[128];
  length = sizeof text - 1;
  EXPECT_EQ(DBERROR(conn->driver, nullptr, &kind, &native, text, &length), -5);
  CMGLOGOFF(conn);
  EXPECT_EQ(usage("ZBDBF01"), 0);
}

TEST_F(DbfLogon, TwoConnectionsLoadTheLibraryTwice) {
  ctx_ = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  CmgConnection* a = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
  CmgConnection* b = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile;CHARSET=IBMPC", kLogonDialogs);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr) << (ctx_->errorText ? ctx_->errorText : "");
  EXPECT_EQ(usage("ZBDBF01"), 2);
  CMGLOGOFF(a);
  EXPECT_EQ(usage("ZBDBF01"), 1);
  CMGLOGOFF(b);
  EXPECT_EQ(usage("ZBDBF01"), 0);
}

}  // namespace
