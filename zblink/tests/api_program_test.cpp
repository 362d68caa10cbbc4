// Program slots and handles: bad handles of every kind, the limit of nineteen programs, a slot
// taken over by another program, the handle table's limit, and the library header seen from C.
#include "zblink/tests/api_fixture.h"

extern "C" int zblinkHeaderCheckFromC(void);

namespace apitest {
namespace {

class ApiProgram : public ApiTest {};

TEST_F(ApiProgram, HeaderWorksFromC) { EXPECT_EQ(zblinkHeaderCheckFromC(), 1); }

// A task that never called the library reads slot 0; a call on a handle makes no slot and
// reports 4105 there.
TEST_F(ApiProgram, TaskWithoutSlotGets4105) {
  actAs(901);
  EXPECT_EQ(ZBFETCHNEXT(1), 4105);
  EXPECT_EQ(ZBERR(), 4105);
  EXPECT_EQ(errorText(), "You have exceeded the limit on the number of active programs that can use ZBLIB");
  EXPECT_EQ(ZBTRACEOFF(), 4101);
}

TEST_F(ApiProgram, BadHandlesGive4101) {
  numbers(3);
  const int16_t hdbc = connect();
  const int16_t hstmt = ZBEXECSQL(hdbc, "SELECT * FROM NUMS");
  ASSERT_NE(hstmt, 0) << ZBERR() << errorText();
  const int16_t freed = ZBEXECSQL(hdbc, "SELECT * FROM NUMS");
  ASSERT_EQ(ZBENDSQL(freed), 0);
  actAs(902);
  const int16_t other = connect();
  const int16_t otherStmt = ZBEXECSQL(other, "SELECT * FROM NUMS");
  actAs(0);
  struct Case {
    const char* name;
    int16_t handle;
  };
  const Case statements[] = {{"zero", 0},      {"eighty", 80},      {"negative", -1},
                             {"freed", freed}, {"connection", hdbc}, {"other program's", otherStmt}};
  for (const Case& c : statements) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZBFETCHNEXT(c.handle), 4101);
    EXPECT_EQ(ZBERR(), 4101);
    EXPECT_EQ(ZBENDSQL(c.handle), 4101);
    EXPECT_EQ(ZBNUMCOLS(c.handle), -1);
    EXPECT_EQ(ZBVALCHAR(c.handle, 1, "", 0), nullptr);
    EXPECT_EQ(ZBFETCHNUMRECS(c.handle), -1);
    EXPECT_EQ(ZBCURRECNUM(c.handle), 0);
    EXPECT_EQ(ZBDATALEN(c.handle), -1);
  }
  const Case connections[] = {{"statement", hstmt}, {"other program's", other}, {"zero", 0}};
  for (const Case& c : connections) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZBEXECSQL(c.handle, "SELECT * FROM NUMS"), 0);
    EXPECT_EQ(ZBERR(), 4101);
    EXPECT_EQ(ZBDISCONNECT(c.handle), 4101);
    EXPECT_EQ(ZBBEGINTRAN(c.handle), 4101);
  }
  // A good call after a bad one reports only itself.
  EXPECT_EQ(ZBNUMCOLS(hstmt), 2);
  EXPECT_EQ(ZBERR(), 0);
  EXPECT_EQ(errorText(), "");
  // Column numbers are checked against the result.
  for (int16_t column : {0, 3, -1}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(ZBCOLTYPE(hstmt, column), -1);
    EXPECT_EQ(ZBERR(), 4103);
  }
}

// Nineteen programs hold slots at once; the twentieth is refused with 4105 (read from slot 0)
// until one program ends its last connection. The twentieth then takes over that slot, and the
// old program's catalog, which had outlived its connection there, is nobody's handle.
TEST_F(ApiProgram, NineteenProgramsAndSlotTakeOver) {
  numbers(2);
  int16_t lastConnection = 0;
  for (win::HTASK task = 1001; task <= 1019; ++task) {
    actAs(task);
    lastConnection = ZBCONNECT("LOGN=dBASEFile");
    ASSERT_NE(lastConnection, 0) << task << " " << ZBERR();
  }
  actAs(1020);
  EXPECT_EQ(ZBCONNECT("LOGN=dBASEFile"), 0);
  EXPECT_EQ(ZBERR(), 4105);
  actAs(1019);
  const int16_t oldCatalog = ZBTABLES(lastConnection, nullptr, "*.DBF", 0);
  ASSERT_NE(oldCatalog, 0);
  ASSERT_EQ(ZBDISCONNECT(lastConnection), 0);
  EXPECT_EQ(ZBFETCHNEXT(oldCatalog), -5);  // still its handle: the listing ended with the connection
  actAs(1020);
  const int16_t hdbc = connect();
  ASSERT_NE(hdbc, 0);
  EXPECT_EQ(ZBFETCHNEXT(oldCatalog), 4101);
  EXPECT_EQ(ZBENDSQL(oldCatalog), 4101);
  actAs(1019);
  EXPECT_EQ(ZBFETCHNEXT(oldCatalog), 4105);
  actAs(1020);
  EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
}

// A program that only traces (or converts) holds its slot without a use; a new program takes
// another slot while there is one.
TEST_F(ApiProgram, UnusedSlotOfALiveProgramIsTakenLast) {
  actAs(1501);
  ASSERT_EQ(ZBTRACEON("LIVE.TRC"), 0);
  EXPECT_EQ(ZBINTTOLONG(5), 5);
  for (win::HTASK task = 1502; task <= 1505; ++task) {
    actAs(task);
    ASSERT_NE(connect(), 0);
  }
  actAs(1501);
  EXPECT_EQ(ZBTRACEOFF(), 0);
  EXPECT_EQ(readFile(folder_ / "LIVE.TRC"), "");
}

// zbLibInit pins the slot: the last zbDisconnect keeps it; zbLibTerm ends it.
TEST_F(ApiProgram, LibInitPinsTheSlot) {
  actAs(1201);
  ASSERT_EQ(ZBLIBINIT(nullptr, 0, nullptr), 0);
  ASSERT_EQ(ZBTRACEON("PIN.TRC"), 0);
  const int16_t hdbc = connect();
  EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  // The slot is still there: no new one is made for the conversion, and the trace goes on.
  EXPECT_EQ(ZBTRACEOFF(), 0);
  EXPECT_EQ(ZBLIBTERM(), 0);
  EXPECT_EQ(ZBTRACEOFF(), 4101);
}

// With 79 handles in use, the next one is refused with 4100 and nothing is left half made.
TEST_F(ApiProgram, HandleTableLimit) {
  numbers(2);
  const int16_t hdbc = connect();
  const int16_t statement = ZBEXECSQL(hdbc, "SELECT ID FROM NUMS");
  ASSERT_EQ(statement, 2);
  std::vector<int16_t> catalogs;
  for (int i = 0; i < 77; ++i) catalogs.push_back(ZBSOURCES(ZB_SOURCES_ALL));
  EXPECT_EQ(catalogs.back(), 79);
  EXPECT_EQ(ZBEXECSQL(hdbc, "SELECT ID FROM NUMS"), 0);
  EXPECT_EQ(ZBERR(), 4100);
  EXPECT_EQ(errorText(), "You have exceeded the limit on the number of connection and statement handles.");
  EXPECT_EQ(ZBCONNECT("LOGN=dBASEFile"), 0);
  EXPECT_EQ(ZBERR(), 4100);
  EXPECT_EQ(ZBTABLES(hdbc, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ZBERR(), 4100);
  // Disconnecting closes the connection's statements; catalogs stay until they are ended, but
  // the program's last connection ended its manager and with it their listings.
  EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  EXPECT_EQ(ZBFETCHNEXT(statement), 4101);
  EXPECT_EQ(ZBFETCHNEXT(catalogs[0]), -5);
  const int16_t again = connect();
  EXPECT_EQ(again, 1);
  EXPECT_EQ(ZBEXECSQL(again, "SELECT ID FROM NUMS"), 2);
  for (int16_t h : catalogs) EXPECT_EQ(ZBENDSQL(h), 0);
}

}  // namespace
}  // namespace apitest
