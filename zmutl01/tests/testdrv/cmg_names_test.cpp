// SQL names and dialects through libzmutl01.so: plain names, quoting, qualified table names and
// the dialects' function lists. The records are made by hand: only the dialect and the
// capability characters matter.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace {

// All other fields start as zero or null, the manager too. A test that needs recorded errors or a
// running listing has to set the manager to a context itself.
CmgConnection connection(uint16_t dialect, char nameQuote = '"', uint32_t flags = 0) {
  CmgConnection c{};
  c.dialect = dialect;
  c.nameQuote = nameQuote;
  c.flags = flags;
  return c;
}

// The rules differ by dialect: which characters may begin a name, which may follow, and whether
// lower case is plain.
TEST(CmgNames, ValidNamesByDialect) {
  struct Case {
    uint16_t dialect;
    const char* name;
    int16_t valid;
  };
  // The \xC4 escape ends before the P, which is no hex digit, so that name begins with one byte
  // above 127 and must still count as a letter. For Oracle, union fails on two grounds, being
  // lower case and reserved.
  const Case cases[] = {
      {kDialectDbase, "NAME_1", 1}, {kDialectDbase, "name", 0},   {kDialectDbase, "1NAME", 0},
      {kDialectDbase, "FROM", 0},   {kDialectDbase, "", 0},       {kDialectDbase, "_A", 0},
      {kDialectDbase, "\xC4PFEL", 1},
      {kDialectSqlServer, "name", 1}, {kDialectSqlServer, "#tmp", 1},
      {kDialectSqlServer, "my$col", 1}, {kDialectSqlServer, "my-col", 0},
      {kDialectOracle, "name", 0},  {kDialectOracle, "_X#1$", 1},  {kDialectOracle, "union", 0},
      {kDialectProgress, "A\\-b", 1}, {kDialectProgress, "a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialect) + " " + c.name);
    CmgConnection conn = connection(c.dialect);
    EXPECT_EQ(CMGISVALIDNAME(&conn, c.name), c.valid);
  }
  // The reserved words need no connection. They are compared without case but as whole words, so
  // UNIONS is free.
  EXPECT_EQ(CMGISRESERVEDWORD(nullptr, "union"), 1);
  EXPECT_EQ(CMGISRESERVEDWORD(nullptr, "UNIONS"), 0);
  const std::string huge(5000, 'A');
  EXPECT_EQ(CMGISRESERVEDWORD(nullptr, huge.c_str()), 0);
}

TEST(CmgNames, MakeValidNameQuotesEachPart) {
  struct Case {
    uint16_t dialect;
    const char* in;
    const char* out;
  };
  // The name is split at its dots and only the parts that need quotes get them: OWNER.FROM keeps
  // OWNER plain and quotes the reserved FROM.
  const Case cases[] = {
      {kDialectSqlServer, "my col", "\"my col\""},
      {kDialectSqlServer, "OWNER.FROM", "OWNER.\"FROM\""},
      {kDialectSqlServer, "a col.x", "\"a col\".x"},
      {kDialectDbase, "name", "name"},  // lower case is plain here
      {kDialectDbase, "#T", "\"#T\""},
      {kDialectOracle, "#T.a b.c", "#T.\"a b\".c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    CmgConnection conn = connection(c.dialect);
    // The name is changed in place and each quoted part grows by two characters, so the buffer
    // must be larger than the input.
    char buffer[64];
    std::strcpy(buffer, c.in);
    CMGMAKEVALIDNAME(&conn, buffer);
    EXPECT_STREQ(buffer, c.out);
  }
  // A name too long for any buffer is left alone rather than written past its end.
  CmgConnection conn = connection(kDialectDbase);
  std::string longName(300, 'x');
  // The blank makes the name one that would need quotes; without it the test could pass simply
  // because nothing had to change.
  longName[5] = ' ';
  // The buffer holds exactly the 300 characters and the terminator, so a single added quote would
  // already be written past its end.
  std::vector<char> buffer(longName.begin(), longName.end());
  buffer.push_back('\0');
  CMGMAKEVALIDNAME(&conn, buffer.data());
  EXPECT_EQ(std::string(buffer.data()), longName);
}

TEST(CmgNames, ConstructQualifiedNames) {
  struct Case {
    uint16_t dialect;
    const char* db;
    const char* owner;
    const char* table;
    uint16_t flags;
    const char* out;
  };
  // An empty owner keeps its place in D..T, since D.T would read as owner and table. Flag 1 quotes
  // the table and flag 4 the database, which Oracle writes behind an @. For XDB the owner public
  // is left out.
  const Case cases[] = {
      {kDialectSqlServer, "D", "", "T", 0, "D..T"},
      {kDialectSqlServer, "D", "O", "T", 1, "D.O.\"T\""},
      {kDialectOracle, "L", "O", "T", 4, "O.T@\"L\""},
      {kDialectXdb, "", "public", "T", 0, "T"},
      {kDialectDbase, "", "", "T", 0, "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    CmgConnection conn = connection(c.dialect);
    char out[128];
    CMGTABLENAMECONSTRUCT(&conn, c.db, c.owner, c.table, c.flags, out);
    EXPECT_STREQ(out, c.out);
  }
  // With kConnNoOwners the owner is dropped together with its dot, although one is passed.
  CmgConnection noOwners = connection(kDialectSqlServer, '"', kConnNoOwners);
  char out[128];
  CMGTABLENAMECONSTRUCT(&noOwners, "D", "O", "T", 0, out);
  EXPECT_STREQ(out, "D.T");
}

// The parts are held as strings, because the buffers they are read into end with parse().
struct Parsed {
  std::string db, owner, table, extra;
  uint16_t flags;
};

// The caller's text pointer is moved past the reference just read, so calling again with the same
// pointer reads the next one.
Parsed parse(CmgConnection* conn, const char** text) {
  char db[80], owner[80], table[80], extra[80];
  uint16_t flags = 0;
  EXPECT_EQ(CMGTABLENAMEPARSE(conn, text, db, owner, table, &flags, extra), 0);
  return {db, owner, table, extra, flags};
}

TEST(CmgNames, ParseReadsOneTableReferencePerCall) {
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  CmgConnection conn = connection(kDialectSqlServer);
  conn.manager = ctx;
  // Three references for three calls. The alias x is read over and leaves extra empty, whereas the
  // hint HOLDLOCK is handed back in it.
  const char* text = "A.B.C x, \"my t\" HOLDLOCK, D..T";
  Parsed p = parse(&conn, &text);
  EXPECT_EQ(p.db + "|" + p.owner + "|" + p.table + "|" + p.extra, "A|B|C|");
  p = parse(&conn, &text);
  EXPECT_EQ(p.table, "my t");
  EXPECT_EQ(p.flags, kNameTableQuoted);
  EXPECT_EQ(p.extra, "HOLDLOCK");
  p = parse(&conn, &text);
  EXPECT_EQ(p.db + "|" + p.owner + "|" + p.table, "D||T");
  // The last call must stop on the terminator, which tells a caller that no reference is left.
  EXPECT_EQ(*text, '\0');

  CmgConnection ora = connection(kDialectOracle);
  ora.manager = ctx;
  // For Oracle the part behind the @ becomes the database, unquoted names are turned to upper
  // case, and the alias comes back in extra.
  text = "o.t@link alias";
  p = parse(&ora, &text);
  EXPECT_EQ(p.db + "|" + p.owner + "|" + p.table + "|" + p.extra, "LINK|O|T|ALIAS");

  CmgConnection gup = connection(kDialectSqlBase);
  gup.manager = ctx;
  // SQLBase gives the @ no such meaning: it stays part of the table name.
  text = "T@L";
  p = parse(&gup, &text);
  EXPECT_EQ(p.table, "T@L");

  // A tokenizer error is recorded with the rest of the text.
  text = "'open";
  char db[80], owner[80], table[80];
  uint16_t flags = 0;
  EXPECT_EQ(CMGTABLENAMEPARSE(&conn, &text, db, owner, table, &flags, nullptr), 2703);
  EXPECT_EQ(ctx->errorId, 2703);
  CMGTERM(ctx);
}

TEST(CmgNames, FunctionListsOfTheDialects) {
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  struct Case {
    uint16_t dialect;
    int count;
    const char* first;
  };
  // The counts pin the length of each list, so adding or removing a function means changing its
  // row here.
  const Case cases[] = {
      {kDialectDbase, 26, "AVG()"},        {kDialectText, 26, "AVG()"},
      {kDialectSqlServer, 65, "ABS()"},    {kDialectExtendedEdition, 7, "AVG()"},
      {kDialectOracle, 55, "ABS()"},       {kDialectParadox, 26, "AVG()"},
      {kDialectDb2, 26, "AVG()"},          {kDialectNetWareSql, 21, "AVG()"},
      {kDialectIngres, 54, "ABS()"},       {kDialectXdb, 40, "ABS()"},
      {kDialectSqlBase, 73, "AVG()"},      {kDialectInformix, 21, "ABS()"},
      {kDialectProgress, 8, "avg()"},      {kDialectTandem, 7, "CONVERTTIMESTAMP()"},
      {kDialectNone, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialect);
    CmgConnection conn = connection(c.dialect);
    conn.manager = ctx;
    // A null slot starts a new listing. It must be null again at the end, or the next dialect
    // would not begin at its first name.
    ctx->iteration = nullptr;
    int count = 0;
    const char* name = nullptr;
    std::string first;
    while (uint16_t n = CMGGETFUNCTIONS(&conn, &name)) {
      ASSERT_NE(name, nullptr);
      // The return value counts the terminator too, so even an empty name could not be mistaken
      // for the 0 that ends the list.
      EXPECT_EQ(n, std::strlen(name) + 1);
      if (count++ == 0) first = name;
    }
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(count, c.count);
    if (c.first != nullptr) {
      EXPECT_EQ(first, c.first);
    }
    EXPECT_EQ(ctx->iteration, nullptr);
  }
  CMGTERM(ctx);
}

// Every call that names a context or a connection starts by clearing the context's error, so a
// stale error never outlives the call after it.
class CmgClearsError : public CmgDriverTest {};

// Each call runs with a stale error planted just before it, and the table makes room for further
// calls by adding a row.
TEST_F(CmgClearsError, NameAndSettingCallsClearTheError) {
  CmgContext* ctx = context();
  ASSERT_NE(ctx, nullptr);
  CmgConnection conn = connection(kDialectDbase);
  conn.manager = ctx;
  char buffer[256];
  const char* name = nullptr;
  const struct {
    const char* what;
    std::function<void()> call;
  } calls[] = {
      {"CMGISVALIDNAME", [&] { CMGISVALIDNAME(&conn, "A"); }},
      {"CMGMAKEVALIDNAME", [&] { std::strcpy(buffer, "A"); CMGMAKEVALIDNAME(&conn, buffer); }},
      {"CMGTABLENAMECONSTRUCT", [&] { CMGTABLENAMECONSTRUCT(&conn, "", "", "T", 0, buffer); }},
      {"CMGGETFUNCTIONS", [&] { while (CMGGETFUNCTIONS(&conn, &name) != 0) {} }},
      {"CMGSETDLLPREFIX", [&] { CMGSETDLLPREFIX(ctx, "ZM"); }},
      {"CMGSETGLOBALINFO", [&] { CMGSETGLOBALINFO(ctx, 1, "LIST.TMP"); }},
      {"CMGGETGLOBALINFO", [&] { CMGGETGLOBALINFO(ctx, 1, buffer); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    CMGCLEARERROR(ctx);
    // The number is set by hand after a clear, so a 0 afterwards can come only from the call being
    // tested.
    ctx->errorId = 2104;
    c.call();
    EXPECT_EQ(ctx->errorId, 0);
    EXPECT_EQ(ctx->errorText, nullptr);
  }
}

}  // namespace
