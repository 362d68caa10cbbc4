// Columns, FROM clauses, the options dialogs and the query builder launch, through libzmutl01.so.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace {

using CmgColumns = CmgDriverTest;

// One answer of CMGCOLUMNS. The numeric fields have the types of its out-parameters, so columns()
// passes their addresses straight in.
struct ColumnRow {
  std::string name;
  uint16_t valueType;
  int32_t length;
  uint16_t native;
  int32_t precision;
  int16_t nullable;
};

// Reads a table's columns in the order the iterator hands them out. Clearing the manager's
// iteration first starts a new walk, whatever an earlier one left there. A failure also ends with
// an empty name, so an empty result proves nothing until the caller looks at errorId.
std::vector<ColumnRow> columns(CmgConnection* conn, const char* table) {
  std::vector<ColumnRow> rows;
  conn->manager->iteration = nullptr;
  while (true) {
    char name[80];
    // Zeroed for the next answer, so that a field the call leaves alone reads as 0 and not as the
    // previous column's value.
    ColumnRow r{};
    CMGCOLUMNS(conn, table, name, &r.valueType, &r.length, &r.native, &r.precision, &r.nullable);
    if (name[0] == '\0') return rows;
    r.name = name;
    rows.push_back(r);
  }
}

// The catalog's type number is looked up in the type list: NAME finds 1, while ODD's 77 has no
// entry there and comes back as value type 0.
TEST_F(CmgColumns, CatalogColumnsTakeValueTypesFromTheTypeList) {
  ini("ZBTST", "Types", "CHARACTER:1:254:1,NUMERIC:3:20:3,DATE:8:26:8");
  ini("ZBTST", "Columns",
      "NAME:1:20:0:1,AMOUNT:3:10:2:0,WHEN:8:8:0:1,ODD:77:4:0:1,"
      "A_NAME_LONGER_THAN_THIRTY_ONE_CHARACTERS:1:5:0:1");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  const std::vector<ColumnRow> rows = columns(conn, "OWNER.TAB");
  ASSERT_EQ(rows.size(), 5u) << error(ctx);
  EXPECT_EQ(rows[0].name, "NAME");
  EXPECT_EQ(rows[0].valueType, 1);
  EXPECT_EQ(rows[0].length, 20);
  EXPECT_EQ(rows[1].name, "AMOUNT");
  EXPECT_EQ(rows[1].valueType, 3);
  // Two numbers packed in one: 10 in the low word and 2 in the high word, 10 + 2 * 65536 = 131082.
  // Precision carries the same packed value.
  EXPECT_EQ(rows[1].length, 10 | (2 << 16));
  EXPECT_EQ(rows[1].precision, rows[1].length);
  EXPECT_EQ(rows[1].nullable, 0);
  EXPECT_EQ(rows[2].length, 26);  // date-time takes the type list's length
  EXPECT_EQ(rows[3].valueType, 0);
  // The catalog's name has 40 characters and is cut to 31.
  EXPECT_EQ(rows[4].name.size(), 31u);
  EXPECT_EQ(ctx->errorId, 0);
  // The table name is split at its dot, so the driver gets owner and table apart.
  EXPECT_NE(journal().find("DBCOLUMNS OWNER|TAB"), std::string::npos) << journal();
  EXPECT_NE(journal().find("DBENDSTMT 4 (columns)"), std::string::npos);
}

// With Info1 set to TEXT the columns come from preparing a SELECT on the table and describing its
// result, not from the catalog. The dot in X.TXT belongs to the file name here and does not split
// off an owner.
TEST_F(CmgColumns, TextSourcesDescribeAQuery) {
  ini("ZBTST", "Info1", "TEXT");
  ini("ZBTST", "Result", "A:1:1,B:3:3");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  const std::vector<ColumnRow> rows = columns(conn, "X.TXT");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].name, "B");
  EXPECT_EQ(rows[1].valueType, 3);
  EXPECT_EQ(ctx->errorId, 0);
  EXPECT_NE(journal().find("DBPREPARE SELECT * FROM X.TXT"), std::string::npos);
}

// Three ways to fail: a driver without the catalog functions, a failure with a message queued, and
// one with nothing queued. The rows are empty in each, so the error in the context is what tells
// them from a table without columns.
TEST_F(CmgColumns, DriverFailuresAreNeverSuccess) {
  ini("SQLCONNECT", "NoCat", "ZBTNC");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "NoCat", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  // No DBGETTYPEINFO/DBCOLUMNS and nothing queued: the status is the error.
  EXPECT_TRUE(columns(conn, "T").empty());
  EXPECT_EQ(ctx->errorId, kDrvNotSupported);
  // The failed walk leaves no position behind for the next one to continue from.
  EXPECT_EQ(ctx->iteration, nullptr);
  // A failing catalog with its message queued.
  CmgConnection* full = CMGLOGON(ctx, "Test", nullptr, 0);
  // Set after the logon, so that connecting succeeds and just the catalog call fails.
  ini("ZBTST", "FailCOLUMNS", "3");
  ini("ZBTST", "ErrorText", "no table T");
  EXPECT_TRUE(columns(full, "T").empty());
  EXPECT_EQ(error(ctx), "no table T");
  // The failure status 3 and the error text still stand, but the text is no longer queued, so the
  // status itself becomes the error id.
  ini("ZBTST", "QueueCOLUMNS", "0");
  EXPECT_TRUE(columns(full, "T").empty());
  EXPECT_EQ(ctx->errorId, 3);
}

// CMGFROMCLAUSE takes the buffer's address and its size, and may replace the pointer. A caller
// must go on with the pointer it gets back, not with a copy taken before.
TEST_F(CmgColumns, FromClauseOfTextSources) {
  ini("ZBTST", "Info1", "TEXT");
  ini("ZBTST", "FromText", "C:\\DATA\\T.TXT (FMT=DELIMITED)");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  MemPool pool = MEMINIT(0);
  char* text = MEMALLOCSTR(pool, "T.TXT");
  // Too small: a new copy in the caller's pool. The driver's handle block is freed.
  const size_t blocks = win::GlobalBlockCountForTesting();
  CMGFROMCLAUSE(conn, pool, &text, 6);
  EXPECT_STREQ(text, "C:\\DATA\\T.TXT (FMT=DELIMITED)");
  // The count was taken after the pool's first allocations, so a block left over here would be the
  // one the driver handed out.
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
  // Large enough: copied in place.
  char* big = static_cast<char*>(MEMALLOC(pool, 64));
  std::strcpy(big, "T.TXT");
  char* before = big;
  CMGFROMCLAUSE(conn, pool, &big, 64);
  EXPECT_EQ(big, before);
  EXPECT_STREQ(big, "C:\\DATA\\T.TXT (FMT=DELIMITED)");
  // The exact fit needs room for the terminator too.
  char* exact = static_cast<char*>(MEMALLOC(pool, 29));
  std::strcpy(exact, "T.TXT");
  // The clause has 29 characters and needs 30 bytes with its terminator, one more than this buffer
  // holds, so writing it in place would overrun.
  CMGFROMCLAUSE(conn, pool, &exact, 29);
  EXPECT_STREQ(exact, "C:\\DATA\\T.TXT (FMT=DELIMITED)");
  MEMTERM(pool);
  EXPECT_NE(journal().find("DBSETOPTION 0x4009 stmt=yes"), std::string::npos);
}

// Test counts as a file source because its driver reports an extension; Server's driver reports
// none, and its options call must not reach the driver.
TEST_F(CmgColumns, OptionsGoToFileSourcesOnly) {
  ini("ZBTST", "Extension", "TXT");
  ini("SQLCONNECT", "Server", "ZBTNP");
  CmgContext* ctx = context();
  CmgConnection* file = CMGLOGON(ctx, "Test", nullptr, kLogonRegisterOnly);
  CmgConnection* server = CMGLOGON(ctx, "Server", nullptr, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(server, nullptr);
  // The fourth word is set beside a native owner handle, which stays whole.
  auto* owner = reinterpret_cast<win::HWND>(std::uintptr_t{0x1122334455667788u});
  // The last word starts at 0, so the 1 read below was written by the call; the other fields are
  // checked to show that nothing beside it was touched.
  DrvDialogRecord record{owner, 2, 0, 0};
  CMGDLGBOX(file, 0, &record);
  EXPECT_EQ(record.word4, 1);
  EXPECT_EQ(record.ownerWindow, owner);
  EXPECT_EQ(record.kind, 2);
  EXPECT_EQ(record.word3, 0);
  EXPECT_NE(file->driver, nullptr);  // connected on demand
  EXPECT_NE(journal().find("DBSETOPTION 0x4017 stmt=no"), std::string::npos) << journal();
  CMGDLGSETOPTIONS(file, 7, 9);
  EXPECT_NE(journal().find("DBSETOPTION 0x4015 stmt=yes value=9"), std::string::npos);
  CMGDLGCLEAROPTIONS(ctx, 3);
  EXPECT_NE(journal().find("DBSETOPTION 0x4018 stmt=no value=3"), std::string::npos);
  CMGDLGSETOPTIONS(server, 7, 9);
  // Read from the other driver's journal, since the journals are kept by driver section.
  EXPECT_EQ(journal("ZBTNP").find("DBSETOPTION"), std::string::npos);
  // Set this late because the option calls above have to succeed.
  ini("ZBTST", "FailSETOPTION", "3");
  ini("ZBTST", "ErrorText", "bad option");
  CMGDLGSETOPTIONS(file, 0, 1);
  EXPECT_EQ(error(ctx), "bad option");
}

// The builder's library name is the context's prefix followed by QRY01: ZY gives ZYQRY01, which
// cannot be loaded, and ZX gives ZXQRY01. Changing the prefix between two calls on one connection
// shows that the name is formed anew for the call.
TEST_F(CmgColumns, BuilderIsLoadedForEachCallUnderThePrefix) {
  ini("TESTBLD", "Result", "1");
  ini("TESTBLD", "SqlOut", "SELECT * FROM T");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  MemPool pool = MEMINIT(0);
  char* sql = nullptr;
  uint16_t options = 5;
  // Under a prefix whose builder library is not there, the call fails without an answer.
  CMGSETDLLPREFIX(ctx, "ZY");
  EXPECT_EQ(CMGSQLBUILDER(conn, pool, nullptr, "", nullptr, &sql, nullptr, 0x20, &options, 1), 0);
  EXPECT_EQ(ctx->errorId, 2105);
  EXPECT_EQ(error(ctx), "Unable to load dynamic link library: ZYQRY01");
  CMGSETDLLPREFIX(ctx, "ZX");
  EXPECT_EQ(CMGSQLBUILDER(conn, pool, nullptr, "SELECT", nullptr, &sql, nullptr, 0x20, &options, 3),
            1);
  // Success also clears the 2105 the failed call left.
  EXPECT_EQ(ctx->errorId, 0);
  EXPECT_STREQ(sql, "SELECT * FROM T");
  // No load stays live after the call, so the builder is released before CMGSQLBUILDER returns.
  EXPECT_EQ(usage("ZXQRY01"), 0);
  std::ifstream log(folder_ / "builder.log");
  std::string line;
  std::getline(log, line);
  // The first line already has view=3, the last argument of the second call; the failed call
  // passed 1 and left no line. flags=32 is the 0x20 passed in.
  EXPECT_EQ(line, "ZBSQLBLD conn=Test sql=SELECT flags=32 options=5 view=3");
  MEMTERM(pool);
}

}  // namespace
