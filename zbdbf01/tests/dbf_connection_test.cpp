// The driver's front door: settings from "ZBX.INI" and the connection string, the answers about
// itself, the error list read through DBERROR, and closing with statements and tables open.
#include <map>
#include <string_view>

#include "zbdbf01/resources/strings_dbf.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

using dbftest::DbfTest;

// Drives the driver through its DB* calls and the internal helpers behind them, each test starting
// from a connection of its own or from a null handle. Settings are written to the profile first
// and read back from the connection's fields after connecting. Errors take the longer path: a body
// run by dbfEntry raises, or dbfPostError posts directly, the error waits on a connection or
// statement list, and DBERROR hands it out and removes it. Counts of global memory blocks show
// what connecting and closing leave behind.
class DbfConnect : public DbfTest {};

TEST_F(DbfConnect, SettingsComeFromTheProfileAndTheStringWins) {
  struct Case {
    const char* name;
    const char* charSet;        // profile values, null: absent
    const char* compatibility;
    const char* locking;
    const char* cache;
    const char* connectString;
    // The two settings combine here. DBASE compatibility drops kConnAnsiSql, an ANSI or WINDOWS
    // character set drops kConnOem, and a locking value that is not recognised, such as "Other",
    // gives record locking as an absent one does.
    uint8_t flags;              // expected flags without kConnLiveOnly
    // The string wins over the profile, and the profile over the default of 4. A string value that
    // is no number counts as absent, so "x9" falls back to the profile's 7, while 0 is a real
    // value and is kept.
    uint16_t fileOpenCache;
  } cases[] = {
      {"defaults", nullptr, nullptr, nullptr, nullptr, "", kConnOem | kConnAnsiSql | kConnRecordLocking, 4},
      {"string overrides", "IBMPC", nullptr, nullptr, nullptr, "CHARSET=ANSI;LOCKING=NONE", kConnAnsiSql | kConnNoLocking, 4},
      {"item names are case-sensitive", "ANSI", nullptr, nullptr, nullptr, "charset=IBMPC", kConnAnsiSql | kConnRecordLocking, 4},
      {"values are compared as written", "ANSI", nullptr, nullptr, nullptr, "CHARSET=ansi", kConnOem | kConnAnsiSql | kConnRecordLocking, 4},
      // A value is one name token: it ends where a name ends, not only at ";".
      {"value is a name token", "IBMPC", nullptr, "FILE", nullptr, "CHARSET=ANSI-X,LOCKING=NONE)", kConnAnsiSql | kConnNoLocking, 4},
      {"blanks before the value", "IBMPC", nullptr, nullptr, nullptr, "CHARSET=  WINDOWS ;X=1", kConnAnsiSql | kConnRecordLocking, 4},
      {"unfinished quoted value", "ANSI", nullptr, nullptr, nullptr, "CHARSET='ANSI", kConnOem | kConnAnsiSql | kConnRecordLocking, 4},
      {"profile values are upper-cased", "windows", "dbase", "file", "0", "", kConnFileLocking, 0},
      {"cache 65535 is absent", nullptr, nullptr, "Other", "65535", "", kConnOem | kConnAnsiSql | kConnRecordLocking, 4},
      {"string cache", nullptr, nullptr, nullptr, nullptr, "FILEOPENCACHE=12", kConnOem | kConnAnsiSql | kConnRecordLocking, 12},
      {"bad string cache ignored", nullptr, nullptr, nullptr, "7", "FILEOPENCACHE=x9", kConnOem | kConnAnsiSql | kConnRecordLocking, 7},
      {"string compatibility", nullptr, "ANSI", nullptr, nullptr, "COMPATIBILITY=DBASE", kConnOem | kConnRecordLocking, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A null key deletes the whole section, so values written by the case before cannot reach this
    // one.
    win::WritePrivateProfileString("ZBDBF", nullptr, nullptr, "ZBX.INI");
    // A null entry writes nothing, which is how the defaults are reached; an empty string would be
    // a value that is present.
    if (k.charSet) writeProfile("CharSet", k.charSet);
    if (k.compatibility) writeProfile("Compatibility", k.compatibility);
    if (k.locking) writeProfile("Locking", k.locking);
    if (k.cache) writeProfile("FileOpenCache", k.cache);
    // The profile must be complete at this point, since the checks below look at what the
    // connection took from it while connecting.
    DbfConnection* c = connect(k.connectString);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags, k.flags | kConnLiveOnly);
    EXPECT_EQ(c->fileOpenCache, k.fileOpenCache);
    // None of the settings above touches the new-file format or the mode flags, so both keep the
    // same value in every case.
    EXPECT_EQ(c->newFileFormat, kFormatDbase4);
    EXPECT_EQ(c->modeFlags, kModeEscPolling);
    close(c);
  }
}

TEST_F(DbfConnect, NullHandlesAnswerMinusSix) {
  EXPECT_EQ(DBCONNECT(0, 1, "", -1, 0, 0, 0, 0), -6);
  EXPECT_EQ(DBCLOSE(0), -6);
  int16_t kind = 0;
  int32_t native = 0;
  char buffer[10];
  // The length is passed in as the buffer's size, but a null connection is answered before there
  // is any list to read from.
  uint16_t length = sizeof buffer;
  EXPECT_EQ(DBERROR(0, 0, &kind, &native, buffer, &length), -6);
}

TEST_F(DbfConnect, ConnectWithoutMemoryAnswersMinusThreeAndLeavesNothing) {
  // The block is allocated before the count is taken and freed after the last check, so it is in
  // both counts and does not hide a leak.
  const win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(DrvConnectBlock));
  const size_t blocks = win::GlobalBlockCountForTesting();
  // A countdown of 0 makes the very next global allocation fail, which has to be one that
  // DBCONNECT makes.
  win::SetGlobalFailureCountdownForTesting(0);
  const int16_t result = DBCONNECT(block, 1, "", -1, 0, 0, 0, 0);
  // Failure injection is switched off before anything else runs, or the fixture's own later
  // allocations could fail too.
  win::SetGlobalFailureCountdownForTesting(-1);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
  win::GlobalFree(block);
}

TEST_F(DbfConnect, InfoAndCapabilitiesNeedNoConnection) {
  char buffer[16];
  // The fill makes the end of the written text visible: after the five letters of "DBASE" the
  // sixth byte must still be '#'.
  std::memset(buffer, '#', sizeof buffer);
  uint16_t length = 255;
  EXPECT_EQ(DBGETINFO(0, 1, buffer, &length), 0);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(buffer, 6), "DBASE#");  // no terminator
  // The length still holds 5 from the call before, which is room for four letters and a
  // terminator. The terminator is really written here: buffer[4] held the 'E' of "DBASE", and the
  // string comparison would fail if it were still there.
  EXPECT_EQ(DBGETINFO(0, 21, buffer, &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_STREQ(buffer, "FTNY");
  // Set back to 255 so that the 0 checked below can only come from the call.
  length = 255;
  EXPECT_EQ(DBGETINFO(0, 2, buffer, &length), 0);
  EXPECT_EQ(length, 0);

  // In classes 2 and 9, item 0 asks for the whole mask and any other item listed is answered with
  // its own bits of that mask: 0x8009 & 8 is 8, 0x8009 & 4 is 0, and 0x3F & 0x14 is 0x14. The
  // class 12 items each have a separate answer.
  struct Case {
    uint16_t cls;
    uint32_t item;
    uint32_t answer;
  } cases[] = {
      {12, 26, 0x00050001}, {12, 1, 0x27}, {12, 2, 0x22}, {12, 3, 0x2E}, {12, 4, 0x60},
      {12, 5, 0x7B},        {12, 6, 0x7D}, {12, 7, 1},    {12, 8, 1},    {12, 9, 0},
      {12, 10, 1},          {12, 11, 1},   {12, 12, 1},   {12, 15, 10},  {12, 19, 0},
      {2, 0, 0x8009},       {2, 8, 8},     {2, 0x8000, 0x8000}, {2, 4, 0}, {3, 0, 0x80},
      {9, 0, 0x3F},         {9, 0x14, 0x14}, {13, 0, 0}, {6, 16, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.cls << "." << k.item);
    EXPECT_EQ(DBGETCAPABILITY(0, k.cls, k.item), k.answer);
  }
}

TEST_F(DbfConnect, ErrorsAreReadInOrderOnceWithTheirDetailCut) {
  DbfConnection* c = connect();
  const auto handle = reinterpret_cast<DrvConnHandle>(c);
  // An entry whose body raises posts the error on the connection and answers 3.
  EXPECT_EQ(dbfEntry(c, nullptr, [] { utlRaiseError(kMsgInvalidFormat, "T:\\X.DBF"); }), 3);
  dbfPostError(c, nullptr, kSeverityWarning, kMsgRecordLocked, nullptr);
  // The list answers with its worst entry, so the error decides the result although the warning
  // was posted after it.
  EXPECT_EQ(dbfListResult(c, nullptr), 3);
  int16_t kind = 0;
  int32_t native = 0;
  char buffer[64];
  uint16_t length = sizeof buffer;
  // Reading takes the oldest entry off the list. The detail "T:\X.DBF" is appended directly to the
  // message text, which ends in a colon and a blank for that purpose.
  ASSERT_EQ(DBERROR(handle, 0, &kind, &native, buffer, &length), 0);
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(native, kMsgInvalidFormat);
  EXPECT_STREQ(buffer, "Invalid file format: T:\\X.DBF");
  EXPECT_EQ(length, std::strlen(buffer));
  EXPECT_EQ(dbfListResult(c, nullptr), 1);  // only the warning is left
  // The size passed in includes the terminator: 20 bytes give 19 characters, and the length that
  // comes back counts only those 19.
  length = 20;
  ASSERT_EQ(DBERROR(handle, 0, &kind, &native, buffer, &length), 0);
  EXPECT_EQ(length, 19);
  EXPECT_EQ(std::string(buffer), std::string("The record is locke"));
  length = sizeof buffer;
  // With the list empty, DBERROR answers -5 and must leave both the buffer and the length as the
  // caller set them.
  std::strcpy(buffer, "untouched");
  EXPECT_EQ(DBERROR(handle, 0, &kind, &native, buffer, &length), -5);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(length, sizeof buffer);
  // With nothing left on the list and a body that does not raise, the entry answers 0, so errors
  // already read do not affect later calls.
  EXPECT_EQ(dbfEntry(c, nullptr, [] {}), 0);

  // A statement's errors stay on the statement.
  DbfStatement* s = dbfNewStatement(c, kStmtSelect);
  EXPECT_EQ(dbfEntry(c, s, [] { utlRaise(kMsgCorruptMemo); }), 3);
  // The connection's list is still empty, because dbfEntry was given a statement and posted the
  // error there. The same call with the statement handle finds it.
  EXPECT_EQ(DBERROR(handle, 0, &kind, &native, buffer, &length), -5);
  length = sizeof buffer;
  EXPECT_EQ(DBERROR(handle, reinterpret_cast<DrvStmtHandle>(s), &kind, &native, buffer, &length), 0);
  EXPECT_STREQ(buffer, "Corrupt memo file, read error");
}

TEST_F(DbfConnect, DetailLongerThanTheBufferIsCutToFit) {
  DbfConnection* c = connect();
  dbfPostError(c, nullptr, kSeverityError, kMsgInvalidFormat, std::string(300, 'n').c_str());
  int16_t kind = 0;
  int32_t native = 0;
  char buffer[32];
  uint16_t length = sizeof buffer;
  ASSERT_EQ(DBERROR(reinterpret_cast<DrvConnHandle>(c), 0, &kind, &native, buffer, &length), 0);
  EXPECT_EQ(length, 31);
  // The message text takes 21 characters, which leaves 10 of the 31 usable ones for the
  // 300-character detail.
  EXPECT_EQ(std::string(buffer), "Invalid file format: " + std::string(10, 'n'));
}

// The driver's table also holds the texts of its copies of the utility library and the tokenizer.
TEST_F(DbfConnect, StringTableHoldsTheDriverUtilityAndTokenizerTexts) {
  const struct {
    uint16_t id;
    const char* text;
  } cases[] = {
      {kMsgInvalidFormat, "Invalid file format: "},
      {kMsgEncrypted, "The database is encrypted and cannot be used"},
      {kMsgUseCountExceeded, "dBASE file use count exceeded."},
      {kMsgCorruptMemo, "Corrupt memo file, read error"},
      {kMsgDbase2FieldLimit, "The limit is 32 fields in dBASE II files"},
      {kMsgBlankOuterJoin, "You cannot update blank fields in an outer join"},
      {kMsgNoOptions, "No options available"},
      {kMsgFloatingPoint, "Floating point exception.  Query aborted!"},
      {kMsgRecordLocked, "The record is locked by another user."},
      {kMsgRecordReadError, "Corrupt database file, record read error"},
      {kMsgCannotRename, "Cannot rename file"},
      {kMsgOutOfMemory, "Not enough memory for this command"},
      {kStrLogicalLetters, "FTNY"},
      {kStrSectionName, "ZBDBF"},
      {kStrInfoLetters, "FTNY"},
      {kStrHelpFile, "ZBLINK.HLP"},
      {kUtlMsgCannotOpenFile, "Cannot open file: "},
      {kTokMsgTooBig, "Token too big: "},
      {kTokMsgUnmatchedQuote, "Unmatched quote character: "},
      {kTokMsgNoMemory, "Not enough memory for this command"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    char text[512];
    // The answer is the length without the terminator. Loading by id goes through the registered
    // tables, so this also proves that the tables are registered.
    EXPECT_EQ(utlLoadString(text, k.id), std::strlen(k.text));
    EXPECT_STREQ(text, k.text);
  }
}

// The tables are registered one after another under one instance, so an id used twice with two
// texts silently gives the later text to both messages.
TEST_F(DbfConnect, NoStringIdHasTwoTextsAcrossTheTables) {
  std::map<uint16_t, std::string_view> seen;
  for (std::span<const win::StringResource> table : dbfStringTables()) {
    for (const win::StringResource& s : table) {
      // emplace keeps the first text seen for an id and reports whether the entry is new. A
      // repeated id is therefore compared with the first text, and repeating it with the same text
      // is allowed. The map holds views into the tables, not copies.
      const auto [at, fresh] = seen.emplace(static_cast<uint16_t>(s.id), s.text);
      if (!fresh) {
        EXPECT_EQ(at->second, std::string_view(s.text)) << "id " << s.id;
      }
    }
  }
  char text[512];
  // One id is also loaded the way the driver does it, to show which text a lookup really gives.
  utlLoadString(text, 4413);
  EXPECT_STREQ(text, "Decimal value must be at least two less than the width");
}

TEST_F(DbfConnect, CloseEndsStatementsAndClosesTables) {
  DbfConnection* c = connect();
  const DbfNewField fields[] = {dbftest::newField("A", 'C', 3)};
  // raisedId answers the id of the message the body raised, or 0 when it raised none, so 0 here
  // means that the table was created.
  ASSERT_EQ(dbftest::raisedId([&] { dbfCreateTable(c->newFileFormat, dos("A.DBF").c_str(), false, fields); }), 0);
  ASSERT_NE(use(c, "A.DBF"), nullptr);
  ASSERT_NE(use(c, "A.DBF"), nullptr);
  // Each use gets a statement of its own, but both share one open table, whose useMask has a bit
  // for each use: 1 | 2 is 3.
  EXPECT_EQ(c->statementCount, 2);
  ASSERT_NE(c->tables, nullptr);
  EXPECT_EQ(c->tables->useMask, 3);
  // The work file the first SELECT makes has no name from its start and goes with the connection.
  char name[80];
  dos::Handle work = 0;
  ASSERT_EQ(utlOpenWorkFile(name, &work), 0);
  dos::Handle byName = 0;
  EXPECT_EQ(dos::Open(name, dos::kOpenRead, &byName), dos::kErrFileNotFound) << name;
  // From here the connection owns the handle and the name. The name is copied into the
  // connection's pool because the local array is not part of the connection.
  c->tempHandle = work;
  c->tempName = MEMALLOCSTR(c->pool, name);
  // Counted after the tables, statements and work file exist, so the drop after closing shows that
  // their memory was given back.
  const size_t blocks = win::GlobalBlockCountForTesting();
  close(c);
  EXPECT_EQ(dos::Close(work), dos::kErrInvalidHandle);  // closed with the connection
  EXPECT_LT(win::GlobalBlockCountForTesting(), blocks);
  // The file is free again: an exclusive open elsewhere succeeds.
  DbfConnection* other = connect();
  EXPECT_NE(use(other, "A.DBF", true), nullptr);
}

}  // namespace
