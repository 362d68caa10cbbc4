// The connection manager logs on to the real dBASE driver: "LOGN=dBASEFile" through a "ZBX.INI"
// made here, the library loaded by name from the folder of ZMUTL01, the dialect and capabilities
// taken from the driver, errors read back through DBERROR, and the library unloaded at logoff.
// This binary links only libzmutl01.so: every DB call goes through the manager's forwarders.
#include <string>

#include "zbdbf01/tests/cmg/dbf_cmg_fixture.h"

namespace {

using DbfLogon = DbfCmgTest;

TEST_F(DbfLogon, ManagerLogsOnToTheDbaseDriver) {
  ASSERT_NE(context(), nullptr);
  CmgConnection* conn = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
  ASSERT_NE(conn, nullptr) << ctx_->errorId << " " << error(ctx_);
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
  context();
  CmgConnection* a = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
  CmgConnection* b = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile;CHARSET=IBMPC", kLogonDialogs);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr) << error(ctx_);
  EXPECT_EQ(usage("ZBDBF01"), 2);
  CMGLOGOFF(a);
  EXPECT_EQ(usage("ZBDBF01"), 1);
  CMGLOGOFF(b);
  EXPECT_EQ(usage("ZBDBF01"), 0);
}

// Under the "ZM" prefix the manager loads ZMDBF01.DLL: the driver under its second name.
TEST_F(DbfLogon, ThePrefixZmReachesTheSameDriver) {
  ASSERT_NE(context(8, "ZM"), nullptr);
  CmgConnection* conn = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
  ASSERT_NE(conn, nullptr) << ctx_->errorId << " " << error(ctx_);
  EXPECT_EQ(conn->dialect, kDialectDbase);
  EXPECT_EQ(usage("ZBDBF01"), 1);
  CMGLOGOFF(conn);
  EXPECT_EQ(usage("ZBDBF01"), 0);
}

}  // namespace

namespace {

// The dBASE driver's tables are files: without an Extension line its source is a file source with
// the driver's own extension, as the installation would have written it; an Extension line
// decides, an empty one making the source a database source.
TEST_F(DbfLogon, TheDbaseSourceIsAFileSourceWithoutAnExtensionLine) {
  struct Case {
    const char* extension;  // null: no line
    bool fileSource;
    const char* list;
  };
  for (const Case& k : {Case{nullptr, true, "DBF"}, Case{"DBF,DB2", true, "DBF,DB2"}, Case{"", false, ""}}) {
    SCOPED_TRACE(k.extension ? k.extension : "no line");
    ini("ZBDBF", "Extension", k.extension);
    ASSERT_NE(context(), nullptr);
    CmgConnection* conn = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn, nullptr) << error(ctx_);
    EXPECT_EQ((conn->flags & kConnFileSource) != 0, k.fileSource);
    EXPECT_EQ(std::string(conn->extensionList ? conn->extensionList : ""), k.list);
    CMGLOGOFF(conn);
    CMGTERM(ctx_);
    ctx_ = nullptr;
  }
}

}  // namespace
