// Driver options: date escapes, dialog texts and defaults, numeric sizes, field names, the row
// estimate, the swap of a work copy, and DBNATIVESQL.
#include <cstring>
#include <string>

#include "dbf_test_support.h"
#include "platform/kernel/memory.h"
#include "zbdbf01/sql/options/dbf_options.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zmutl01/foundation/utl_global.h"

namespace {

using dbftest::DbfTest;
using dbftest::raisedId;
using dbftest::statementOf;

// Fixture for calling the driver's option entry points on objects the test built itself. The
// opaque handles are plain casts of the connection and statement pointers, so a test can pass a
// handle to the driver and then look at the flags and counts of the same object.
class DbfOptions : public DbfTest {
 protected:
  static DrvConnHandle handle(DbfConnection* c) { return reinterpret_cast<DrvConnHandle>(c); }
  static DrvStmtHandle stmt(DbfStatement* s) { return reinterpret_cast<DrvStmtHandle>(s); }
  // Fetches the native code of a reported error. Without a statement the null handle goes to
  // DBERROR, so the connection is asked. A result of 0 means DBERROR had nothing to give, which is
  // why the tests compare with a specific message.
  static int32_t firstError(DbfConnection* c, DbfStatement* s = nullptr) {
    int16_t kind = 0;
    int32_t native = 0;
    char text[300];
    uint16_t length = sizeof text - 1;
    if (DBERROR(handle(c), stmt(s), &kind, &native, text, &length) != 0) return 0;
    return native;
  }
  // Reads back what an option wrote to the profile. A missing key gives an empty string, so a
  // setting that was never saved fails the comparison.
  std::string profile(const char* key) const {
    char value[40];
    win::GetPrivateProfileString("ZBDBF", key, "", value, sizeof value, "ZBX.INI");
    return value;
  }
};

TEST_F(DbfOptions, DateEscapesAreTranslatedInPlace) {
  DbfConnection* c = connect();
  // An array, since the option writes into the caller's text. The replacement is shorter than the
  // escape and comes out month first: 1992-03-05 becomes {03/05/92}.
  char text[] = "SELECT * FROM T WHERE D > [d'1992-03-05 00:00:00.000000']";
  EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x4031, reinterpret_cast<DrvOptionValue>(text)), 0);
  EXPECT_STREQ(text, "SELECT * FROM T WHERE D > {03/05/92}");
}

TEST_F(DbfOptions, DialogTextsSetTheConnectionAndTheDefaults) {
  DbfConnection* c = connect();
  // The defaults belong to the library, not to this connection, and would carry over into later
  // tests; the last line puts them back.
  const uint8_t savedDefaults = dbfLibrary().defaults;
  const char* texts[] = {"2", "1", "t"};
  DbfDialogTexts kind0{texts, 0};
  ASSERT_EQ(DBSETOPTION(handle(c), 0, 0x4015, reinterpret_cast<DrvOptionValue>(&kind0)), 0);
  EXPECT_TRUE(c->flags & kConnOem);
  EXPECT_TRUE(c->flags & kConnAnsiSql);
  EXPECT_EQ(profile("CharSet"), "IBMPC");
  EXPECT_EQ(profile("Compatibility"), "ANSI");
  // Kind 3 keeps records marked deleted visible unless the pack text says otherwise.
  const char* save[] = {"1", "F", nullptr};
  DbfDialogTexts kind3{save, 3};
  ASSERT_EQ(DBSETOPTION(handle(c), 0, 0x4015, reinterpret_cast<DrvOptionValue>(&kind3)), 0);
  EXPECT_EQ(c->newFileFormat, kFormatDbase2);
  EXPECT_FALSE(c->flags & kConnLiveOnly);
  // The value 3 changes the file format and leaves the live-only flag as it was; the value 0 below
  // turns that flag on.
  EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x4018, 3), 0);
  EXPECT_FALSE(c->flags & kConnLiveOnly);
  EXPECT_EQ(c->newFileFormat, kFormatDbase4);
  EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x4018, 0), 0);
  EXPECT_TRUE(c->flags & kConnLiveOnly);
  const char* bad[] = {"3", nullptr, nullptr};
  DbfDialogTexts badKind0{bad, 0};
  EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x4015, reinterpret_cast<DrvOptionValue>(&badKind0)), 3);
  EXPECT_EQ(firstError(c), kMsgInvalidParameter);
  dbfLibrary().defaults = savedDefaults;
}

TEST_F(DbfOptions, NumericSizesMoveBetweenPrecisionAndWidth) {
  DbfConnection* c = connect();
  // The second element is the size that goes in and comes out. With first element 3, a decimal
  // point takes one place: under 0x4036, size 10 with 2 decimals becomes 11, and with none stays
  // 10. 0x4038 compares two scales: going from 2 decimals to 0 gives 9, from 0 to 2 gives 11. A
  // refused case still has its size changed, 3 to 2.
  const struct {
    uint16_t option;
    uint16_t in[4];
    uint16_t size;
    int16_t result;
  } kCases[] = {
      {0x4036, {3, 10, 2, 0}, 11, 0},   {0x4036, {3, 10, 0, 0}, 10, 0},
      {0x4036, {1, 10, 2, 0}, 10, 0},   {0x4037, {1000, 11, 2, 0}, 10, 0},
      {0x4037, {3, 3, 2, 0}, 2, 3},     {0x4038, {3, 10, 0, 2}, 9, 0},
      {0x4038, {3, 10, 2, 0}, 11, 0},   {0x4038, {3, 3, 0, 2}, 2, 3},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.option << " size " << std::dec << k.in[1]);
    uint16_t r[4];
    // The option answers in the array it is given, so each case is copied first.
    std::memcpy(r, k.in, sizeof r);
    EXPECT_EQ(DBSETOPTION(handle(c), 0, k.option, reinterpret_cast<DrvOptionValue>(r)), k.result);
    EXPECT_EQ(r[1], k.size);
    if (k.result != 0) {
      EXPECT_EQ(firstError(c), kMsgDecimalWidth);
    }
  }
}

TEST_F(DbfOptions, StatementOptionsAnswerFromItsTables) {
  DbfConnection* c = connect();
  createPeople(c, "A.DBF");
  createPeople(c, "B.DBF");
  DbfTableUse* a = use(c, "A.DBF");
  for (int i = 0; i < 1000; ++i) append(a, {std::to_string(i), "", "", "", "", ""});
  DbfStatement* s = statementOf(a);
  ASSERT_EQ(raisedId([&] { dbfAddTableUse(s, dos("B.DBF").c_str(), false); }), 0);
  // With no row count known, the estimate has to come from the tables. B is empty, so 1000 also
  // shows that the counts are not multiplied.
  s->rowCount = -1;
  int32_t answer = 0;
  EXPECT_EQ(DBGETOPTION(handle(c), stmt(s), 0x4008, &answer), 0);
  EXPECT_EQ(answer, 1000);
  EXPECT_EQ(DBSETOPTION(handle(c), stmt(s), 0x4002, 2), 0);
  EXPECT_EQ(DBGETOPTION(handle(c), stmt(s), 0x4002, &answer), 0);
  EXPECT_EQ(answer, 2);
  EXPECT_TRUE(s->flags & kStmtExecutePending);

  // The option allocates the block and hands it over through this pointer; the caller frees it.
  char* names = nullptr;
  DrvColumnNamesRecord r{2, &names};
  ASSERT_EQ(DBSETOPTION(handle(c), stmt(s), 0x4026, reinterpret_cast<DrvOptionValue>(&r)), 0);
  // The block holds the names and the closing empty one, nothing more may be read.
  const std::string all(names, 35);
  utlFreeLockedGlobal(names);
  // The length is given because the text contains zero bytes: six names with their ends take 34,
  // the closing empty name one more.
  EXPECT_EQ(all, std::string("ID\0NAME\0BIRTH\0SALARY\0ACTIVE\0NOTES\0\0", 35));
  // The statement has two tables, so 3 is one past the last.
  DrvColumnNamesRecord none{3, &names};
  EXPECT_EQ(DBSETOPTION(handle(c), stmt(s), 0x4026, reinterpret_cast<DrvOptionValue>(&none)), 3);
  EXPECT_EQ(firstError(c, s), kMsgInvalidParameter);

  // DISTINCT twice is as before.
  const uint16_t flags = s->flags & kStmtDistinct;
  DBSETOPTION(handle(c), stmt(s), 0x4040, 0);
  DBSETOPTION(handle(c), stmt(s), 0x4040, 0);
  EXPECT_EQ(s->flags & kStmtDistinct, flags);
}

// The work copy takes the target's place whole; when the renames fail the old table stays whole
// under its name, never half replaced.
TEST_F(DbfOptions, WorkCopyReplacesItsTargetWhole) {
  for (bool failRename : {true, false}) {
    SCOPED_TRACE(failRename ? "rename fails" : "swap");
    DbfConnection* c = connect();
    createPeople(c, "P.DBF");
    DbfTableUse* old = use(c, "P.DBF");
    append(old, {"1", "OLD", "", "", "", "old memo"});
    // Ends the old table's use; a target still in use would be refused before any rename.
    dbfEndStatement(statementOf(old));
    createPeople(c, "P.D$F");
    DbfTableUse* copy = use(c, "P.D$F");
    append(copy, {"2", "NEW", "", "", "", "new memo"});
    append(copy, {"3", "NEW", "", "", "", ""});
    if (failRename) dos::SetFailureForTesting(dos::FailPoint::kRename, dos::kErrAccessDenied);
    const int16_t result = DBSETOPTION(handle(c), stmt(statementOf(copy)), 0x4019, 1);
    // Cleared at once, so that the failure touches nothing but the swap.
    dos::ClearFailuresForTesting();
    EXPECT_EQ(result, failRename ? 3 : 0);
    close(c);
    // A new connection reads what is on disk, not what the writer had in memory.
    DbfConnection* reader = connect();
    DbfTableUse* u = use(reader, "P.DBF");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(dbfReadCount(u), failRename ? 1u : 2u);
    EXPECT_EQ(readEveryRecord(u), 0);
    dbfReadRecord(u, 1);
    // The memo text shows that the memo file went along with its table: a swap of the DBF alone
    // would pair new records with old memos.
    std::string memo;
    ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 5).c_str(), &memo));
    EXPECT_EQ(memo, failRename ? "old memo" : "new memo");
    // Neither the set-aside name nor the work copy may remain, even after the failed rename.
    EXPECT_FALSE(std::filesystem::exists(onT("P.D~F")));
    EXPECT_FALSE(std::filesystem::exists(onT("P.D$F")));
    close(reader);
  }
}

TEST_F(DbfOptions, AWorkCopyNeverReplacesATableInUse) {
  DbfConnection* c = connect();
  createPeople(c, "P.DBF");
  createPeople(c, "P.D$F");
  // Stays open through the swap attempt, which is the reason for the refusal.
  DbfTableUse* target = use(c, "P.DBF");
  DbfTableUse* copy = use(c, "P.D$F");
  EXPECT_EQ(DBSETOPTION(handle(c), stmt(statementOf(copy)), 0x4019, 1), 3);
  EXPECT_EQ(firstError(c, statementOf(copy)), kMsgCannotSaveOpenFile);
  EXPECT_TRUE(std::filesystem::exists(onT("P.DBF")));
  ASSERT_NE(target, nullptr);
  // A table that is not a work copy is refused.
  EXPECT_EQ(DBSETOPTION(handle(c), stmt(statementOf(target)), 0x4019, 1), 3);
  EXPECT_EQ(firstError(c, statementOf(target)), kMsgBadExtension);
}

TEST_F(DbfOptions, NativeSqlHasNoText) {
  // Starts at 99 so that the 0 must have been written by the call. Handle 1 is no real connection
  // and is still accepted; a null one is refused.
  uint16_t length = 99;
  char buffer[10];
  EXPECT_EQ(DBNATIVESQL(1, buffer, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(DBNATIVESQL(0, buffer, &length), kDrvNullHandle);
}

}  // namespace
