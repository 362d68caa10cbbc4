// Connection information, finding connections and the two iterators, through libzmutl01.so.
#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace {

using CmgInfo = CmgDriverTest;

// The buffer goes both ways: items 10 to 13 rewrite the name they find in it, and the others
// overwrite it. The input must fit in 256 bytes with its terminator.
std::string info(CmgConnection* conn, uint16_t item, const char* input = "") {
  char buffer[256];
  std::strcpy(buffer, input);
  CMGGETINFO(conn, item, buffer);
  return buffer;
}

// Two logons to one source need different display names. The first keeps the plain name; the
// second gets the number 2 and, after a dash, Info17 in capitals: Test2-S1.
TEST_F(CmgInfo, DisplayNamesAndFindingThem) {
  ini("ZBTST", "Info17", "s1");
  CmgContext* ctx = context();
  CmgConnection* first = CMGLOGON(ctx, "Test", nullptr, 0);
  CmgConnection* second = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(info(first, 1), "Test");
  EXPECT_EQ(info(second, 1), "Test2-S1");
  EXPECT_EQ(CMGCONFROMSTRING(ctx, 0, "test"), first);
  // Case is ignored and the text after the dash does not count, so Test2 is enough to find the
  // second connection.
  EXPECT_EQ(CMGCONFROMSTRING(ctx, 0, "TEST2-anything"), second);
  EXPECT_EQ(CMGCONFROMSTRING(ctx, 0, "test3"), nullptr);
  // Mode 1 matches the source name, which both connections share, so the newer one is found. Mode
  // 2 goes by file extension, and this source has none.
  EXPECT_EQ(CMGCONFROMSTRING(ctx, 1, "TEST"), second);  // the head of the list comes first
  EXPECT_EQ(CMGCONFROMSTRING(ctx, 2, "a.txt"), nullptr);
}

TEST_F(CmgInfo, ServerSourceItemsFollowTheDialect) {
  ini("ZBTST", "Info18", "OWNER1");
  ini("ZBTST", "Info16", "DB1");
  ini("ZBTST", "Info19", "Database");
  ini("ZBTST", "Info20", "Table");
  ini("ZBTST", "Cap6.0", "0x10");
  // One question to CMGGETINFO: kind becomes Info1 before the logon, and input is what the buffer
  // holds when the item is asked for.
  struct Case {
    const char* kind;
    uint16_t item;
    const char* input;
    const char* output;
  };
  // Item 11 adds the current database where the name has none: T becomes T@DB1 for Oracle and
  // DB1.T for DB2. An empty database part, as in T@ or .T, is dropped instead. Item 12 turns
  // Oracle's order round and keeps the owner's place when it is empty, so T@L gives L..T. Item 13
  // moves the bracketed database to where the dialect writes it.
  const Case cases[] = {
      {"Oracle", 2, "", "Table"},
      {"Oracle", 3, "", "Table List"},
      {"Oracle", 5, "", "Database List"},
      {"Oracle", 6, "", "DB1"},
      {"Oracle", 7, "", "OWNER1"},
      {"Oracle", 8, "", "OWNER1@DB1"},
      {"Oracle", 9, "", "OWNER1"},
      {"Oracle", 10, "T", "T"},  // the current owner is the database owner
      {"Oracle", 11, "T", "T@DB1"},
      {"Oracle", 11, "T@..", "T"},
      {"Oracle", 11, "T@", "T"},
      {"Oracle", 12, "O.T@L", "L.O.T"},
      {"Oracle", 12, "T@L", "L..T"},
      {"Oracle", 13, "[DB]A", "*A@DB"},
      {"Oracle", 13, "[..]A", "*A@"},
      {"SQL Server", 8, "", "DB1.OWNER1"},
      {"SQL Server", 13, "[DB]A", "DB.*A"},
      {"SQL Server", 11, "T", "T"},
      {"DB2", 11, "T", "DB1.T"},
      {"DB2", 11, ".T", "T"},
      {"DB2", 11, "A..T", "T"},
      {"DB2", 11, "A.T", "A.T"},
      {"Progress", 11, "T", "DB1.T"},
      {"Oracle", 14, "", ""},
  };
  CmgContext* ctx = context();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " item " + std::to_string(c.item) + " " + c.input);
    // Has to come before the logon, which gives the case a new connection with this dialect.
    ini("ZBTST", "Info1", c.kind);
    CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
    ASSERT_NE(conn, nullptr) << error(ctx);
    EXPECT_EQ(info(conn, c.item, c.input), c.output);
    CMGLOGOFF(conn);
  }
}

// The database owner is OWNER2, from Info18. A table name is qualified when the current owner is
// another one, and left plain for PUBLIC.
TEST_F(CmgInfo, OwnerQualificationAndSettingDatabaseAndOwner) {
  ini("ZBTST", "Info1", "Oracle");
  ini("ZBTST", "Info18", "OWNER2");
  ini("ZBTST", "Cap6.0", "0x10");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  char owner[] = "owner1";
  EXPECT_EQ(CMGSETINFO(conn, 7, owner), 0);
  EXPECT_STREQ(conn->currentOwner, "OWNER1");
  EXPECT_EQ(info(conn, 10, "T"), "OWNER1.T");
  char publicOwner[] = "PUBLIC";
  CMGSETINFO(conn, 7, publicOwner);
  EXPECT_EQ(info(conn, 10, "T"), "T");
  // Item 6 asks the driver to switch databases; ".." means none for Oracle.
  char db[] = "..";
  EXPECT_EQ(CMGSETINFO(conn, 6, db), 0);
  // The line break right after text= proves that the driver got an empty name and not the two
  // dots.
  EXPECT_NE(journal().find("DBCONTEXT op=2 text=\n"), std::string::npos) << journal();
  char db2[] = "sales";
  CMGSETINFO(conn, 6, db2);
  EXPECT_STREQ(conn->database, "SALES");
  // A successful switch also puts the current owner back to the database owner; it was PUBLIC
  // before.
  EXPECT_STREQ(conn->currentOwner, "OWNER2");
  // A driver failure is read into the context.
  ini("ZBTST", "FailCONTEXT", "3");
  ini("ZBTST", "ErrorText", "no such database");
  char db3[] = "gone";
  CMGSETINFO(conn, 6, db3);
  EXPECT_EQ(error(ctx), "no such database");
  // The refused switch leaves the stored name as it was, so the connection still names the
  // database it is in.
  EXPECT_STREQ(conn->database, "SALES");
}

// An extension list makes this a file source, where the drive, the directory and the path stand in
// for database, owner and owner with database. Drive D is mapped into the test's folder, so the
// directories asked for really exist.
TEST_F(CmgInfo, FileSourcesAnswerFromTheFileSystem) {
  ini("ZBTST", "Extension", "TXT,CSV");
  std::filesystem::create_directories(folder_ / "d" / "data");
  dos::SetDriveRoot('D', (folder_ / "d").c_str());
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  char dir[] = "D:\\DATA";
  // Asserted, because the answers below depend on both the drive and the directory being set.
  ASSERT_EQ(CMGSETINFO(conn, 6, dir), 0);
  ASSERT_EQ(CMGSETINFO(conn, 7, dir), 0);
  EXPECT_EQ(info(conn, 2), "File &Name");
  EXPECT_EQ(info(conn, 5), "Directories");
  EXPECT_EQ(info(conn, 6), "d");
  EXPECT_EQ(info(conn, 7), "\\data");
  EXPECT_EQ(info(conn, 8), "d:\\data");
  EXPECT_EQ(info(conn, 10, "T"), "T");
  EXPECT_EQ(info(conn, 13, "[C:\\X]A"), "C:\\X.*A");
  EXPECT_EQ(info(conn, 14), "TXT,CSV");
  // Without a connection: the file system's items, the names 10 to 13 unchanged, 1 and 14 empty.
  EXPECT_EQ(info(nullptr, 8), "d:\\data");
  EXPECT_EQ(info(nullptr, 13, "[C:\\X]A"), "[C:\\X]A");
  EXPECT_EQ(info(nullptr, 10, "T"), "T");
  // The x put in shows that the buffer is emptied, not just left alone.
  EXPECT_EQ(info(nullptr, 1, "x"), "");
  EXPECT_EQ(info(nullptr, 14, "x"), "");
  // The path is matched by its extension: csv is in the list TXT,CSV, whatever the case.
  EXPECT_EQ(CMGCONFROMSTRING(ctx, 2, "c:\\dir\\data.csv"), conn);
  char root[] = "\\";
  CMGSETINFO(conn, 7, root);
  // The root keeps its backslash.
  EXPECT_EQ(info(conn, 7), "\\");
  char bad[] = "D:\\MISSING";
  EXPECT_EQ(CMGSETINFO(conn, 7, bad), 1504);
  // The drive settings outlive the context, so they are put back by hand; otherwise a later test
  // would find D mapped to a removed folder.
  dos::SetCurrentDrive(2);
  dos::SetDriveRoot('D', nullptr);
}

// Both iterators keep their position in the context's iteration: it must be null to start, and it
// is null again once a walk has run to its end.
TEST_F(CmgInfo, IteratorsWalkConnectionsAndSources) {
  ini("SQLCONNECT", "Files", "ZBTNP");
  ini("ZBTNP", "Extension", "TXT");
  ini("SQLCONNECT", "AVeryLongSourceNameThatDoesNotFitTheCallersBuffer", "ZBTST");
  CmgContext* ctx = context(0);
  CmgConnection* kept = CMGLOGON(ctx, "Files", nullptr, 0);
  CmgConnection* server = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(server, nullptr);
  std::vector<CmgConnection*> seen;
  ctx->iteration = nullptr;
  while (CmgConnection* c = CMGCONNECTIONS(ctx, kIterKeptFiles | kIterOthers)) seen.push_back(c);
  // The newest logon comes first, so server stands before kept.
  EXPECT_EQ(seen, (std::vector<CmgConnection*>{server, kept}));
  EXPECT_EQ(ctx->iteration, nullptr);
  EXPECT_EQ(CMGCONNECTIONS(ctx, kIterKeptFiles), kept);
  // The walk above stopped at its first answer and left its position set; it is cleared so that
  // the names start from the beginning.
  ctx->iteration = nullptr;

  // Collects the names up to the empty one that ends the walk. The buffer is filled with x and has
  // no terminator of its own, so the length check also shows that CMGNAMES writes one within 33
  // bytes.
  auto names = [&](uint16_t flags) {
    std::vector<std::string> out;
    char buffer[40];
    std::memset(buffer, 'x', sizeof buffer);
    do {
      CMGNAMES(ctx, flags, buffer);
      EXPECT_LT(std::strlen(buffer), 33u);
      if (buffer[0] != '\0') out.push_back(buffer);
    } while (buffer[0] != '\0');
    return out;
  };
  EXPECT_EQ(names(kIterKeptFiles), (std::vector<std::string>{"Files"}));
  // Sources are listed whether or not they are logged on, in the order they were written, with
  // Files left out by the flags. The long name is cut to 32 characters.
  EXPECT_EQ(names(kIterOthers),
            (std::vector<std::string>{"Test", "AVeryLongSourceNameThatDoesNotFi"}));
  EXPECT_EQ(ctx->iteration, nullptr);
}

}  // namespace
