// CREATE INDEX, the rebuild after PACK, DROP INDEX and DROP TABLE: the files we write are read
// back by an independent reader in the order of our own walk; the checks give their messages; a
// build that fails leaves the old file as it was.
#include <filesystem>
#include <fstream>
#include <random>

#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/sql/ddl/drop_table.h"
#include "zbdbf01/index/idx_mdx_tags.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/index/tests/index_test_support.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/change/row_change.h"

namespace {

using idxtest::fixturesRoot;
using idxtest::IndexTest;
using idxtest::raisedId;

// Test fixture whose helpers chain: people fills the table, create builds an index from it and
// answers the raised message id, opened reads the index back through our own checker and walk, and
// perlOrder gives the outside opinion to compare with. The rows must be written before create
// runs, since the build reads them. Helpers that open the table end its statement again, because
// an index or table still in use is refused by a later create or drop.
class IdxCreate : public IndexTest {
 protected:
  // The braces fill the struct by position, so the order of the flags matters. The first member
  // points at the connection's live table list, not at a copy, so the info must not outlive the
  // connection.
  static IdxConnectionInfo info(DbfConnection* c) {
    return {&c->tables, (c->flags & kConnOem) != 0, false, (c->flags & kConnFileLocking) != 0,
            (c->flags & kConnRecordLocking) != 0};
  }

  // PEOPLE.DBF with rows of repeated names, ids and salaries (some negative).
  void people(DbfConnection* c, int rows) {
    createPeople(c);
    DbfTableUse* u = use(c, "PEOPLE.DBF");
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    // Counting from 1 in a new table makes the ID equal to the record number; the PACK test builds
    // its expected order on that.
    for (int i = 1; i <= rows; ++i) {
      // With 97 possible names, 700 rows must repeat some, which puts equal keys into the name
      // indexes. The cast comes before the subtraction because rng() is unsigned: a draw of 0
      // gives -5000.25 and 19999 gives 14999.25.
      append(u, {std::to_string(i), "NAME " + std::to_string(rng() % 97), "",
                 std::to_string(static_cast<int>(rng() % 20000) - 5000) + ".25", "", ""});
    }
    dbfEndStatement(dbftest::statementOf(u));
  }

  // Answers 0 when nothing was raised. A null tag stands for no tag, as an NDX needs, and a null
  // expression asks for a rebuild of what the index already holds.
  uint16_t create(DbfConnection* c, const char* index, const char* tag, const char* expression, uint16_t flags = 0,
                  const std::string& table = "PEOPLE.DBF") {
    return raisedId([&] { idxCreate(info(c), nullptr, dos(table).c_str(), dos(index).c_str(), tag, expression, flags); });
  }

  // The records of a tag as the Perl reader walks our file.
  std::vector<int32_t> perlOrder(const std::string& file, const char* tag, const char* type) {
    // The walker's error output goes into the same file as its records, so the parsing below has
    // to pass over lines that are not records.
    const std::string command = "perl " + (fixturesRoot() / "peers" / "perl_index_dump.pl").string() + " " +
                                onT(file).string() + " " + tag + " " + type + " > " + (folder_ / "perl.out").string() + " 2>&1";
    // EXPECT and not ASSERT, since ASSERT returns without a value and this method must answer a
    // vector.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(folder_ / "perl.out");
    std::vector<int32_t> records;
    for (std::string line; std::getline(in, line);) {
      // The record number follows the last tab, so a tab inside the key does no harm: a line
      // ending in tab and 57 gives record 57. Lines without a tab are skipped.
      const size_t tab = line.rfind('\t');
      if (tab != std::string::npos) records.push_back(std::atoi(line.c_str() + tab + 1));
    }
    return records;
  }

  // Opens the index for a fresh use of the table and answers the walk of a tag (checked first).
  std::vector<int32_t> opened(DbfConnection* c, const char* index, const char* tag) {
    DbfTableUse* u = use(c, "PEOPLE.DBF");
    IdxFile* f = nullptr;
    EXPECT_EQ(raisedId([&] { f = idxOpen(nullptr, u, dos(index).c_str(), 0); }), 0) << dbftest::raisedText();
    // The failed open is already reported above; the empty list keeps the rest from using a null
    // index.
    if (f == nullptr) return {};
    const uint16_t t = tagNumber(f, tag);
    // The check runs before the walk, so a broken tree is reported with its problem and not just
    // as a wrong order.
    const IdxCheckResult check = idxCheckTag(u, f, t);
    EXPECT_TRUE(check.ok()) << check.problem << " in " << index << " " << tag;
    std::vector<int32_t> records = walk(u, f, t);
    dbfEndStatement(dbftest::statementOf(u));
    return records;
  }
};

// Four indexes over the same 700 rows cover character and numeric keys, a unique tag and a
// descending one. Each walk must equal the Perl reader's, including the order of records with
// equal names.
TEST_F(IdxCreate, IndexesWeWriteAreReadBackByAnIndependentReader) {
  const std::filesystem::path reader = fixturesRoot() / "peers" / "perl_index_dump.pl";
  if (!std::filesystem::exists(reader)) GTEST_SKIP() << "no peer index reader at " << reader;
  // Loads the module and runs an empty program. A missing reader script skips the test, but a
  // missing module fails it.
  ASSERT_EQ(std::system("perl -MXBase::Index -e 1 > /dev/null 2>&1"), 0)
      << "the Perl XBase module is not installed: run tools/install-deps.sh";
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, 700);
  ASSERT_EQ(create(c, "NAME.NDX", nullptr, "NAME"), 0) << dbftest::raisedText();
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYNAME", "NAME"), 0);
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYID", "ID", kIdxCreateUnique), 0);
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYSAL", "SALARY", kIdxCreateDescending), 0);
  // An NDX has no tags, so our side asks for an empty tag name while the Perl script is given a
  // hyphen.
  const std::vector<int32_t> byName = opened(c, "NAME.NDX", "");
  ASSERT_EQ(byName.size(), 700u);
  EXPECT_EQ(byName, perlOrder("NAME.NDX", "-", "char"));
  EXPECT_EQ(opened(c, "PEOPLE.MDX", "BYNAME"), byName);
  EXPECT_EQ(opened(c, "PEOPLE.MDX", "BYNAME"), perlOrder("PEOPLE.MDX", "BYNAME", "char"));
  EXPECT_EQ(opened(c, "PEOPLE.MDX", "BYID"), perlOrder("PEOPLE.MDX", "BYID", "num"));
  const std::vector<int32_t> bySalary = opened(c, "PEOPLE.MDX", "BYSAL");
  EXPECT_EQ(bySalary, perlOrder("PEOPLE.MDX", "BYSAL", "num"));
  // The production MDX is announced in the table's header.
  EXPECT_EQ(readFile("PEOPLE.DBF")[28], 1);
  std::string tags;
  EXPECT_EQ(idxListTags(false, dos("PEOPLE.MDX").c_str(), &tags), 0);
  // Names come back in creation order, each padded with zeros to 12 bytes, so three make 36. The
  // length is passed because the constructor would otherwise stop at the first zero.
  EXPECT_EQ(tags, std::string("BYNAME\0\0\0\0\0\0BYID\0\0\0\0\0\0\0\0BYSAL\0\0\0\0\0\0\0", 36));
  std::string text;
  uint16_t flags = 0;
  idxDescribe(false, dos("PEOPLE.MDX").c_str(), "BYSAL", &text, &flags);
  EXPECT_EQ(text, "SALARY");
  EXPECT_EQ(flags, 2);
}

// Free Pascal's TDbf reads NDX files and production MDX files: it walks ours in our order. The
// walker is compiled here when the compiler and TDbf are on the machine (tools/test.sh does not
// install them; peers/tdbf.sh names the packages).
TEST_F(IdxCreate, IndexesWeWriteAreWalkedAlikeByTdbf) {
  if (std::system("command -v fpc > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Free Pascal compiler (fp-compiler)";
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path() / "peers" / "tdbf_walk.pas";
  // The program and its units go to the test's folder, so compiling leaves nothing beside the
  // source.
  const std::string build = "fpc -O2 -FE" + folder_.string() + " -o" + (folder_ / "tdbf_walk").string() + " " +
                            source.string() + " > " + (folder_ / "fpc.out").string() + " 2>&1";
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "TDbf (fp-units-db) is not installed";
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, 500);
  ASSERT_EQ(create(c, "NAME.NDX", nullptr, "NAME"), 0);
  ASSERT_EQ(create(c, "SALARY.NDX", nullptr, "SALARY"), 0);
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYNAME", "NAME"), 0);
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYSAL", "SALARY", kIdxCreateDescending), 0);
  // TDbf's copy of the files: it needs a language byte in the DBF header (it fails on 0), and on a
  // case-sensitive file system it looks for the production MDX with a lower-case extension.
  const std::filesystem::path copy = folder_ / "tdbf";
  std::filesystem::create_directories(copy);
  // Copied after the last create, so the table header already announces the MDX. The originals
  // stay untouched for our own walks below.
  for (auto [from, to] : {std::pair{"PEOPLE.DBF", "PEOPLE.DBF"}, std::pair{"PEOPLE.DBT", "PEOPLE.DBT"},
                          std::pair{"NAME.NDX", "NAME.NDX"}, std::pair{"SALARY.NDX", "SALARY.NDX"},
                          std::pair{"PEOPLE.MDX", "PEOPLE.mdx"}}) {
    std::filesystem::copy_file(onT(from), copy / to);
  }
  // Opening for both reading and writing keeps the contents; writing alone would empty the file.
  // The temporary stream closes at the end of the statement, before TDbf reads the header.
  std::fstream(copy / "PEOPLE.DBF", std::ios::in | std::ios::out | std::ios::binary).seekp(29).put('\x03');
  // For an NDX both arguments name the file; for a production MDX the file is a hyphen and the
  // second argument is the tag.
  auto tdbf = [&](const char* file, const char* index) {
    const std::string command = (folder_ / "tdbf_walk").string() + " " + copy.string() + " PEOPLE.DBF " + file +
                                " " + index + " > " + (folder_ / "tdbf.out").string() + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << std::ifstream(folder_ / "tdbf.out").rdbuf();
    std::ifstream in(folder_ / "tdbf.out");
    std::vector<int32_t> records;
    // Reading stops at the first text that is not a number, so a message from the walker shortens
    // the list and the comparison fails.
    for (int32_t r = 0; in >> r;) records.push_back(r);
    return records;
  };
  EXPECT_EQ(tdbf("NAME.NDX", "NAME.NDX"), opened(c, "NAME.NDX", ""));
  EXPECT_EQ(tdbf("SALARY.NDX", "SALARY.NDX"), opened(c, "SALARY.NDX", ""));
  EXPECT_EQ(tdbf("-", "BYNAME"), opened(c, "PEOPLE.MDX", "BYNAME"));
  EXPECT_EQ(tdbf("-", "BYSAL"), opened(c, "PEOPLE.MDX", "BYSAL"));
}

// One call of create and the message id it must give, where 0 means the index is built. The name
// serves the failure trace.
struct CreateCheck {
  const char* name;
  const char* index;
  const char* tag;
  const char* expression;
  uint16_t flags;
  uint16_t id;
};

// Rows using P.NDX must all be refused, because the test then expects that file to be absent. The
// row with 196 succeeds and leaves PEOPLE.MDX behind. Its literal is split after \xC4, since a hex
// escape would take the A and B as further digits. Six times NAME makes 120 characters because the
// field is 20 wide.
constexpr CreateCheck kChecks[] = {
    {"an NTX file", "P.NTX", nullptr, "NAME", 0, kMsgIdxClipperReadOnly},
    {"another extension", "P.IDX", nullptr, "NAME", 0, kMsgIdxBadName},
    {"an MDX without tag", "PEOPLE.MDX", nullptr, "NAME", 0, kMsgIdxNeedTagName},
    {"a rebuild of a missing MDX", "OTHER.MDX", nullptr, nullptr, 0, kMsgIdxNoFile},
    {"no expression", "P.NDX", nullptr, nullptr, 0, kMsgIdxNeedExpression},
    {"a tag in an NDX", "P.NDX", "T", "NAME", 0, kMsgIdxTagsOnlyMdx},
    {"a tag beginning with _", "PEOPLE.MDX", "_A", "NAME", 0, kMsgIdxTagFirstLetter},
    {"a tag with a hyphen", "PEOPLE.MDX", "A-B", "NAME", 0, kMsgIdxTagCharacters},
    {"a tag beginning with 196", "PEOPLE.MDX", "\xC4" "AB", "NAME", 0, 0},
    {"descending into an NDX", "P.NDX", nullptr, "NAME", kIdxCreateDescending, kMsgIdxNdxDescending},
    {"a logical key", "P.NDX", nullptr, "ACTIVE", 0, kMsgIdxLogicalKey},
    {"a key of 120 characters", "P.NDX", nullptr, "NAME+NAME+NAME+NAME+NAME+NAME", 0, kMsgIdxKeyTooLong},
    {"a missing field", "P.NDX", nullptr, "NOSUCH", 0, kIdxMsgFieldNotFound},
};

TEST_F(IdxCreate, ChecksGiveTheirMessages) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, 5);
  for (const CreateCheck& k : kChecks) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(create(c, k.index, k.tag, k.expression, k.flags), k.id) << dbftest::raisedText();
  }
  EXPECT_FALSE(std::filesystem::exists(onT("P.ND$")));
  EXPECT_FALSE(std::filesystem::exists(onT("P.NDX")));
  // An index the connection has open is not created over.
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  // Creating works although the table is in use; what blocks the second create is the open index
  // itself.
  ASSERT_EQ(create(c, "OPEN.NDX", nullptr, "NAME"), 0);
  ASSERT_EQ(raisedId([&] { idxOpen(nullptr, u, dos("OPEN.NDX").c_str(), 0); }), 0);
  EXPECT_EQ(create(c, "OPEN.NDX", nullptr, "ID"), kMsgIdxCreateOpen);
  // MDX files belong to dBASE III and IV tables.
  c->newFileFormat = kFormatDbase2;
  const DbfNewField fields[] = {dbftest::newField("NAME", 'C', 10)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(kFormatDbase2, dos("OLD.DBF").c_str(), false, fields); }), 0);
  EXPECT_EQ(create(c, "OLD.MDX", "T", "NAME", 0, "OLD.DBF"), kMsgIdxDbase2NoMdx);
  // The same table accepts an NDX, so the refusal above concerns the MDX format and not the table.
  EXPECT_EQ(create(c, "OLD.NDX", nullptr, "NAME", 0, "OLD.DBF"), 0);
}

// Fills an MDX to its limit, replaces a tag while it is full, then empties it. The random names
// make the name tree grow and shrink in no particular order.
TEST_F(IdxCreate, AnMdxTakesFortySevenTagsReplacesOneByNameAndDropsThemAgain) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, 30);
  std::vector<std::string> names;
  std::mt19937 rng(5);
  for (int i = 0; i < 47; ++i) {
    std::string name = "T";
    // The names have to differ: a repeated one would replace its tag, and the file would not be
    // full after 47 creates.
    for (int k = 0; k < 6; ++k) name += static_cast<char>('A' + rng() % 26);
    names.push_back(name);
    ASSERT_EQ(create(c, "PEOPLE.MDX", name.c_str(), i % 2 ? "NAME" : "ID"), 0) << name;
  }
  EXPECT_EQ(create(c, "PEOPLE.MDX", "TOOMANY", "NAME"), kMsgIdxMdxFull);
  // Replacing works in a full file because the number of tags stays at 47. Tag 3 was built on
  // NAME, being odd, so finding SALARY afterwards proves the exchange.
  EXPECT_EQ(create(c, "PEOPLE.MDX", names[3].c_str(), "SALARY"), 0);
  std::string text;
  uint16_t flags = 0;
  idxDescribe(false, dos("PEOPLE.MDX").c_str(), names[3].c_str(), &text, &flags);
  EXPECT_EQ(text, "SALARY");
  EXPECT_EQ(opened(c, "PEOPLE.MDX", names[3].c_str()).size(), 30u);
  // Tags leave in a random order; each one left is still found through the name tree.
  std::shuffle(names.begin(), names.end(), rng);
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(raisedId([&] { idxDropIndex(info(c), dos("PEOPLE.DBF").c_str(), dos("PEOPLE.MDX").c_str(), names[i].c_str()); }),
              0)
        << names[i];
    // The last drop removes the file itself, so there is nothing left to open.
    if (i + 1 == names.size()) break;
    dos::Handle h = 0;
    ASSERT_EQ(dbf::openFile(onT("PEOPLE.MDX").c_str(), true, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &h), 0);
    // Looks up each remaining name after each drop, 46 + 45 + ... + 1 = 1081 searches, so a drop
    // that loses a neighbour shows up at once.
    for (size_t j = i + 1; j < names.size(); ++j) {
      EXPECT_EQ(idx::findTag(h, names[j], kMsgIdxInvalidDbase3, "").found, 0) << names[j];
    }
    dbf::closeFile(h);
  }
  EXPECT_FALSE(std::filesystem::exists(onT("PEOPLE.MDX")));
  EXPECT_EQ(readFile("PEOPLE.DBF")[28], 0);
  EXPECT_EQ(raisedId([&] { idxDropIndex(info(c), dos("PEOPLE.DBF").c_str(), dos("NONE.MDX").c_str(), "X"); }),
            kUtlMsgCannotOpenFile);
}

// PACK moves records to new numbers, so the old index entries would point at wrong rows. The test
// opens NAME.NDX itself but not the MDX, and expects both to be rebuilt.
TEST_F(IdxCreate, PackBuildsEveryIndexAgainForTheRecordsNewPlaces) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, 300);
  ASSERT_EQ(create(c, "NAME.NDX", nullptr, "NAME"), 0);
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYID", "ID"), 0);
  DbfTableUse* u = use(c, "PEOPLE.DBF", true);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(raisedId([&] { idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0); }), 0);
  // Marks records 1, 4, ... 298, which is 100 of 300, and leaves 200. The record is read first
  // because the delete flag is written for the current one.
  for (int r = 1; r <= 300; r += 3) {
    dbfReadRecord(u, r);
    dbfWriteDeleteFlag(u, true);
  }
  DbfStatement* pack = dbfNewStatement(c, kStmtPack);
  ASSERT_EQ(raisedId([&] { dbfPackTable(c, pack, u); }), 0) << dbftest::raisedText();
  EXPECT_EQ(pack->rowsAffected, 200);
  dbfEndStatement(pack);
  dbfEndStatement(dbftest::statementOf(u));
  const std::vector<int32_t> byId = opened(c, "PEOPLE.MDX", "BYID");
  std::vector<int32_t> expected(200);
  // The remaining rows keep their order, so old records 2, 3 and 5 become 1, 2 and 3, and ID order
  // is again plain record order.
  for (int i = 0; i < 200; ++i) expected[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(byId, expected);
  EXPECT_EQ(opened(c, "NAME.NDX", "").size(), 200u);
  EXPECT_FALSE(std::filesystem::exists(onT("NAME.ND$")));
  EXPECT_FALSE(std::filesystem::exists(onT("PEOPLE.MD$")));
}

TEST_F(IdxCreate, ABuildThatFailsLeavesTheOldIndexWhole) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, 400);
  ASSERT_EQ(create(c, "NAME.NDX", nullptr, "NAME"), 0);
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYNAME", "NAME"), 0);
  const std::string ndx = readFile("NAME.NDX"), mdx = readFile("PEOPLE.MDX");
  // The cast gives both pairs the same type, which the list needs; a bare nullptr would make a
  // different one. The first case replaces a whole NDX, the second adds a tag to an existing MDX.
  for (auto [index, tag] : {std::pair{"NAME.NDX", (const char*)nullptr}, std::pair{"PEOPLE.MDX", "BYID"}}) {
    dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrDiskFull, 1);
    EXPECT_NE(create(c, index, tag, "ID"), 0) << index;
    // Cleared inside the loop, so the next case starts without a leftover failure and the files
    // can be read back.
    dos::ClearFailuresForTesting();
  }
  // Compared byte for byte, so even a changed header field would be noticed.
  EXPECT_EQ(readFile("NAME.NDX"), ndx);
  EXPECT_EQ(readFile("PEOPLE.MDX"), mdx);
  EXPECT_FALSE(std::filesystem::exists(onT("NAME.ND$")));
  EXPECT_FALSE(std::filesystem::exists(onT("PEOPLE.MD$")));
}

TEST_F(IdxCreate, DropTableTakesItsMemoAndProductionIndexAlong) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, 10);
  ASSERT_EQ(create(c, "PEOPLE.MDX", "BYID", "ID"), 0);
  ASSERT_EQ(create(c, "NAME.NDX", nullptr, "NAME"), 0);
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  // While a statement uses the table the drop is refused; ending that statement is what lets the
  // next one through.
  EXPECT_EQ(raisedId([&] { dbfDropTable(info(c), dos("PEOPLE.DBF").c_str()); }), kMsgIdxDeleteOpen);
  dbfEndStatement(dbftest::statementOf(u));
  // The name is given without its extension and still has to find PEOPLE.DBF.
  EXPECT_EQ(raisedId([&] { dbfDropTable(info(c), dos("PEOPLE").c_str()); }), 0) << dbftest::raisedText();
  for (const char* gone : {"PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.MDX"}) EXPECT_FALSE(std::filesystem::exists(onT(gone))) << gone;
  // A separate NDX is not part of the table and stays, unlike the memo file and the production
  // MDX.
  EXPECT_TRUE(std::filesystem::exists(onT("NAME.NDX")));
  EXPECT_EQ(raisedId([&] { dbfDropTable(info(c), dos("PEOPLE.DBF").c_str()); }), kMsgIdxCannotDelete);
}

}  // namespace
