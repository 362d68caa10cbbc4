// Logon, loading and dispatch through libzmutl01.so with the scriptable test drivers.
#include <cstring>

#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace {

using CmgLogon = CmgDriverTest;

// The ini keys script what the test driver answers, so they are written before CMGLOGON asks. One
// connection is then followed from logon through a statement to logoff, with the journal showing
// what reached the driver.
TEST_F(CmgLogon, LogsOnThroughIniRunsStatementAndUnloadsAtLogoff) {
  ini("ZBTST", "Info17", "srv1");
  ini("ZBTST", "Info22", "me");
  ini("ZBTST", "Info18", "dbo");
  // Two columns and two rows: the column count of 2, the value R1C2 and the kDrvNoData of the
  // third fetch below all follow from these two keys.
  ini("ZBTST", "Result", "ID:4:4,NAME:1:1");
  ini("ZBTST", "ResultRows", "2");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, nullptr,
                                 "LOGN=Test;CHARSET=ANSI;REREADAFTERINSERT=1;COMPAREAFTERLOCK=0",
                                 kLogonDialogs);
  ASSERT_NE(conn, nullptr) << ctx->errorId << " " << error(ctx);
  // The library's use count is 1 while the connection holds it, and must be back at 0 after the
  // logoff.
  EXPECT_EQ(usage("ZBTST01"), 1);
  // Dialect and capabilities come from the driver.
  EXPECT_EQ(conn->dialect, kDialectDbase);
  // Server and user are kept in upper case, so srv1 becomes SRV1 and me becomes ME, while the
  // owner stays as the driver gave it.
  EXPECT_STREQ(conn->server, "SRV1");
  EXPECT_STREQ(conn->user, "ME");
  EXPECT_STREQ(conn->currentOwner, "dbo");
  EXPECT_EQ(conn->nameQuote, '"');
  EXPECT_EQ(conn->literalQuote, '\'');
  EXPECT_EQ(conn->nameLength, 18);
  EXPECT_NE(conn->flags & kConnScrolls, 0u);
  EXPECT_NE(conn->flags & kConnLockInStmt, 0u);
  EXPECT_NE(conn->flags & kConnParamMarkers, 0u);
  EXPECT_NE(conn->flags & kConnServerLike, 0u);
  EXPECT_EQ(conn->flags & kConnFileSource, 0u);
  EXPECT_EQ(conn->rowOptions, kRowOptRereadInsert);
  EXPECT_EQ(conn->displaySequence, 1);
  // Dialogs allowed: the manager's items are gone, the row options were taken out before.
  EXPECT_NE(journal().find("DBCONNECT mode=2 str=CHARSET=ANSI;\n"), std::string::npos)
      << journal();
  EXPECT_NE(journal().find("DBCONTEXT op=2 text=(null)"), std::string::npos);

  // A statement through the dispatch table.
  DrvStatement* stmt = nullptr;
  ASSERT_EQ(DBPREPARE(conn->driver, "SELECT ID, NAME FROM T", -1, &stmt), 0);
  ASSERT_NE(stmt, nullptr);
  EXPECT_EQ(DBEXECUTE(stmt), 0);
  EXPECT_EQ(DBNUMCOLS(stmt), 2);
  char name[80];
  // nameLength goes in as the room in the buffer, one less than its 80 bytes, and comes back as
  // the length of the name. That is why the check below builds its string from pointer and length.
  uint16_t nameLength = 79, native = 0, valueType = 0;
  int32_t precision = 0, display = 0;
  int16_t nullable = 0;
  ASSERT_EQ(DBDESCRIBECOL(stmt, 2, name, &nameLength, &native, &precision, &valueType, &display,
                          &nullable), 0);
  EXPECT_EQ(std::string(name, nameLength), "NAME");
  int32_t fetched = 0;
  ASSERT_EQ(DBFETCH(stmt, kFetchNext, 1, 0, &fetched), 0);
  char value[16];
  // The length goes in as the size of the buffer.
  int32_t length = sizeof value;
  ASSERT_EQ(DBGETDATA(stmt, 2, value, &length), 0);
  EXPECT_STREQ(value, "R1C2");
  EXPECT_EQ(DBFETCH(stmt, kFetchNext, 1, 0, &fetched), 0);
  EXPECT_EQ(DBFETCH(stmt, kFetchNext, 1, 0, &fetched), kDrvNoData);
  EXPECT_EQ(DBENDSTMT(stmt, kEndStmtDrop), 0);
  // Entries the driver does not export answer -101 without a call.
  EXPECT_EQ(DBTRANSACT(conn->driver, kTransCommit), 0);
  // The pointer starts as a non-null dummy, so finding nullptr afterwards proves that the
  // unsupported entry cleared it.
  DrvStatement* keys = reinterpret_cast<DrvStatement*>(1);
  EXPECT_EQ(DBPRIMARYKEYS(conn->driver, 0, 0, 0, 0, 0, 0, &keys), kDrvNotSupported);
  EXPECT_EQ(keys, nullptr);

  CMGLOGOFF(conn);
  EXPECT_EQ(usage("ZBTST01"), 0);
  EXPECT_EQ(ctx->connections, nullptr);
  // One search text spans three journal lines, so it checks the order as well: the statement ends,
  // then the transaction call, then the close, with no driver call in between.
  EXPECT_NE(journal().find("DBENDSTMT 4 SELECT ID, NAME FROM T\nDBTRANSACT op=1\nDBCLOSE\n"),
            std::string::npos)
      << journal();
}

// Info1 is the name from which the dialect is derived. A difference in case alone, dBASE for
// DBASE, must leave the dialect at 0, yet the logon itself still succeeds.
TEST_F(CmgLogon, DialectNameMustMatchExactly) {
  struct Case {
    const char* kind;
    uint16_t dialect;
    uint32_t flag;
  };
  const Case cases[] = {
      {"DBASE", kDialectDbase, 0},
      {"dBASE", 0, 0},
      {"SQL Server", kDialectSqlServer, kConnOneResultB},
      {"Oracle", kDialectOracle, 0},
      {"DB2", kDialectDb2, kConnOneResultA},
      {"Ingres", kDialectIngres, kConnDrainDialect},
      {"Tandem", kDialectTandem, kConnOneResultA},
  };
  CmgContext* ctx = context();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ini("ZBTST", "Info1", c.kind);
    CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
    ASSERT_NE(conn, nullptr) << error(ctx);
    EXPECT_EQ(conn->dialect, c.dialect);
    // A flag of 0 in the table means that the row checks no flag, not that the connection has none
    // set.
    if (c.flag != 0) {
      EXPECT_NE(conn->flags & c.flag, 0u);
    }
    // SQL Server without case-sensitive names compares names without case.
    ASSERT_NE(conn->nameCompare, nullptr);
    // Both sides are truth values, so this also requires the other dialects to tell abc from ABC.
    EXPECT_EQ(conn->nameCompare("abc", "ABC") == 0, c.dialect == kDialectSqlServer);
    CMGLOGOFF(conn);
  }
}

TEST_F(CmgLogon, RowOptionsComeOutOfTheString) {
  struct Case {
    const char* text;
    uint32_t options;
    const char* reaches;  // what the driver sees (dialogs not allowed: unchanged otherwise)
  };
  // The options are bits that start out as 4. COMPAREAFTERLOCK=0 takes that away and leaves 0,
  // REREADAFTERINSERT=1 adds 1, and REREADAFTERUPDATE=Y adds 2, which gives 6. In the fourth row
  // the item goes together with its semicolon and the blanks around it, except for one blank left
  // before Y=2.
  const Case cases[] = {
      {"REREADAFTERINSERT=1;COMPAREAFTERLOCK=0;CHARSET=ANSI", 1, "str=LOGN=Test;CHARSET=ANSI\n"},
      {"COMPAREAFTERLOCK=0", 0, "str=LOGN=Test;\n"},
      {"REREADAFTERUPDATE=Y", 6, "str=LOGN=Test;\n"},
      {"X=1; REREADAFTERINSERT=0 ;  Y=2", 4, "str=LOGN=Test;X=1; Y=2\n"},
      // A key inside another item's value is part of that value.
      {"PWD=REREADAFTERINSERT=1", 4, "str=LOGN=Test;PWD=REREADAFTERINSERT=1\n"},
  };
  CmgContext* ctx = context();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The journal grows with each logon, so it is emptied here; otherwise the text searched for
    // below could come from an earlier row.
    clearJournal();
    CmgConnection* conn = CMGLOGON(ctx, "Test", c.text, 0);
    ASSERT_NE(conn, nullptr) << error(ctx);
    EXPECT_EQ(conn->rowOptions, c.options);
    EXPECT_NE(journal().find(c.reaches), std::string::npos) << journal();
    CMGLOGOFF(conn);
  }
}

// The open quote swallows the rest of the string, password included, so the text quoted in the
// error must have the password masked. The failed logon also leaves no library loaded.
TEST_F(CmgLogon, RowOptionTokenErrorMasksPasswords) {
  CmgContext* ctx = context();
  EXPECT_EQ(CMGLOGON(ctx, "Test", "REREADAFTERINSERT='1;PWD=secret", 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2703);
  EXPECT_EQ(error(ctx).find("secret"), std::string::npos) << error(ctx);
  EXPECT_EQ(usage("ZBTST01"), 0);
}

// One row of the table below. The error decides where detail is looked for: in the driver's
// journal when it is 0, in the context's error text otherwise. An empty detail is found in any
// text, so such a row checks only the error number.
struct LoadCase {
  const char* name;
  const char* text;
  int16_t error;         // 0: connects
  const char* detail;    // part of the error text, or what reaches the driver
};

TEST_F(CmgLogon, ConnectionStringsAreReadItemByItem) {
  // Two sources with unusable driver names, one starting with an open quote and one holding a
  // path. LOGN=Quoted alone ends with 2106, but connects once DRV names the driver beside it.
  ini("SQLCONNECT", "Quoted", "\"none");
  ini("SQLCONNECT", "Evil", "..\\..\\EVIL");
  // A key counts only at the start of an item. In PWD=DRV=ZBNONE;DRV=ZBTST the first DRV= belongs
  // to the password, so ZBTST must be loaded and not ZBNONE. The errors tell the stages apart:
  // 2703 for an open quote, 2106 when no driver can be derived, 2109 for an unknown source, 2105
  // when the driver name is refused or its library does not load.
  const LoadCase cases[] = {
      {"drv", "DRV=zbtst", 0, "str=DRV=zbtst\n"},
      {"password holding DRV=", "PWD=DRV=ZBNONE;DRV=ZBTST", 0, "str=PWD=DRV=ZBNONE;DRV=ZBTST"},
      {"source by LOGN", "LOGN=Test;UID=me", 0, "str=LOGN=Test;UID=me"},
      {"quoted source without DRV", "LOGN=Quoted", 2106, "LOGN=Quoted"},
      {"quoted source with DRV", "LOGN=Quoted;DRV=ZBTST", 0, "DRV=ZBTST"},
      {"unknown source", "LOGN=Nowhere", 2109, "Nowhere"},
      {"neither", "UID=me;PWD=secret", 2106, "UID=me;PWD=****"},
      {"path as driver", "DRV=..\\..\\tmp\\X", 2105, ""},
      {"path in the section", "LOGN=Evil", 2105, ""},
      {"long name", "DRV=ZBTSTXYZ", 2105, "ZBTSTXYZ"},
      {"missing library", "DRV=ZBNONE", 2105, "ZBNONE"},
      {"unmatched quote", "DRV='ZBTST", 2703, ""},
      // The tokenizer's detail is the rest of the string from the open quote on.
      {"unmatched quote before a password", "LOGN='Test;PWD=secret", 2703, "'Test;PWD=****"},
      {"lower-case key is not the key", "drv=ZBTST", 2106, "drv=ZBTST"},
      {"token too long", "DRV=ZBTSTAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
       2700, ""},
  };
  CmgContext* ctx = context();
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearJournal();
    CmgConnection* conn = CMGLOGON(ctx, nullptr, c.text, 0);
    if (c.error == 0) {
      ASSERT_NE(conn, nullptr) << ctx->errorId << " " << error(ctx);
      EXPECT_NE(journal().find(c.detail), std::string::npos) << journal();
      CMGLOGOFF(conn);
    } else {
      EXPECT_EQ(conn, nullptr);
      EXPECT_EQ(ctx->errorId, c.error) << error(ctx);
      EXPECT_NE(error(ctx).find(c.detail), std::string::npos) << error(ctx);
      // Checked for each failing row, also those without a password, so a new row that holds one
      // is covered without further work.
      EXPECT_EQ(error(ctx).find("secret"), std::string::npos);
    }
    // Outside both branches on purpose: after a logoff as after a refusal, the library must be
    // unloaded and no record may stay in the context.
    EXPECT_EQ(usage("ZBTST01"), 0);
    EXPECT_EQ(ctx->connections, nullptr);
  }
}

TEST_F(CmgLogon, LongStringsAndOverlongAnswersStayBounded) {
  // The string is 5012 characters long and still connects, because no source name is passed beside
  // it; the limit of 255 further down applies to strings composed with one.
  const std::string longValue = "X=" + std::string(5000, 'a') + ";DRV=ZBTST";
  // Both answers are longer than the fields that take them: 300 characters must come back as 255
  // in server, and 100 as 79 in currentOwner.
  ini("ZBTST", "Info17", std::string(300, 's').c_str());
  ini("ZBTST", "Info18", std::string(100, 'o').c_str());
  ini("ZBTST", "InfoOverreport", "1");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, nullptr, longValue.c_str(), kLogonDialogs);
  ASSERT_NE(conn, nullptr) << error(ctx);
  EXPECT_EQ(std::strlen(conn->server), 255u);
  EXPECT_EQ(std::strlen(conn->currentOwner), 79u);
  char label[80];
  CMGGETINFO(conn, 4, label);  // caption items are read with 79 characters at most
  EXPECT_LT(std::strlen(label), 80u);
  // A string composed with the source name may not pass 255 characters.
  const std::string longString = "X=" + std::string(260, 'x');
  // The string has 262 characters, so it passes the limit even before the source name is added.
  EXPECT_EQ(CMGLOGON(ctx, "Test", longString.c_str(), 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2110);
  // rfind with position 0 tests that the error begins with this text.
  EXPECT_EQ(error(ctx).rfind("The connection string is too long: X=xxx", 0), 0u) << error(ctx);
  // A source name longer than any source is refused whole, not cut to another name.
  const std::string longSource = std::string(79, 'T') + "X";
  // A source named by the first 79 characters does exist. If the 80-character name were cut to
  // fit, the logon would find this source and connect instead of ending with 2109.
  ini("SQLCONNECT", std::string(79, 'T').c_str(), "ZBTST");
  EXPECT_EQ(CMGLOGON(ctx, longSource.c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2109);
  // The connection from the start of the test is still open and accounts for this one use; the two
  // refused logons added none.
  EXPECT_EQ(usage("ZBTST01"), 1);
}

// LOGN, DLG and DRV are taken out, while UID and PWD reach the driver in their old order, each
// closed by a semicolon. The driver is still the one of the source Test, although DRV names
// another.
TEST_F(CmgLogon, DialogsRemoveOnlyTheManagersItems) {
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, nullptr, "LOGN=Test;DLG=1;UID=me;PWD=a;DRV=b", kLogonDialogs);
  ASSERT_NE(conn, nullptr) << error(ctx);
  EXPECT_NE(journal().find("DBCONNECT mode=2 str=UID=me;PWD=a;\n"), std::string::npos)
      << journal();
}

// Two libraries end with the same error 2103: ZBTST because of the version it is told to report,
// ZBTNG without any script. The check comes before connecting, so neither journal may hold a
// DBCONNECT, and both libraries must be unloaded again.
TEST_F(CmgLogon, RefusesOutOfDateAndIncompleteLibraries) {
  ini("ZBTST", "Version", "0x00040001");
  ini("SQLCONNECT", "NoCap", "ZBTNG");
  CmgContext* ctx = context();
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2103);
  EXPECT_NE(error(ctx).find("ZBTST01.DLL"), std::string::npos) << error(ctx);
  EXPECT_EQ(usage("ZBTST01"), 0);
  EXPECT_EQ(journal().find("DBCONNECT"), std::string::npos);

  EXPECT_EQ(CMGLOGON(ctx, "NoCap", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2103);
  EXPECT_EQ(usage("ZBTNG01"), 0);
  EXPECT_EQ(journal("ZBTNG").find("DBCONNECT"), std::string::npos);
}

// The recorded error depends on what the driver offers: its own code and text if it has a code,
// the general 2102 if it has none, and a negative connect result as it stands.
TEST_F(CmgLogon, ConnectFailuresRecordTheDriversReason) {
  CmgContext* ctx = context();
  ini("ZBTST", "ConnectResult", "3");
  ini("ZBTST", "ConnectErrorCode", "5001");
  ini("ZBTST", "ConnectNative", "77");
  ini("ZBTST", "ConnectText", "bad login");
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 5001);
  EXPECT_EQ(ctx->nativeError, 77);
  EXPECT_EQ(error(ctx), "bad login");
  EXPECT_EQ(usage("ZBTST01"), 0);

  // A null value removes the key. The native error and the text are still scripted, so it is the
  // absence of the code that leads to the general message with the driver's name.
  ini("ZBTST", "ConnectErrorCode", nullptr);
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2102);
  EXPECT_EQ(error(ctx), "Unable to connect to database driver: ZBTST");

  // A negative result becomes the error number itself, where the positive 3 above was replaced by
  // 2102.
  ini("ZBTST", "ConnectResult", "-4");
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, -4);
  EXPECT_EQ(ctx->connections, nullptr);
}

TEST_F(CmgLogon, OneConnectionDriversAreRefusedASecondTime) {
  // This makes the driver report that it takes a single connection. The second source below leads
  // to the same driver, so both ways to a second logon can be tried.
  ini("ZBTST", "Cap12.19", "1");
  ini("SQLCONNECT", "Other", "ZBTST");
  CmgContext* ctx = context();
  CmgConnection* first = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(first, nullptr) << error(ctx);
  // The same source again gives 2100, while another source of the same driver gives 2107 with the
  // driver's name. The limit counts per context, as the second context further down shows.
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2100);
  EXPECT_EQ(CMGLOGON(ctx, "Other", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2107);
  EXPECT_EQ(error(ctx), "You cannot logon to this driver more than once: ZBTST");
  EXPECT_EQ(usage("ZBTST01"), 1);
  // Another context may connect.
  CmgContext* second = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  CmgConnection* other = CMGLOGON(second, "Other", nullptr, 0);
  EXPECT_NE(other, nullptr) << error(second);
  EXPECT_EQ(usage("ZBTST01"), 2);
  // The second context is ended with its connection still open, so ending it must also give back
  // its use of the library: the count falls from 2 to 1.
  CMGTERM(second);
  EXPECT_EQ(usage("ZBTST01"), 1);
}

// The prefix replaces the first two letters of the driver name, so ZBTST is looked for as ZXTST,
// which does not exist.
TEST_F(CmgLogon, PrefixChangesTheLibraryName) {
  CmgContext* ctx = context(8, "ZX");
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2105);
  EXPECT_EQ(error(ctx), "Unable to load dynamic link library: ZXTST");
}

TEST_F(CmgLogon, ServerSourcesAreReusedOnlyForTheSameServerAndUser) {
  ini("ZBTST", "Info17", "srv1");
  ini("ZBTST", "Info22", "me");
  CmgContext* ctx = context();
  CmgConnection* first = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(first, nullptr);
  // The return value is not needed: a new record goes to the head of the context's list, where the
  // next line picks it up.
  CMGLOGON(ctx, "Test", nullptr, 0);  // a second record of the client
  CmgConnection* second = ctx->connections;
  ASSERT_NE(second, first);
  EXPECT_EQ(second->displaySequence, 2);
  // Reuse needs a record the client is not on: leave the first one's bit by hand.
  first->loggedOn = 0;
  struct Case {
    const char* text;
    bool reused;
  };
  // Server and user must match as a whole but without regard to case. SRV is only the beginning of
  // srv1 and srv1x goes beyond it, so both need a new connection, while UID=ME matches the user
  // me.
  const Case cases[] = {
      {"SRVR=SRV", false}, {"SRVR=srv1x", false}, {"UID=other", false},
      {"SRVR=srv1;UID=ME", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CmgConnection* got = CMGLOGON(ctx, "Test", c.text, kLogonReuse);
    ASSERT_NE(got, nullptr) << error(ctx);
    EXPECT_EQ(got == first, c.reused);
    // Only a new connection is logged off; the first record has to stay connected for the rows
    // that follow.
    if (got != first) CMGLOGOFF(got);
    // Free the first record again for the next row, in case this one has taken it.
    first->loggedOn = 0;
  }
}

TEST_F(CmgLogon, FileSourcesStayConnectedForReuse) {
  // The Extension key turns the scripted source into a file source, and its value comes back as
  // the record's extension list.
  ini("ZBTST", "Extension", "TXT");
  CmgContext* ctx = context(0);
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  EXPECT_NE(conn->flags & kConnFileSource, 0u);
  EXPECT_NE(conn->flags & kConnKeptFile, 0u);
  EXPECT_STREQ(conn->extensionList, "TXT");
  CMGLOGOFF(conn);
  // For a kept file source the logoff leaves the driver connected and the library loaded, which is
  // what makes the later reuse possible.
  EXPECT_NE(conn->driver, nullptr);
  EXPECT_EQ(usage("ZBTST01"), 1);
  // Reuse of a kept file source needs the context's sharing flag.
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, kLogonReuse), nullptr);
  EXPECT_EQ(ctx->errorId, 2104);
  ctx->flags |= kCtxShareFiles;
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, kLogonReuse), conn);
  // Closing it: the record stays registered while it is the source's only record.
  ctx->flags |= kCtxLogoffCloses;
  // The same call as before now disconnects, because kCtxLogoffCloses is set: the driver pointer
  // is cleared and the library unloaded.
  CMGLOGOFF(conn);
  EXPECT_EQ(conn->driver, nullptr);
  EXPECT_EQ(ctx->connections, conn);
  EXPECT_EQ(usage("ZBTST01"), 0);
}

TEST_F(CmgLogon, NoLogonSourcesAreRegisteredAndConnectedOnFirstUse) {
  ini("ZBTST", "Extension", "TXT");
  ini("Zorbel", "NoLogon", "Test");
  // The context is made here and not by context(), because the third argument must be 1 for the
  // sources to be registered. It goes into ctx_ so that the fixture still owns it.
  ctx_ = CMGINIT2(8, nullptr, 1, nullptr, nullptr);
  ASSERT_NE(ctx_, nullptr);
  EXPECT_NE(ctx_->flags & kCtxAllNoLogon, 0u);
  ASSERT_NE(ctx_->connections, nullptr);
  // Registered only: the record exists, but no driver is connected and no library loaded until the
  // logon below.
  EXPECT_EQ(ctx_->connections->driver, nullptr);
  EXPECT_NE(ctx_->connections->flags & kConnKeptFile, 0u);
  EXPECT_EQ(usage("ZBTST01"), 0);
  // The source is found without regard to case, and the logon connects the registered record
  // instead of adding another.
  CmgConnection* conn = CMGLOGON(ctx_, "test", nullptr, 0);
  EXPECT_EQ(conn, ctx_->connections);
  EXPECT_NE(conn->driver, nullptr);
  // A second key in the section clears the flag.
  ini("SQLCONNECT", "Other", "ZBTST");
  CmgContext* other = CMGINIT2(8, nullptr, 1, nullptr, nullptr);
  // Other is listed in the section but not under NoLogon, so it is no longer true that all sources
  // do without a logon.
  EXPECT_EQ(other->flags & kCtxAllNoLogon, 0u);
  CMGTERM(other);
}

TEST_F(CmgLogon, CurrentConnectionAndForcedConnect) {
  CmgContext* ctx = context();
  CMGFORCECONNECT(ctx);  // no current connection: nothing happens
  EXPECT_EQ(ctx->errorId, 0);
  // kLogonRegisterOnly returns a record without a driver, which leaves the connecting to
  // CMGFORCECONNECT once the record is the current one.
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, kLogonRegisterOnly);
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(conn->driver, nullptr);
  CMGSETCURRENT(ctx, conn);
  EXPECT_EQ(CMGGETCURRENT(ctx), conn);
  CMGFORCECONNECT(ctx);
  EXPECT_NE(conn->driver, nullptr);
  EXPECT_EQ(CMGPROCESSESC(conn, 0), 0);
  EXPECT_EQ(conn->flags & kConnEscPolling, 0u);
  // The journal shows the option being set on the connection, not on a statement.
  EXPECT_NE(journal().find("DBSETOPTION 0x4044 stmt=no value=0"), std::string::npos);
  CMGSETCURRENT(ctx, nullptr);
  EXPECT_EQ(CMGGETCURRENT(ctx), nullptr);
}

// A driver may lack one of the two ways to run a statement. ZBTNP gets by with immediate
// execution, and the full driver shows the opposite case, an immediate call carried out as prepare
// and execute.
TEST_F(CmgLogon, ExecuteImmediateAndPrepareStandInForEachOther) {
  ini("SQLCONNECT", "NoPrep", "ZBTNP");
  CmgContext* ctx = context();
  CmgConnection* np = CMGLOGON(ctx, "NoPrep", nullptr, 0);
  ASSERT_NE(np, nullptr) << error(ctx);
  DrvStatement* s = nullptr;
  EXPECT_EQ(DBPREPARE(np->driver, "UPDATE T SET A=1", -1, &s), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(DBEXECUTE(s), 0);
  EXPECT_EQ(DBENDSTMT(s, kEndStmtDrop), 0);
  // The two lines are searched for as one text: the statement is run by a single immediate call,
  // and the execute adds no second one before the statement ends.
  EXPECT_NE(journal("ZBTNP").find("DBEXECIMMEDIATE UPDATE T SET A=1\nDBENDSTMT"),
            std::string::npos)
      << journal("ZBTNP");

  CmgConnection* full = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(DBEXECIMMEDIATE(full->driver, "DELETE FROM T", -1, &s), 0);
  EXPECT_NE(journal().find("DBPREPARE DELETE FROM T\nDBEXECUTE DELETE FROM T"),
            std::string::npos);
  DBENDSTMT(s, kEndStmtDrop);
  ini("ZBTST", "FailPREPARE", "3");
  // A failed prepare must stop the sequence: its result 3 is returned and no execute follows.
  // Since s still holds the pointer dropped above, nullptr shows that the call cleared it.
  EXPECT_EQ(DBEXECIMMEDIATE(full->driver, "DELETE FROM U", -1, &s), 3);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(journal().find("DBEXECUTE DELETE FROM U"), std::string::npos);
}

// Texts that drivers make may quote the connection string: their password items are masked too.
TEST_F(CmgLogon, DriverTextsKeepNoPassword) {
  CmgContext* ctx = context();
  ini("ZBTST", "ConnectResult", "3");
  ini("ZBTST", "ConnectErrorCode", "5001");
  // The driver repeats the password in its own text, so masking the caller's string alone would
  // not be enough.
  ini("ZBTST", "ConnectText", "bad login: UID=me;PWD=secret");
  EXPECT_EQ(CMGLOGON(ctx, "Test", "UID=me;PWD=secret", 0), nullptr);
  EXPECT_EQ(error(ctx), "bad login: UID=me;PWD=****");
  ini("ZBTST", "ConnectResult", nullptr);
  ini("ZBTST", "FailPREPARE", "3");
  // The quoted value contains a semicolon. Masking only up to it would leave the end of the
  // password readable, so the whole quoted value must become ****.
  ini("ZBTST", "ErrorText", "cannot open PASSWORD='x;secret'");
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  DrvStatement* s = nullptr;
  EXPECT_EQ(DBPREPARE(conn->driver, "X", -1, &s), 3);
  CMGSETDRIVERERROR(ctx, conn->driver, nullptr);
  EXPECT_EQ(error(ctx), "cannot open PASSWORD=****");
  CMGLOGOFF(conn);
}

TEST_F(CmgLogon, DriverErrorsAreReadAndAppended) {
  ini("ZBTST", "FailPREPARE", "3");
  ini("ZBTST", "ErrorNative", "42");
  ini("ZBTST", "ErrorText", "syntax;");
  CmgContext* ctx = context();
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  ASSERT_NE(conn, nullptr);
  DrvStatement* s = nullptr;
  EXPECT_EQ(DBPREPARE(conn->driver, "X", -1, &s), 3);
  // A second failure puts a second error in waiting. The later text is appended to the first and
  // does not replace it, which gives syntax;syntax; with nothing in between.
  EXPECT_EQ(DBPREPARE(conn->driver, "Y", -1, &s), 3);
  CMGSETDRIVERERROR(ctx, conn->driver, nullptr);
  CMGSETDRIVERERROR(ctx, conn->driver, nullptr);
  EXPECT_EQ(ctx->errorId, kCmgErrDatabase);
  EXPECT_EQ(ctx->nativeError, 42);
  EXPECT_EQ(error(ctx), "syntax;syntax;");
  // Nothing waiting: nothing changes; clearing keeps the native error.
  CMGSETDRIVERERROR(ctx, conn->driver, nullptr);
  EXPECT_EQ(error(ctx), "syntax;syntax;");
  CMGCLEARERROR(ctx);
  EXPECT_EQ(ctx->errorId, 0);
  EXPECT_EQ(ctx->errorText, nullptr);
  EXPECT_EQ(ctx->nativeError, 42);
}

}  // namespace

namespace {

TEST_F(CmgDriverTest, ContextDefaultsPrefixAndCacheName) {
  struct Case {
    const char* section;
    const char* expected;
  };
  // A null and an empty section name both fall back to SQLCONNECT; any other name is taken as
  // given.
  const Case cases[] = {{nullptr, "SQLCONNECT"}, {"", "SQLCONNECT"}, {"ZBMCONNECT", "ZBMCONNECT"}};
  for (const Case& c : cases) {
    CmgContext* ctx = CMGINIT2(8, "", 0, c.section, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_STREQ(ctx->section, c.expected);
    EXPECT_EQ(ctx->dllPrefix[0], '\0');
    EXPECT_EQ(ctx->flags, 8);
    CMGSETDLLPREFIX(ctx, "ZM");
    // Only two characters are compared, so the check does not depend on a terminator after the
    // prefix.
    EXPECT_EQ(std::string(ctx->dllPrefix, 2), "ZM");
    // Neither null nor an empty text may clear a prefix that is already set.
    CMGSETDLLPREFIX(ctx, nullptr);
    CMGSETDLLPREFIX(ctx, "");
    EXPECT_EQ(std::string(ctx->dllPrefix, 2), "ZM");
    // The buffer starts with other text, so the empty result proves that the call wrote to it even
    // though no cache name is set.
    char name[80] = "junk";
    CMGGETGLOBALINFO(ctx, 1, name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CMGSETGLOBALINFO(ctx, 1, "C:\\TMP\\LIST.TMP"), 0);
    CMGGETGLOBALINFO(ctx, 1, name);
    EXPECT_STREQ(name, "C:\\TMP\\LIST.TMP");
    CMGTERM(ctx);
  }
  // A data-source section of the caller's choosing is where sources are looked up.
  ini("ZBMCONNECT", "Mine", "ZBTST");
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, "ZBMCONNECT", nullptr);
  // Mine is found because it stands in the chosen section. Test is listed only in the default one,
  // so it must end with 2109 here.
  CmgConnection* conn = CMGLOGON(ctx, "Mine", nullptr, 0);
  EXPECT_NE(conn, nullptr) << error(ctx);
  EXPECT_EQ(CMGLOGON(ctx, "Test", nullptr, 0), nullptr);
  EXPECT_EQ(ctx->errorId, 2109);
  CMGTERM(ctx);
  EXPECT_EQ(usage("ZBTST01"), 0);
}

}  // namespace
