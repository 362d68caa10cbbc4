// DBF tables written and read by the driver: create, append, read, delete flags, character sets,
// counts, pack, and the refusals of malformed files.
#include <random>

#include "platform/kernel/task.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zmutl01/foundation/utl_file.h"

namespace {

using dbftest::DbfTest;
using dbftest::statementOf;
using dbftest::newField;
using dbftest::raisedId;

using DbfTableFile = DbfTest;

TEST_F(DbfTableFile, CreatedTableHasTheHeaderOfItsForm) {
  DbfConnection* c = connect();
  createPeople(c);
  const std::string bytes = readFile("PEOPLE.DBF");
  ASSERT_EQ(bytes.size(), 32u + 6 * 32 + 1);  // no 0x1A behind the header
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x83);
  EXPECT_EQ(dbf::readLe32({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 4), 0u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8, 32 + 6 * 32 + 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 1 + 8 + 20 + 8 + 10 + 1 + 10);
  EXPECT_EQ(bytes[32 + 6 * 32], '\x0D');
  EXPECT_EQ(readFile("PEOPLE.DBT"), std::string("\x01\0\0\0", 4));

  c->newFileFormat = kFormatDbase2;
  const DbfNewField two[] = {newField("A", 'C', 5), newField("N", 'N', 4, 1)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("TWO.DBF").c_str(), false, two); }), 0);
  const std::string b2 = readFile("TWO.DBF");
  ASSERT_EQ(b2.size(), 521u);
  EXPECT_EQ(b2[0], 2);
  EXPECT_EQ(b2[6], 10);
  EXPECT_EQ(b2[8 + 2 * 16], '\x0D');
}

// A table whose creation fails midway leaves no file behind: neither the table nor its memo.
TEST_F(DbfTableFile, FailedCreateLeavesNoFile) {
  const struct {
    const char* name;
    dos::FailPoint point;
    long after;
  } kCases[] = {{"table file", dos::FailPoint::kOpen, 0},
                {"header write", dos::FailPoint::kWrite, 0},
                {"memo file", dos::FailPoint::kOpen, 1},
                {"memo header write", dos::FailPoint::kWrite, 1}};
  DbfConnection* c = connect();
  const DbfNewField fields[] = {newField("ID", 'N', 8), newField("NOTES", 'M', 10)};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    dos::SetFailureForTesting(k.point, dos::kErrAccessDenied, k.after);
    EXPECT_NE(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("PEOPLE.DBF").c_str(), false, fields); }), 0);
    dos::ClearFailuresForTesting();
    EXPECT_FALSE(std::filesystem::exists(onT("PEOPLE.DBF")));
    EXPECT_FALSE(std::filesystem::exists(onT("PEOPLE.DBT")));
  }
}

TEST_F(DbfTableFile, AppendedRowsReadBackFieldByField) {
  DbfConnection* c = connect("CHARSET=ANSI");
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  ASSERT_NE(u, nullptr);
  append(u, {"1", "SMITH", "2024-02-29", "-0.5", "T", "first memo"});
  append(u, {"22", "JONES", "", "1234567.89", "F", ""});
  EXPECT_EQ(dbfReadCount(u), 2u);
  dbfReadRecord(u, 1);
  EXPECT_EQ(field(u, 0), "       1");
  EXPECT_EQ(field(u, 1), "SMITH               ");
  EXPECT_EQ(field(u, 2), "20240229");
  EXPECT_EQ(field(u, 3), "     -0.50");
  EXPECT_EQ(field(u, 4), "T");
  std::string memo;
  ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 5).c_str(), &memo));
  EXPECT_EQ(memo, "first memo");
  dbfReadRecord(u, 2);
  EXPECT_EQ(field(u, 2), "        ");
  EXPECT_EQ(field(u, 3), "1234567.89");
  EXPECT_FALSE(dbfReadWholeMemo(u, field(u, 5).c_str(), &memo));  // blank: NULL
  // The byte behind the last record is the end mark.
  const std::string bytes = readFile("PEOPLE.DBF");
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.size(), 225u + 2 * 58 + 1);
}

// Sequential reads skip the seek when the previous access on the handle ended at the record: with
// reads and writes in between, on this or another handle, each read still lands on its record.
TEST_F(DbfTableFile, InterleavedAccessesReadTheRecordAsked) {
  const DbfNewField fields[] = {dbftest::newField("ID", 'N', 4), dbftest::newField("NAME", 'C', 6)};
  DbfConnection* c = connect("CHARSET=ANSI");
  for (const char* name : {"A.DBF", "B.DBF"}) {
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos(name).c_str(), false, fields); }), 0);
  }
  DbfTableUse* a = use(c, "A.DBF");
  DbfTableUse* b = use(c, "B.DBF");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (const char* id : {"1", "2", "3", "4"}) {
    append(a, {id, std::string("A") + id});
    append(b, {id, std::string("B") + id});
  }
  const auto name = [](DbfTableUse* u, int32_t record) {
    dbfReadRecord(u, record);
    return field(u, 1);
  };
  EXPECT_EQ(name(a, 1), "A1    ");
  EXPECT_EQ(name(a, 2), "A2    ");
  EXPECT_EQ(name(b, 3), "B3    ");  // another handle between
  EXPECT_EQ(name(a, 3), "A3    ");
  EXPECT_EQ(dbfReadCount(a), 4u);   // the header between
  EXPECT_EQ(name(a, 4), "A4    ");
  EXPECT_EQ(name(a, 4), "A4    ");   // the same record again
  dbfReadRecord(a, 1);
  dbfPutFieldText(a, 0, std::string_view("  99"));
  dbfWriteField(a, 0);               // a write ending inside record 1
  EXPECT_EQ(name(a, 2), "A2    ");
  dbfReadRecord(a, 1);
  EXPECT_EQ(field(a, 0), "  99");
  EXPECT_EQ(field(a, 1), "A1    ");
}

// Record numbers come from callers and, soon, from index files: a number outside the table reads
// and writes nothing, whatever 32-bit arithmetic would have made of its offset.
TEST_F(DbfTableFile, RecordNumbersOutsideTheTableAreRefused) {
  DbfConnection* c = connect();
  const DbfNewField fields[] = {newField("ID", 'N', 4)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("R.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c, "R.DBF");
  for (const char* id : {"1", "2", "3"}) append(u, {id});
  const std::string before = readFile("R.DBF");
  constexpr struct {
    const char* name;
    int32_t record;
  } kCases[] = {{"zero", 0}, {"negative", -7}, {"one past the count", 4},
                {"wrapping into record 1 in 32 bits", 858993461}, {"largest", INT32_MAX}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(raisedId([&] { dbfReadRecord(u, k.record); }), kMsgRecordReadError);
    u->currentRecord = k.record;
    u->stateFlags |= kStateChanged;
    EXPECT_EQ(raisedId([&] { dbfWriteRecord(u, 0); }), kMsgRecordReadError);
    EXPECT_EQ(raisedId([&] { dbfWriteDeleteFlag(u, true); }), kMsgRecordReadError);
  }
  EXPECT_EQ(readFile("R.DBF"), before);
  EXPECT_EQ(dbfRecordOffset(u->table, 858993461), 65 + 858993460ull * 5);
  // A record another connection appended lies past the count kept: the count is read again.
  DbfTableUse* other = use(connect(), "R.DBF");
  append(other, {"4"});
  EXPECT_EQ(raisedId([&] { dbfReadRecord(u, 4); }), 0);
  EXPECT_EQ(field(u, 0), "   4");
}

TEST_F(DbfTableFile, NumbersAndLettersTakeTheirFieldForms) {
  DbfConnection* c = connect();
  const DbfNewField fields[] = {newField("A", 'N', 5, 2), newField("B", 'N', 3), newField("C", 'N', 4, 2),
                                newField("D", 'L', 1)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("N.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c, "N.DBF");
  struct Case {
    const char* a;
    const char* b;
    const char* c;
    const char* wantA;
    const char* wantB;
    const char* wantC;
  } cases[] = {
      {"-0.5", "7", "0.5", "-0.50", "  7", "0.50"},
      {"12.34", "-12", "-0.5", "12.34", "-12", "-.50"},
      {"0", "0", "9.99", " 0.00", "  0", "9.99"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.a);
    append(u, {k.a, k.b, k.c, "T"});
    dbfReadRecord(u, static_cast<int32_t>(u->table->recordCount));
    EXPECT_EQ(field(u, 0), k.wantA);
    EXPECT_EQ(field(u, 1), k.wantB);
    EXPECT_EQ(field(u, 2), k.wantC);
  }
  // A negative number that fills the field has no room for its sign: refused, nothing written.
  const uint32_t before = u->table->recordCount;
  EXPECT_EQ(raisedId([&] { append(u, {"1", "-123", "1", "F"}); }), kUtlMsgNumberOutOfRange);
  EXPECT_EQ(dbfReadCount(u), before);
}

TEST_F(DbfTableFile, DeletionFlagIsSetNotToggled) {
  DbfConnection* c = connect();
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  append(u, {"1", "A"});
  dbfReadRecord(u, 1);
  dbfWriteDeleteFlag(u, true);
  dbfWriteDeleteFlag(u, true);  // a replayed delete keeps the row deleted
  dbfReadRecord(u, 1);
  EXPECT_TRUE(u->stateFlags & kStateDeleted);
  EXPECT_EQ(readFile("PEOPLE.DBF")[225], '*');
  dbfWriteDeleteFlag(u, false);
  dbfWriteDeleteFlag(u, false);
  dbfReadRecord(u, 1);
  EXPECT_FALSE(u->stateFlags & kStateDeleted);
}

TEST_F(DbfTableFile, OemTextIsConvertedOnlyInTheFieldsReadOrWritten) {
  DbfConnection* c = connect("CHARSET=IBMPC");
  const DbfNewField fields[] = {newField("A", 'C', 4), newField("B", 'C', 4)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("O.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c, "O.DBF");
  append(u, {"\xC4", "x"});  // A-umlaut in ANSI
  std::string bytes = readFile("O.DBF");
  const size_t rec = 32 + 2 * 32 + 1;
  EXPECT_EQ(static_cast<uint8_t>(bytes[rec + 1]), 0x8E);  // A-umlaut in OEM
  // An OEM box character without an ANSI twin sits in field B; field A is changed.
  bytes[rec + 5] = '\xB3';
  writeFile("O.DBF", bytes);
  dbfReadRecord(u, 1);
  EXPECT_EQ(dbftest::DbfTest::field(u, 0), "\xC4   ");
  dbfPutFieldText(u, 0, std::string("\xD6"));
  dbfWriteRecord(u, 0);
  bytes = readFile("O.DBF");
  EXPECT_EQ(static_cast<uint8_t>(bytes[rec + 1]), 0x99);  // O-umlaut in OEM
  EXPECT_EQ(static_cast<uint8_t>(bytes[rec + 5]), 0xB3);  // untouched field keeps its byte
}

TEST_F(DbfTableFile, Dbase2TableRefusesRecordItsCountCannotHold) {
  DbfConnection* c = connect();
  c->newFileFormat = kFormatDbase2;
  const DbfNewField fields[] = {newField("A", 'C', 1)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("TWO.DBF").c_str(), false, fields); }), 0);
  // 65535 records already: the header says so and the file holds them.
  std::string bytes = readFile("TWO.DBF");
  bytes[1] = '\xFF';
  bytes[2] = '\xFF';
  bytes += std::string(65535 * 2, ' ');
  writeFile("TWO.DBF", bytes);
  DbfTableUse* u = use(c, "TWO.DBF");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(raisedId([&] { append(u, {"x"}); }), kMsgInvalidFormat);
  EXPECT_EQ(dbfReadCount(u), 65535u);
  EXPECT_EQ(readFile("TWO.DBF").size(), bytes.size());
}

TEST_F(DbfTableFile, MemoFileIsNeverTheTableItself) {
  DbfConnection* c = connect();
  const DbfNewField fields[] = {newField("M", 'M', 10)};
  EXPECT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("FOO.DAT").c_str(), false, fields); }),
            kUtlMsgCannotCreateFile);
  EXPECT_FALSE(std::filesystem::exists(onT("FOO.DAT")));
  // A table of that name made elsewhere opens, but its memo is refused, the table untouched.
  createPeople(c, "FOO.DAS");
  std::filesystem::rename(onT("FOO.DAS"), onT("FOO.DAT"));
  DbfTableUse* u = use(c, "FOO.DAT");
  ASSERT_NE(u, nullptr);
  const std::string before = readFile("FOO.DAT");
  EXPECT_EQ(raisedId([&] { append(u, {"1", "A", "", "", "", "memo text"}); }), kMsgCannotOpenFile);
  EXPECT_EQ(readFile("FOO.DAT"), before);
}

TEST_F(DbfTableFile, PackKeepsLiveRowsAndCompactsMemos) {
  DbfConnection* c = connect();
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  const std::string big(70000, 'x');  // longer than 16 bits can count
  for (int i = 1; i <= 6; ++i) append(u, {std::to_string(i), "N" + std::to_string(i), "", "", "", i == 4 ? big : "memo " + std::to_string(i)});
  for (int r : {2, 5}) {
    dbfReadRecord(u, r);
    dbfWriteDeleteFlag(u, true);
  }
  dbfEndStatement(statementOf(u));
  DbfTableUse* x = use(c, "PEOPLE.DBF", true);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(raisedId([&] { dbfPackTable(c, statementOf(x), x); }), 0);
  EXPECT_EQ(statementOf(x)->rowsAffected, 4);
  EXPECT_EQ(dbfReadCount(x), 4u);
  const char* names[] = {"N1", "N3", "N4", "N6"};
  for (int r = 1; r <= 4; ++r) {
    dbfReadRecord(x, r);
    EXPECT_EQ(field(x, 1).substr(0, 2), names[r - 1]);
    std::string memo;
    ASSERT_TRUE(dbfReadWholeMemo(x, field(x, 5).c_str(), &memo));
    EXPECT_EQ(memo, r == 3 ? big : "memo " + std::string(1, names[r - 1][1]));
  }
  for (const char* leftover : {"PEOPLE.D$F", "PEOPLE.D$T", "PEOPLE.D~F", "PEOPLE.D~T"}) {
    EXPECT_FALSE(std::filesystem::exists(onT(leftover))) << leftover;
  }
  // Memo blocks follow each other: 1, 2, then the long memo, then the next.
  dbfReadRecord(x, 4);
  EXPECT_EQ(field(x, 5), "       140");  // 3 + (70000 + 2 + 511) / 512
}

// A dBASE II table packs in its own form: the 521-byte header stays, the count is 16 bits at 1.
TEST_F(DbfTableFile, PackKeepsTheDbaseIIForm) {
  DbfConnection* c = connect("CHARSET=ANSI");
  c->newFileFormat = kFormatDbase2;
  const DbfNewField fields[] = {newField("NAME", 'C', 6), newField("N", 'N', 4, 1), newField("OK", 'L', 1)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("TWO.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c, "TWO.DBF");
  for (const char* name : {"ann", "bob", "cy", "dee", "eve"}) append(u, {name, "1.5", "T"});
  for (int32_t r : {2, 4}) {
    dbfReadRecord(u, r);
    dbfWriteDeleteFlag(u, true);
  }
  dbfEndStatement(statementOf(u));
  const std::string before = readFile("TWO.DBF");
  DbfTableUse* x = use(c, "TWO.DBF", true);
  ASSERT_EQ(raisedId([&] { dbfPackTable(c, statementOf(x), x); }), 0);
  const std::string after = readFile("TWO.DBF");
  constexpr size_t kLength = 1 + 6 + 4 + 1;
  ASSERT_EQ(after.size(), 521 + 3 * kLength + 1);
  EXPECT_EQ(after.substr(3, 518), before.substr(3, 518));  // date, length, descriptors
  EXPECT_EQ(after[0], 2);
  EXPECT_EQ(after.substr(1, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(after.substr(521, kLength), before.substr(521, kLength));
  EXPECT_EQ(after.substr(521 + kLength, kLength), before.substr(521 + 2 * kLength, kLength));
  EXPECT_EQ(after.substr(521 + 2 * kLength, kLength), before.substr(521 + 4 * kLength, kLength));
  EXPECT_EQ(after.back(), '\x1A');
}

// Memos of a dBASE IV memo file (64-byte blocks, each memo behind a head that gives its length)
// become text ended by two 0x1A bytes in 512-byte blocks; a memo of exactly 512 bytes takes two.
TEST_F(DbfTableFile, PackTurnsDbaseIvMemosIntoTextBlocks) {
  DbfConnection* c = connect("CHARSET=ANSI");
  const DbfNewField fields[] = {newField("ID", 'N', 4), newField("NOTES", 'M', 10)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("P4.DBF").c_str(), false, fields); }), 0);
  const std::string texts[] = {std::string(100, 'a'), "deleted", std::string(512, 'c'), "short"};
  std::string dbt(64, '\0');
  std::memcpy(&dbt[8], "P4", 2);
  dbt[18] = 0x02;
  dbt[19] = 0x01;
  dbt[20] = 64;
  std::vector<uint32_t> blocks;
  for (const std::string& text : texts) {
    blocks.push_back(static_cast<uint32_t>(dbt.size() / 64));
    const uint32_t length = static_cast<uint32_t>(text.size()) + 8;
    dbt += std::string("\xFF\xFF\x08\x00", 4);
    for (int i = 0; i < 4; ++i) dbt.push_back(static_cast<char>(length >> (8 * i)));
    dbt += text;
    dbt.resize((dbt.size() + 63) / 64 * 64, '\0');
  }
  dbt[0] = static_cast<char>(dbt.size() / 64);
  writeFile("P4.DBT", dbt);
  DbfTableUse* u = use(c, "P4.DBF");
  for (uint32_t i = 0; i < 4; ++i) {
    append(u, {std::to_string(i + 1), ""});
    char number[11];
    std::snprintf(number, sizeof number, "%10u", blocks[i]);
    dbfPutField(u, 1, std::string_view(number, 10));
    dbfWriteRecord(u, 0);
  }
  dbfReadRecord(u, 2);
  dbfWriteDeleteFlag(u, true);
  dbfEndStatement(statementOf(u));
  DbfTableUse* x = use(c, "P4.DBF", true);
  ASSERT_EQ(raisedId([&] { dbfPackTable(c, statementOf(x), x); }), 0);
  const std::string packed = readFile("P4.DBT");
  EXPECT_EQ(static_cast<uint8_t>(packed[20]) | static_cast<uint8_t>(packed[21]) << 8, 512);
  EXPECT_EQ(packed.substr(18, 2), "\x02\x01");
  EXPECT_EQ(packed[0], 5);  // blocks 1, 2-3 (512 bytes and the two end bytes), 4
  const struct {
    int32_t record;
    uint32_t block;
    size_t text;
  } kKept[] = {{1, 1, 0}, {2, 2, 2}, {3, 4, 3}};
  for (const auto& k : kKept) {
    dbfReadRecord(x, k.record);
    EXPECT_EQ(std::stoul(field(x, 1)), k.block);
    std::string memo;
    ASSERT_TRUE(dbfReadWholeMemo(x, field(x, 1).c_str(), &memo));
    EXPECT_EQ(memo, texts[k.text]);
    EXPECT_EQ(packed.substr(k.block * 512, texts[k.text].size() + 2), texts[k.text] + "\x1A\x1A");
  }
}

TEST_F(DbfTableFile, PackRefusesFptTables) {
  DbfConnection* c = connect();
  createPeople(c);
  std::string bytes = readFile("PEOPLE.DBF");
  bytes[0] = '\xF5';
  writeFile("PEOPLE.DBF", bytes);
  std::filesystem::rename(onT("PEOPLE.DBT"), onT("PEOPLE.FPT"));
  DbfTableUse* x = use(c, "PEOPLE.DBF", true);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(raisedId([&] { dbfPackTable(c, statementOf(x), x); }), kMsgInvalidFormat);
  EXPECT_FALSE(std::filesystem::exists(onT("PEOPLE.D$F")));
  EXPECT_EQ(readFile("PEOPLE.DBF"), bytes);
}

// The steps after the copy are checked: a commit that fails leaves the old table, a reopen that
// fails after a failed rename does not hide the rename's failure, and the exclusive lock taken
// again must be had (else the whole PACK is undone). The table under its name is whole
// afterwards, packed or not. (The table's journal takes an open and a lock of its own first.)
TEST_F(DbfTableFile, PackReportsTheFirstFailureOfItsLastSteps) {
  const DbfNewField fields[] = {newField("ID", 'N', 4)};
  const struct {
    const char* name;
    std::vector<std::pair<dos::FailPoint, long>> failures;  // {point, calls that succeed first}
    uint16_t expected;
    uint32_t countAfter;
  } kCases[] = {
      {"commit", {{dos::FailPoint::kCommit, 0}}, utlDosErrorToMessage(dos::kErrAccessDenied), 3},
      {"rename, then reopen", {{dos::FailPoint::kRename, 0}, {dos::FailPoint::kOpen, 2}}, kMsgCannotRename, 3},
      {"exclusive lock again", {{dos::FailPoint::kLock, 1}}, kMsgRegionLocked, 3},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    DbfConnection* c = connect();
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("P.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* x = use(c, "P.DBF", true);
    ASSERT_NE(x, nullptr);
    for (const char* id : {"1", "2", "3"}) append(x, {id});
    dbfReadRecord(x, 2);
    dbfWriteDeleteFlag(x, true);
    for (const auto& [point, after] : k.failures) dos::SetFailureForTesting(point, dos::kErrAccessDenied, after);
    EXPECT_EQ(raisedId([&] { dbfPackTable(c, statementOf(x), x); }), k.expected);
    dos::ClearFailuresForTesting();
    close(c);
    DbfConnection* reader = connect();
    DbfTableUse* u = use(reader, "P.DBF");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(dbfReadCount(u), k.countAfter);
    EXPECT_FALSE(std::filesystem::exists(onT("P.D$F")));
    EXPECT_FALSE(std::filesystem::exists(onT("P.D~F")));
    close(reader);
  }
}

TEST_F(DbfTableFile, DbaseIvMemoLengthsReadInFull) {
  DbfConnection* c = connect();
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  append(u, {"1", "A", "", "", "", "x"});
  // Put a dBASE IV memo of 70000 bytes (head FF FF 08 00, length with the head) at block 1.
  std::string memo(4, '\0');
  memo[0] = 3;
  memo.resize(512);
  std::string text(70000, 'q');
  const uint32_t length = 70000 + 8;
  std::string head("\xFF\xFF\x08\x00", 4);
  for (int i = 0; i < 4; ++i) head.push_back(static_cast<char>(length >> (8 * i)));
  memo += head + text;
  writeFile("PEOPLE.DBT", memo);
  dbfEndStatement(statementOf(u));
  u = use(c, "PEOPLE.DBF");
  dbfReadRecord(u, 1);
  std::string read;
  ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 5).c_str(), &read));
  EXPECT_EQ(read.size(), 70000u);
  // A head whose length runs past the file is a damaged memo file.
  memo.resize(memo.size() - 10);
  writeFile("PEOPLE.DBT", memo);
  EXPECT_EQ(raisedId([&] { dbfReadWholeMemo(u, field(u, 5).c_str(), &read); }), kMsgCorruptMemo);
}

TEST_F(DbfTableFile, MemoRewritesReuseBlocksOnlyWithinTheirExtent) {
  DbfConnection* c = connect();
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  append(u, {"1", "A", "", "", "", std::string(600, 'a')});  // blocks 1-2
  append(u, {"2", "B", "", "", "", "second"});               // block 3
  // Rewrite record 1's memo longer without having read it: it moves to the end.
  dbfReadRecord(u, 1);
  const std::string big(1500, 'b');
  const int32_t length = 1500;
  statementOf(u)->columns[5].boundBuffer = const_cast<char*>(big.data());
  ASSERT_EQ(raisedId([&] { dbfSetField(statementOf(u), 5, length, big.data(), false); dbfWriteRecord(u, 0); }), 0);
  EXPECT_EQ(field(u, 5), "         4");
  std::string memo;
  dbfReadRecord(u, 2);
  ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 5).c_str(), &memo));
  EXPECT_EQ(memo, "second");
  // A short rewrite reuses its block.
  dbfReadRecord(u, 2);
  ASSERT_EQ(raisedId([&] { dbfSetField(statementOf(u), 5, 3, "new", false); dbfWriteRecord(u, 0); }), 0);
  EXPECT_EQ(field(u, 5), "         3");
}

TEST_F(DbfTableFile, ExclusiveReopenRefusedWhileAnotherHandleHasTheFile) {
  DbfConnection* a = connect();
  DbfConnection* b = connect();
  createPeople(a);
  DbfTableUse* ua = use(a, "PEOPLE.DBF");
  ASSERT_NE(ua, nullptr);
  DbfTableUse* ub = use(b, "PEOPLE.DBF");
  ASSERT_NE(ub, nullptr);
  // b asks for it exclusively while a holds it: refused, and b's shared use keeps working.
  DbfStatement* s = dbfNewStatement(b, kStmtPack);
  EXPECT_EQ(raisedId([&] { dbfAddTableUse(s, dos("PEOPLE.DBF").c_str(), true); }), kMsgAccessDenied);
  dbfEndStatement(s);
  append(ub, {"1", "still"});
  EXPECT_EQ(dbfReadCount(ua), 1u);
}

// Hostile header values and truncated files: each open either works or raises 1200.
TEST_F(DbfTableFile, MalformedHeadersAreRefusedCleanly) {
  DbfConnection* c = connect("FILEOPENCACHE=0");  // nothing kept open between cases
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  for (int i = 0; i < 3; ++i) append(u, {std::to_string(i), "X", "", "", "", ""});
  dbfEndStatement(statementOf(u));
  const std::string good = readFile("PEOPLE.DBF");
  struct Case {
    const char* name;
    size_t offset;
    std::string bytes;
  } cases[] = {
      {"level 7 version", 0, "\x04"},
      {"encrypted", 15, "\x01"},
      {"record length short", 10, std::string("\x10\x00", 2)},
      {"record length zero", 10, std::string("\x00\x00", 2)},
      {"header length zero", 8, std::string("\x00\x00", 2)},
      {"header length huge", 8, std::string("\xFF\xFF", 2)},
      {"bad field type", 32 + 11, "X"},
      {"memo width", 32 + 5 * 32 + 16, "\x04"},
      {"no terminator", 32 + 6 * 32, "\x0A"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string bytes = good;
    bytes.replace(k.offset, k.bytes.size(), k.bytes);
    writeFile("BAD.DBF", bytes);
    use(c, "BAD.DBF");
    EXPECT_EQ(lastId_, k.offset == 15 ? kMsgEncrypted : kMsgInvalidFormat);
    EXPECT_EQ(c->tables, nullptr);  // no table record left behind
  }
  // A header that counts more records than the file holds opens with the whole records only, and
  // refuses writing until PACK repairs it.
  for (const std::string& count : {std::string("\x00\x00\x01\x00", 4), std::string("\xFF\xFF\xFF\xFF", 4)}) {
    std::string bytes = good;
    bytes.replace(4, 4, count);
    writeFile("BAD.DBF", bytes);
    DbfTableUse* t = use(c, "BAD.DBF");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->table->recordCount, 3u);
    EXPECT_EQ(t->table->headerCount, dbf::readLe32({reinterpret_cast<const uint8_t*>(count.data()), 4}, 0));
    EXPECT_EQ(dbfReadCount(t), 3u);
    EXPECT_EQ(raisedId([&] { append(t, {"9", "Y", "", "", "", ""}); }), kMsgTableShort);
    dbfReadRecord(t, 1);
    EXPECT_EQ(raisedId([&] { dbfWriteDeleteFlag(t, true); }), kMsgTableShort);
    dbfEndStatement(statementOf(t));
    EXPECT_EQ(readFile("BAD.DBF"), bytes);  // nothing written
  }
  // Truncated at every record boundary and inside the header.
  for (size_t size : {size_t{0}, size_t{20}, size_t{100}, size_t{225}, size_t{225 + 58}, size_t{225 + 2 * 58 + 3}}) {
    SCOPED_TRACE(size);
    writeFile("BAD.DBF", good.substr(0, size));
    DbfTableUse* t = use(c, "BAD.DBF");
    if (t != nullptr) {
      for (uint32_t r = 1; r <= t->table->recordCount; ++r) dbfReadRecord(t, static_cast<int32_t>(r));
      dbfEndStatement(statementOf(t));
    } else {
      EXPECT_EQ(lastId_, kMsgInvalidFormat);
    }
  }
}

TEST_F(DbfTableFile, FlippedBytesNeverCrashAReader) {
  DbfConnection* c = connect();
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  for (int i = 0; i < 5; ++i) append(u, {std::to_string(i), "X", "2020-01-01", "1.5", "T", "memo"});
  dbfEndStatement(statementOf(u));
  const std::string good = readFile("PEOPLE.DBF");
  const std::string goodMemo = readFile("PEOPLE.DBT");
  const unsigned seed = 20261217;
  std::mt19937 random(seed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    std::string bytes = good, memo = goodMemo;
    for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] = static_cast<char>(random());
    memo[random() % memo.size()] = static_cast<char>(random());
    writeFile("F.DBF", bytes);
    writeFile("F.DBT", memo);
    DbfTableUse* t = use(c, "F.DBF");
    if (t == nullptr) continue;
    const uint16_t id = raisedId([&] { readEveryRecord(t); });
    EXPECT_TRUE(id == 0 || id == kMsgCorruptMemo || id == kMsgRecordReadError || id == kMsgInvalidFormat ||
                id == kUtlMsgIoError)
        << id;
    dbfEndStatement(statementOf(t));
  }
}

TEST_F(DbfTableFile, FailuresMidwayLeaveTheTableWhole) {
  DbfConnection* c = connect();
  createPeople(c);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  append(u, {"1", "ONE", "", "", "", "memo one"});
  append(u, {"2", "TWO", "", "", "", "memo two"});
  // A write that fails: the append raises and the count stays.
  dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrDiskFull);
  EXPECT_NE(raisedId([&] { append(u, {"3", "THREE"}); }), 0);
  dos::ClearFailuresForTesting();
  EXPECT_EQ(dbfReadCount(u), 2u);
  dbfReadRecord(u, 1);
  dbfWriteDeleteFlag(u, true);
  dbfEndStatement(statementOf(u));

  // A pack whose renames fail: the table keeps its name, its rows and its memos; no copy is left.
  DbfTableUse* x = use(c, "PEOPLE.DBF", true);
  ASSERT_NE(x, nullptr);
  dos::SetFailureForTesting(dos::FailPoint::kRename, dos::kErrAccessDenied);
  EXPECT_EQ(raisedId([&] { dbfPackTable(c, statementOf(x), x); }), kMsgCannotRename);
  dos::ClearFailuresForTesting();
  EXPECT_EQ(dbfReadCount(x), 2u);
  dbfReadRecord(x, 2);
  std::string memo;
  ASSERT_TRUE(dbfReadWholeMemo(x, field(x, 5).c_str(), &memo));
  EXPECT_EQ(memo, "memo two");
  for (const char* leftover : {"PEOPLE.D$F", "PEOPLE.D$T", "PEOPLE.D~F", "PEOPLE.D~T"}) {
    EXPECT_FALSE(std::filesystem::exists(onT(leftover))) << leftover;
  }

  // Reads that keep meeting another program's lock give up after a bounded wait.
  dbf::setLockWaitLimitForTesting(100);
  dos::SetFailureForTesting(dos::FailPoint::kRead, dos::kErrAccessDenied);
  EXPECT_EQ(raisedId([&] { dbfReadRecord(x, 1); }), kMsgRecordLocked);
  dos::ClearFailuresForTesting();
  EXPECT_EQ(raisedId([&] { dbfReadRecord(x, 1); }), 0);
}

TEST_F(DbfTableFile, MemosGoIntoDbaseIvFilesByTheirBlockSize) {
  DbfConnection* c = connect();
  createPeople(c);
  // A dBASE IV memo file of 64-byte blocks named for its table, next free block 3.
  std::string dbt(64 * 3, '\0');
  dbt[0] = 3;
  std::memcpy(&dbt[8], "PEOPLE", 6);
  dbt[18] = 0x02;
  dbt[19] = 0x01;
  dbt[20] = 64;
  writeFile("PEOPLE.DBT", dbt);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  append(u, {"1", "A", "", "", "", std::string(100, 'm')});
  append(u, {"2", "B", "", "", "", "short"});
  EXPECT_EQ(u->table->memoBlockSize, 64);
  dbfReadRecord(u, 1);
  EXPECT_EQ(field(u, 5), "         3");
  dbfReadRecord(u, 2);
  EXPECT_EQ(field(u, 5), "         5");  // 3 + (100 + 2) / 64 + 1
  std::string memo;
  ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 5).c_str(), &memo));
  EXPECT_EQ(memo, "short");
  const std::string bytes = readFile("PEOPLE.DBT");
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 6);  // next free block
  EXPECT_EQ(bytes.substr(5 * 64, 7), "short\x1A\x1A");
  dbfEndStatement(statementOf(u));
  // A block size of 0 would put every memo over the header: a damaged memo file.
  dbt[20] = 0;
  writeFile("PEOPLE.DBT", dbt);
  u = use(c, "PEOPLE.DBF");
  dbfReadRecord(u, 1);
  EXPECT_EQ(raisedId([&] { dbfReadWholeMemo(u, field(u, 5).c_str(), &memo); }), kMsgCorruptMemo);
}

TEST_F(DbfTableFile, ClosingAChangedTableStampsTheDate) {
  const dos::Date date{2026, 12, 17, 4};
  const dos::Time time{4, 5, 6, 0};
  dos::SetClockForTesting(&date, &time);
  DbfConnection* c = connect();
  createPeople(c);
  c->newFileFormat = kFormatDbase2;
  const DbfNewField shape[] = {newField("A", 'C', 2)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("TWO.DBF").c_str(), false, shape); }), 0);
  dos::SetClockForTesting(nullptr, nullptr);
  for (const char* name : {"PEOPLE.DBF", "TWO.DBF"}) {
    std::string bytes = readFile(name);
    bytes[1] = bytes[2] = bytes[3] = bytes[4] = bytes[5] = 0;
    if (bytes[0] == 2) bytes[1] = 0;
    writeFile(name, bytes);
  }
  dos::SetClockForTesting(&date, &time);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  append(u, {"1", "A"});
  dbfEndStatement(statementOf(u));  // the last use: the table closes
  DbfTableUse* v = use(c, "TWO.DBF");
  append(v, {"x"});
  dbfEndStatement(statementOf(v));
  dos::SetClockForTesting(nullptr, nullptr);
  const std::string three = readFile("PEOPLE.DBF");
  EXPECT_EQ(three.substr(1, 3), std::string("\x7E\x0C\x11", 3));  // year - 1900, month, day
  const std::string second = readFile("TWO.DBF");
  EXPECT_EQ(second.substr(3, 3), std::string("\x0C\x11\x7E", 3));  // month, day, year - 1900
  EXPECT_EQ(second[1], 1);                                          // one record
}

}  // namespace
