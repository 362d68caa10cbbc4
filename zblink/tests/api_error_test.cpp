// Error state and tracing: the texts of the library's messages, errors taken from the manager and
// the driver (passwords masked), what a good call clears, and a golden trace.
#include <sys/stat.h>

#include <functional>

#include "zblink/tests/api_fixture.h"

namespace apitest {
namespace {

class ApiError : public ApiTest {};

TEST_F(ApiError, MessageTexts) {
  numbers(2);
  const int16_t hdbc = connect();
  const int16_t h = ZBEXECSQL(hdbc, "SELECT ID, NAME FROM NUMS");
  struct Case {
    int16_t id;
    const char* text;
    std::function<int16_t()> call;
    bool keepsError = false;  // the trace switches change the error only when they fail
  };
  int16_t last = 0;
  const Case cases[] = {
      {4101, "The connection or statement handle you provided is not valid.", [] { return ZBFETCHNEXT(77); }},
      {4103,
       "You provided an invalid column number.  Column numbers must be between 1 and the number "
       "of columns returned by the SELECT statement.",
       [&] { return ZBVALCHARBUF(h, nullptr, 9, "", 0); }},
      {4117,
       "You must call zbBeginTran to begin a transaction before you can call zbCommit or zbRollback.",
       [&] { return ZBCOMMIT(hdbc); }},
      {0, "", [&] { return ZBBEGINTRAN(hdbc); }},
      {4118,
       "You already have an active transaction.  Call zbCommit or zbRollback to end the active "
       "transaction.",
       [&] { return ZBBEGINTRAN(hdbc); }},
      {4118, "You already have an active transaction.  Call zbCommit or zbRollback to end the active transaction.",
       [&] { return ZBDISCONNECT(hdbc); }},
      {0, "", [&] { return ZBROLLBACK(hdbc); }},
      {4117,
       "You must call zbBeginTran to begin a transaction before you can call zbCommit or zbRollback.",
       [&] { return ZBROLLBACK(hdbc); }},
      {4122, "Tracing is not turned on.", [] { return ZBTRACEOFF(); }},
      {0, "", [] { return ZBTRACEON("ERR.TRC"); }, true},
      {4120, "Tracing has already been turned on.", [] { return ZBTRACEON("ERR2.TRC"); }},
      {0, "", [] { return ZBTRACEOFF(); }, true},
      {4121, "The trace file name is not valid.", [] { return ZBTRACEON("no|such:name\\x"); }},
      {0, "", [&] { return ZBFETCHNEXT(h); }},
      {4123, "You must call zbFetchSetOptions before calling zbBindCol or a zbFetch function.",
       [&] { return ZBFETCHSETOPTIONS(h, 1); }},
      {4111,
       "You cannot call zbBindCol after you have called zbFetchNext, zbFetchPrev, zbFetchRandom, "
       "or zbFetchNumRecs.",
       [&] { return ZBBINDCOL(h, 1, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.call(), c.id);
    if (!c.keepsError) last = c.id;
    EXPECT_EQ(ZBERR(), last);
    if (!c.keepsError) {
      EXPECT_EQ(errorText(), c.text);
    }
    if (c.id > 0) {
      EXPECT_STREQ(ZBERRMSG(), c.text);
    }
  }
}

// Errors from the driver through the manager: code, native number and text, with the password of
// the connection string masked; a good call clears code and text but not the native number.
TEST_F(ApiError, DriverErrorsAndWhatAGoodCallClears) {
  ini("ZBTST", "ConnectResult", "3");
  ini("ZBTST", "ConnectErrorCode", "4");
  ini("ZBTST", "ConnectNative", "77");
  ini("ZBTST", "ConnectText", "bad login: UID=me;PWD=secret");
  actAs(1301);
  // The manager's own message carrying the string: masked.
  EXPECT_EQ(ZBCONNECT("UID=me;PWD=secret"), 0);
  EXPECT_EQ(ZBERR(), 2106);
  EXPECT_EQ(errorText().find("secret"), std::string::npos) << errorText();
  EXPECT_NE(errorText().find("PWD=****"), std::string::npos) << errorText();
  EXPECT_EQ(ZBCONNECT("LOGN=Test;UID=me;PWD=secret"), 0);
  EXPECT_EQ(ZBERR(), 4);
  EXPECT_EQ(ZBDBERR(), 77);
  EXPECT_EQ(errorText(), "bad login: UID=me;PWD=****");
  ini("ZBTST", "ConnectResult", nullptr);
  const int16_t hdbc = connect("LOGN=Test");
  EXPECT_EQ(ZBERR(), 0);
  EXPECT_STREQ(ZBERRMSG(), "");
  EXPECT_EQ(ZBDBERR(), 77);
  char buffer[512] = "x";
  ZBERRMSGBUF(buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
}

// zbSetDB hands the name to the driver as its current database with the driver interface's own
// operation, and reads the driver's messages when it refuses.
TEST_F(ApiError, SetDatabaseThroughTheDriver) {
  const int16_t hdbc = connect("LOGN=Test");
  ASSERT_EQ(ZBTRACEON("SETDB.TRC"), 0);
  EXPECT_EQ(ZBSETDB(hdbc, "sales"), 0);
  const std::string journal = readFile(std::filesystem::path(windir()) / "ZBTST.log");
  EXPECT_NE(journal.find("DBCONTEXT op=2 text=sales\n"), std::string::npos) << journal;
  ini("ZBTST", "FailCONTEXT", "3");
  ini("ZBTST", "ErrorKind", "4");
  ini("ZBTST", "ErrorNative", "1234");
  ini("ZBTST", "ErrorText", "no such database\r\n");
  EXPECT_EQ(ZBSETDB(hdbc, "gone"), 4);
  EXPECT_EQ(ZBDBERR(), 1234);
  EXPECT_EQ(errorText(), "no such database");
  ASSERT_EQ(ZBTRACEOFF(), 0);
  EXPECT_EQ(readFile(folder_ / "SETDB.TRC"),
            "zbSetDB (1, sales)\r\nzbSetDB returns (0)\r\n"
            "zbSetDB (1, gone)\r\nzbSetDB returns (4)\r\nzbSetDB DBErr is (1234)\r\n");
}

// A traced session: every line ends with CR LF, the password is masked, and the file is its
// owner's alone.
TEST_F(ApiError, GoldenTrace) {
  numbers(1);
  ASSERT_EQ(ZBTRACEON("GOLDEN.TRC"), 0);
  const int16_t hdbc = connect("LOGN=dBASEFile;PWD=secret");
  ASSERT_EQ(hdbc, 1);
  const int16_t h = ZBEXECSQL(hdbc, "SELECT ID FROM NUMS");
  ASSERT_EQ(h, 2);
  EXPECT_EQ(ZBFETCHSETOPTIONS(h, 1), 0);
  EXPECT_EQ(ZBFETCHGETOPTIONS(h), 1);
  int32_t length = 8;
  char buffer[8];
  EXPECT_EQ(ZBBINDCOL(h, 1, buffer, &length), 0);
  EXPECT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBFETCHNEXT(h), -5);
  EXPECT_EQ(ZBFETCHRANDOM(h, 1), 0);
  EXPECT_EQ(ZBNUMCOLS(h), 1);  // not traced
  EXPECT_EQ(ZBCURRECNUM(h), 1);
  EXPECT_EQ(ZBFETCHNUMRECS(h), 1);
  EXPECT_EQ(ZBNUMMODRECS(h), 0);
  EXPECT_EQ(ZBFETCHLOGCLOSE(h), 0);
  EXPECT_EQ(ZBENDSQL(h), 0);
  EXPECT_EQ(ZBEXECSQL(hdbc, ""), 0);  // not traced
  EXPECT_EQ(ZBEXECSQL(hdbc, "SELECT * FROM NOSUCH"), 0);
  const int32_t native = ZBDBERR();
  EXPECT_EQ(ZBFETCHNEXT(h), 4101);  // a bad handle writes nothing
  EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  // The trace outlives the program's last connection.
  EXPECT_EQ(ZBTRACEOFF(), 0);
  const auto bufferAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
  const auto lengthAddress = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&length));
  const std::string expected =
      "zbConnect (LOGN=dBASEFile;PWD=****)\r\n"
      "zbConnect returns (1)\r\n"
      "zbExecSQL (1, SELECT ID FROM NUMS)\r\n"
      "zbExecSQL returns (2)\r\n"
      "zbFetchSetOptions (2, 1)\r\n"
      "zbFetchSetOptions returns (0)\r\n"
      "zbFetchGetOptions (2)\r\n"
      "zbFetchGetOptions returns (1)\r\n"
      "zbBindCol (2, 1, " + std::to_string(bufferAddress) + ", " + std::to_string(lengthAddress) + ")\r\n"
      "zbBindCol returns (0)\r\n"
      "zbFetchNext (2)\r\n"
      "zbFetch returns (0)\r\n"
      "zbFetchNext (2)\r\n"
      "zbFetch returns (-5)\r\n"
      "zbFetchRandom (2, 1)\r\n"
      "zbFetch returns (0)\r\n"
      "zbCurRecNum (2)\r\n"
      "zbCurRecNum returns (1)\r\n"
      "zbFetchNumRecs (2)\r\n"
      "zbFetchNumRecs returns (1)\r\n"
      "zbNumModRecs (2)\r\n"
      "zbNumModRecs returns (0)\r\n"
      "zbFetchLogClose (2)\r\n"
      "zbFetchLogClose returns (0)\r\n"
      "zbEndSQL (2)\r\n"
      "zbEndSQL returns (0)\r\n"
      "zbExecSQL (1, SELECT * FROM NOSUCH)\r\n"
      "zbExecSQL returns (0)\r\n"
      "zbExecSQL DBErr is (" + std::to_string(native) + ")\r\n"
      "zbDisconnect (1)\r\n"
      "zbDisconnect returns (0)\r\n";
  EXPECT_EQ(readFile(folder_ / "GOLDEN.TRC"), expected);
  struct stat info {};
  ASSERT_EQ(stat((folder_ / "GOLDEN.TRC").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace apitest
