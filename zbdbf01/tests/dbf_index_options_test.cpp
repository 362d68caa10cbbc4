// Index options on real tables: a prepared SELECT opens, names, chooses and closes the index files
// of a column's table, and the FROM text names them again; index files are listed, described,
// created and dropped without a statement. Every name stays inside the data folder.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf_sql_support.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/sql/options/dbf_options_index.h"
#include "zbdbf01/sql/statement/dbf_table_cache.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zmutl01/foundation/utl_global.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// Runs the index options through DBSETOPTION, with a statement handle for options on a prepared
// SELECT and with 0 for those that work on files alone. The shared table is built so that file
// order, name order and id order all differ, which lets the fetched names tell which index is in
// control. Options take a record by address and write their answers through pointers in it.
// Refused calls answer 3 and leave an error on the statement's list, or on the connection's when
// there is no statement.
class DbfIndexOptions : public dbftest::DbfSqlTest {
 protected:
  // Table R with names out of order, an NDX on its names and a production MDX tag on its ids.
  DbfConnection* table() {
    DbfConnection* c = connect();
    // The rows go in as CAROL 2, ALICE 3, BOB 1. File order is CAROL ALICE BOB, order by name is
    // ALICE BOB CAROL and order by id is BOB CAROL ALICE; the tests rely on these three being
    // different.
    script(c, {{"CREATE TABLE R (ID NUMERIC(4), NAME CHAR(8))", 0},
               {"INSERT INTO R VALUES (2, 'CAROL')", 1},
               {"INSERT INTO R VALUES (3, 'ALICE')", 1},
               {"INSERT INTO R VALUES (1, 'BOB')", 1},
               {"CREATE INDEX NAMES ON R (NAME)", 0},
               {"CREATE INDEX /BYID ON R (ID)", 0}});
    return c;
  }
  template <class Record>
  static int16_t set(DbfConnection* c, DrvStmtHandle s, uint16_t option, Record* record) {
    // The option value is an integer type that carries the record's address, so the record has to
    // live until the call returns.
    return DBSETOPTION(handle(c), s, option, reinterpret_cast<DrvOptionValue>(record));
  }
  // The NAME column of every row, in the order fetched.
  static std::string names(DrvStmtHandle s) {
    std::string out;
    int32_t fetched = 0;
    // Starts at the first row each time, so it can be called again on the same statement after an
    // option has changed the order or the rows.
    for (int16_t r = DBFETCH(s, kFetchFirst, 1, 0, &fetched); r == 0; r = DBFETCH(s, kFetchNext, 1, 0, &fetched)) {
      char text[20] = {};
      // The length goes in as the room available and comes back as the length of the data, so it
      // is set again for every row.
      int32_t length = sizeof text - 1;
      EXPECT_EQ(DBGETDATA(s, 2, text, &length), 0);
      std::string name(text, static_cast<size_t>(length));
      // NAME is CHAR(8) and may come back padded; cutting at the first blank leaves the bare name.
      out += name.substr(0, name.find(' ')) + " ";
    }
    return out;
  }
  // The same name by its path on drive C: (the whole Linux tree), in a folder outside the data
  // folder T: that holds a copy of the test's files.
  std::string outside(const std::string& name) {
    std::filesystem::create_directories(folder_ / "outside");
    // Files already copied are skipped, so the function can be called several times in one test
    // and the copies stay as they were.
    for (const char* f : {"R.DBF", "R.MDX", "NAMES.NDX"}) {
      std::filesystem::copy_file(onT(f), folder_ / "outside" / f, std::filesystem::copy_options::skip_existing);
    }
    std::string path = "C:" + (folder_ / "outside" / name).string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  // Lists names only, to show that a refused call neither added nor removed a file in the outside
  // folder.
  std::string outsideFiles() const {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(folder_ / "outside")) all += e.path().filename().string() + " ";
    return all;
  }
  static std::string fromText(DbfConnection* c, DrvStmtHandle s) {
    char* text = nullptr;
    // The driver allocates the text and stores its address here. The caller owns it, so it is
    // copied to a string and then freed.
    DrvFromClauseRecord r{0, &text};
    EXPECT_EQ(set(c, s, 0x4009, &r), 0);
    const std::string out = text != nullptr ? text : "";
    utlFreeLockedGlobal(text);
    return out;
  }
};

TEST_F(DbfIndexOptions, AStatementOpensNamesChoosesAndClosesIndexes) {
  DbfConnection* c = table();
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM R", -1, &s), 0);
  EXPECT_EQ(names(s), "CAROL ALICE BOB ");
  // The number is the column's place in the select list, counted from 1, and it selects the table
  // whose indexes are meant. Column 2 is NAME, a column of R.
  DbfIndexNameRecord open{2, "NAMES"};
  ASSERT_EQ(set(c, s, 0x400C, &open), 0);

  // The production MDX (opened with the table), then the NDX, by file and by tag.
  const struct {
    uint16_t option;
    uint16_t number;
    const char* name;
  } kNames[] = {{0x400F, 0, "R.MDX"}, {0x400F, 1, "NAMES.NDX"}, {0x400F, 2, ""},
                {0x400D, 0, "BYID"},  {0x400D, 1, "NAMES"},     {0x400D, 2, ""}};
  for (const auto& k : kNames) {
    SCOPED_TRACE(testing::Message() << std::hex << k.option << " " << k.number);
    // Thirteen bytes hold an 8.3 file name and its terminator. The junk shows that a number past
    // the last index still succeeds and writes an empty string.
    char out[13] = "junk";
    DbfIndexAtRecord r{1, k.number, out};
    EXPECT_EQ(set(c, s, k.option, &r), 0);
    EXPECT_STREQ(out, k.name);
  }

  DbfIndexNameRecord byName{2, "NAMES"};
  // Choosing an index makes the query run again in that index's order, without preparing the
  // statement anew.
  ASSERT_EQ(set(c, s, 0x400E, &byName), 0);
  EXPECT_EQ(names(s), "ALICE BOB CAROL ");
  // "/USE" marks an NDX as the controlling index. The production MDX is open too, but the text
  // names it only while one of its tags is in control, as after the next choice.
  EXPECT_EQ(fromText(c, s), "T:\\R.DBF (NAMES/USE)");
  DbfIndexNameRecord byId{1, "BYID"};
  ASSERT_EQ(set(c, s, 0x400E, &byId), 0);
  EXPECT_EQ(names(s), "BOB CAROL ALICE ");
  EXPECT_EQ(fromText(c, s), "T:\\R.DBF (R.MDX/BYID, NAMES)");
  // The text names the same tables with the same indexes again.
  DrvStmtHandle again = 0;
  // The text is put straight after FROM, so it has to be valid SQL that restores the open indexes
  // and the choice among them.
  ASSERT_EQ(DBPREPARE(handle(c), ("SELECT * FROM " + fromText(c, s)).c_str(), -1, &again), 0);
  EXPECT_EQ(names(again), "BOB CAROL ALICE ");
  EXPECT_EQ(fromText(c, again), fromText(c, s));
  DBENDSTMT(again, 4);

  // Closing the controlling index's file runs the query again in file order.
  DbfIndexNameRecord closeMdx{1, "R.MDX"};
  // Closing takes the name of the file, while the choice above was made by tag. Afterwards no
  // index is in control, so NAMES stays in the text without "/USE".
  ASSERT_EQ(set(c, s, 0x4010, &closeMdx), 0);
  EXPECT_EQ(names(s), "CAROL ALICE BOB ");
  EXPECT_EQ(fromText(c, s), "T:\\R.DBF (NAMES)");
  DBENDSTMT(s, 4);
}

// A restriction put in place of one the index narrowed gets a range of its own.
TEST_F(DbfIndexOptions, AReplacedRestrictionIsNarrowedAfresh) {
  DbfConnection* c = table();
  DrvStmtHandle s = 0;
  // ID has the production tag BYID, so this restriction can be turned into an index range covering
  // only the key 3. If that range outlived the restriction, the row with ID 1 would never be
  // found.
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM R WHERE ID = 3", -1, &s), 0);
  EXPECT_EQ(names(s), "ALICE ");
  char other[] = "ID = 1";
  ASSERT_EQ(DBSETOPTION(handle(c), s, 0x4005, reinterpret_cast<DrvOptionValue>(other)), 0);
  EXPECT_EQ(names(s), "BOB ");
  char more[] = "NAME > 'A'";
  // This option adds to the restriction instead of replacing it: all three names are greater than
  // 'A', so getting only BOB shows that ID = 1 still applies.
  ASSERT_EQ(DBSETOPTION(handle(c), s, 0x4006, reinterpret_cast<DrvOptionValue>(more)), 0);
  EXPECT_EQ(names(s), "BOB ");
  DBENDSTMT(s, 4);
}

TEST_F(DbfIndexOptions, StatementIndexOptionsRefuseWhatTheyCannotDo) {
  DbfConnection* c = table();
  DrvStmtHandle s = 0;
  // The second column is computed and belongs to no table, and there is no third; records with
  // column 2 or 3 therefore have no table whose index could be opened.
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT ID, ID + 1 FROM R", -1, &s), 0);
  // Kept in a variable because the record stores only the pointer from c_str().
  const std::string outsideNames = outside("NAMES");
  DbfIndexNameRecord outside{1, outsideNames.c_str()};
  DbfIndexNameRecord missing{1, "NONE"};
  DbfIndexNameRecord computed{2, "NAMES"};
  DbfIndexNameRecord noColumn{3, "NAMES"};
  // NAMES.NDX exists but was never opened for this statement. Choosing it and closing it are
  // refused with different messages.
  DbfIndexNameRecord notOpen{1, "NAMES"};
  DbfIndexNameRecord noName{1, nullptr};
  const struct {
    const char* name;
    uint16_t option;
    DbfIndexNameRecord* record;
    int32_t error;
  } kCases[] = {
      {"outside the data folder", 0x400C, &outside, kUtlMsgCannotOpenFile},
      {"missing file", 0x400C, &missing, kUtlMsgCannotOpenFile},
      {"computed column", 0x400C, &computed, kMsgInvalidParameter},
      {"no such column", 0x400C, &noColumn, kMsgInvalidParameter},
      {"no name", 0x400E, &noName, kMsgInvalidParameter},
      {"choose an index not open", 0x400E, &notOpen, kMsgIdxNotOpen},
      {"close an index not open", 0x4010, &notOpen, kMsgIdxBadName},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(set(c, s, k.option, k.record), 3);
    EXPECT_EQ(firstError(c, s), k.error);
  }
  EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x400C, 0), 3) << "no statement";
  DBENDSTMT(s, 4);
}

TEST_F(DbfIndexOptions, IndexFilesAreManagedWithoutAStatement) {
  DbfConnection* c = table();
  // The fields are table, index file, tag, key expression and flags. With a tag the index goes
  // into R.MDX; with a null tag, as for IDS, it becomes an NDX file of its own.
  DbfCreateIndexRecord create{"R", "R", "BYNAME", "NAME", kIdxCreateUnique | kIdxCreateDescending};
  ASSERT_EQ(set(c, 0, 0x4023, &create), 0) << firstError(c, 0);
  DbfCreateIndexRecord ids{"R", "IDS", nullptr, "ID", 0};
  ASSERT_EQ(set(c, 0, 0x4023, &ids), 0) << firstError(c, 0);

  char tags[565];
  DbfListTagsRecord list{"R", tags};
  ASSERT_EQ(set(c, 0, 0x4021, &list), 0);
  // Each tag takes a slot of 12 bytes padded with zeros, and an empty name ends the list: BYID is
  // at 0, BYNAME at 12 and the end at 24. The buffer of 565 bytes is 47 such slots and one closing
  // byte.
  EXPECT_EQ(std::string(tags, 25), std::string("BYID\0\0\0\0\0\0\0\0BYNAME\0\0\0\0\0\0\0", 25));

  const struct {
    const char* file;
    const char* tag;
    const char* expression;
    // Unique and descending together give 3. A tag that does not exist is not an error here: the
    // call succeeds with an empty expression and flags 0, which the junk values set before each
    // call make visible.
    uint16_t flags;
  } kDescribed[] = {{"R.MDX", "BYNAME", "NAME", 3}, {"R", "BYID", "ID", 0}, {"NAMES", nullptr, "NAME", 0},
                    {"IDS.NDX", nullptr, "ID", 0},   {"R", "NOTAG", "", 0}};
  for (const auto& k : kDescribed) {
    SCOPED_TRACE(std::string(k.file) + "/" + (k.tag != nullptr ? k.tag : ""));
    char expression[256] = "junk";
    uint16_t flags = 99;
    DbfDescribeIndexRecord r{k.file, k.tag, expression, &flags};
    ASSERT_EQ(set(c, 0, 0x4022, &r), 0);
    EXPECT_STREQ(expression, k.expression);
    EXPECT_EQ(flags, k.flags);
  }

  DbfDropIndexRecord dropTag{"R", "R.MDX", "BYNAME"};
  ASSERT_EQ(set(c, 0, 0x4024, &dropTag), 0) << firstError(c, 0);
  ASSERT_EQ(set(c, 0, 0x4021, &list), 0);
  // The same buffer is used again, so the zero at byte 12 also shows that the old BYNAME entry was
  // ended, not left behind.
  EXPECT_EQ(std::string(tags, 13), std::string("BYID\0\0\0\0\0\0\0\0\0", 13));
  // A null tag drops the whole file, where the tag given above removed only one index inside
  // R.MDX.
  DbfDropIndexRecord dropFile{"R", "IDS", nullptr};
  ASSERT_EQ(set(c, 0, 0x4024, &dropFile), 0) << firstError(c, 0);
  EXPECT_FALSE(std::filesystem::exists(onT("IDS.NDX")));
}

TEST_F(DbfIndexOptions, IndexFilesWithoutAStatementRefuseWhatTheyCannotDo) {
  DbfConnection* c = table();
  DrvStmtHandle s = 0;
  // This statement stays open through all the cases. It holds NAMES.NDX by name and R.MDX as the
  // table's production index, which is what makes the two "open" refusals possible.
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM R (NAMES)", -1, &s), 0);
  const std::string names = readFile("NAMES.NDX");
  const std::string outsideTableName = outside("R");
  const std::string outsideX = outside("X");
  const std::string outsideNames = outside("NAMES");
  // Taken after the last call to outside, since those calls create the folder and its copies
  // themselves.
  const std::string before = outsideFiles();
  DbfCreateIndexRecord outsideTable{outsideTableName.c_str(), nullptr, "BYNAME", "NAME", 0};
  DbfCreateIndexRecord outsideIndex{"R", outsideX.c_str(), nullptr, "NAME", 0};
  DbfCreateIndexRecord overOpen{"R", "NAMES", nullptr, "ID", 0};
  DbfCreateIndexRecord noTable{nullptr, "X", nullptr, "ID", 0};
  DbfDropIndexRecord dropOpen{"R", "NAMES", nullptr};
  DbfCreateIndexRecord notATable{"R.TXT", nullptr, "BYNAME", "NAME", 0};
  DbfDropIndexRecord dropOutside{"R", outsideNames.c_str(), nullptr};
  DbfDropIndexRecord dropOpenTag{"R", "R.MDX", "BYID"};
  char tags[565];
  DbfListTagsRecord listOutside{outsideTableName.c_str(), tags};
  const struct {
    const char* name;
    uint16_t option;
    void* record;
    int32_t error;
    const char* text = nullptr;  // the message text, when checked
  } kCases[] = {
      {"create for a table outside", 0x4023, &outsideTable, kUtlMsgCannotOpenFile},
      {"create an index outside", 0x4023, &outsideIndex, kUtlMsgCannotOpenFile},
      {"create over an open index", 0x4023, &overOpen, kMsgIdxCreateOpen},
      {"create without a table", 0x4023, &noTable, kMsgInvalidParameter},
      {"drop an open index", 0x4024, &dropOpen, kMsgIdxDeleteOpen,
       "You cannot delete a file that is already open: T:\\NAMES.NDX"},
      {"create for a file that is no table", 0x4023, &notATable, kMsgBadExtension,
       "Invalid file name extension: R.TXT"},
      {"drop an index outside", 0x4024, &dropOutside, kUtlMsgCannotOpenFile},
      {"drop a tag of an open index", 0x4024, &dropOpenTag, kMsgIdxDeleteOpen},
      {"list outside", 0x4021, &listOutside, kUtlMsgCannotOpenFile},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(DBSETOPTION(handle(c), 0, k.option, reinterpret_cast<DrvOptionValue>(k.record)), 3);
    int16_t kind = 0;
    int32_t native = 0;
    char text[300];
    uint16_t length = sizeof text - 1;
    // Without a statement the error is on the connection's list. Reading it here also empties the
    // list, so the next case sees its own error first.
    ASSERT_EQ(DBERROR(handle(c), 0, &kind, &native, text, &length), 0);
    EXPECT_EQ(native, k.error);
    if (k.text != nullptr) {
      EXPECT_EQ(std::string(text, length), k.text);
    }
  }
  // Creating over the open index and dropping it must both be refused before the file is touched,
  // so its bytes are compared with those read at the start.
  EXPECT_EQ(readFile("NAMES.NDX"), names);
  EXPECT_EQ(outsideFiles(), before);
  DBENDSTMT(s, 4);
  // Tried only after the statement has ended. While R.MDX was open, dropping a tag was refused for
  // that reason, and the search for the tag could not be seen to fail.
  DbfDropIndexRecord noTag{"R", "R.MDX", "NOTAG"};
  EXPECT_EQ(set(c, 0, 0x4024, &noTag), 3);
  EXPECT_EQ(firstError(c, 0), kMsgIdxTagNotFound);
}

// An index file open for a statement counts as open in the connection; once the statement ends,
// the cached table no longer holds it.
TEST_F(DbfIndexOptions, OpenIndexFilesCountAsOpen) {
  DbfConnection* c = table();
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM R (NAMES)", -1, &s), 0);
  EXPECT_TRUE(dbfIsFileOpen(c, "T:\\NAMES.NDX"));
  // The SELECT names only NAMES, but the production MDX is opened along with the table and counts
  // as well.
  EXPECT_TRUE(dbfIsFileOpen(c, "T:\\R.MDX"));
  EXPECT_TRUE(dbfIsFileOpen(c, "T:\\R.DBF"));
  EXPECT_FALSE(dbfIsFileOpen(c, "T:\\OTHER.NDX"));
  DBENDSTMT(s, 4);
  EXPECT_FALSE(dbfIsFileOpen(c, "T:\\NAMES.NDX"));
}

}  // namespace
