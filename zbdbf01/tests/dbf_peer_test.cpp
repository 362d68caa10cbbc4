// Tables written by the driver, read back by independent readers from the machine's packages
// (python3-dbfread and the Perl XBase module): the same rows and memo texts must come out.
#include <cstdlib>
#include <fstream>

#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::DbfTest;
using dbftest::statementOf;
using dbftest::newField;
using dbftest::raisedId;

constexpr const char* kPythonReader = R"(import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
for r in t:
    n = r['NOTES'] or ''
    print('%s|%s|%s|%s|%s|%d|%s' % (r['ID'], r['NAME'], r['BIRTH'], r['SALARY'], r['ACTIVE'], len(n), n[-12:].replace('\r\n', '~')))
)";

constexpr const char* kPerlReader = R"(use XBase;
my $t = new XBase($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my ($deleted, $id, $name, $birth, $salary, $active, $notes) = $t->get_record($i);
  next if $deleted;
  $notes = '' unless defined $notes;
  my $tail = substr($notes, -12); $tail =~ s/\r\n/~/g;
  printf "%s|%s|%s|%s|%s|%d|%s\n", $id, $name, $birth, $salary, $active, length($notes), $tail;
}
)";

// A reader program: how to find out whether it is installed, and how to run a script with it.
struct PeerReader {
  const char* probe;    // succeeds when the reader is installed
  const char* missing;  // why a test fails without it (tools/install-deps.sh installs both readers)
  const char* command;  // runs a script file with the table's path as its argument
};
constexpr PeerReader kDbfread{"/usr/bin/python3 -c 'import dbfread' > /dev/null 2>&1",
                              "python3-dbfread is not installed: run tools/install-deps.sh",
                              "PYTHONIOENCODING=utf-8 /usr/bin/python3"};
constexpr PeerReader kPerlXbase{
    "perl -MXBase -e 1 > /dev/null 2>&1",
    "the Perl XBase module is not installed: run tools/install-deps.sh", "perl"};

bool installed(const PeerReader& reader) { return std::system(reader.probe) == 0; }

class DbfPeers : public DbfTest {
 protected:
  // Runs a reader script on the table; its output lines, or nothing (and a failure) when it fails.
  std::vector<std::string> runReader(const PeerReader& reader, const char* script,
                                     const std::string& table) {
    const std::string command = reader.command;
    const auto scriptPath = folder_ / "reader.script";
    const auto outPath = folder_ / "reader.out";
    std::ofstream(scriptPath) << script;
    const std::string line = command + " " + scriptPath.string() + " " + onT(table).string() + " > " +
                             outPath.string() + " 2>&1";
    const int status = std::system(line.c_str());
    std::ifstream in(outPath);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    if (status != 0) {
      ADD_FAILURE() << command << " failed: " << (lines.empty() ? "" : lines[0]);
      lines.clear();
    }
    return lines;
  }

  void writePeople() {
    DbfConnection* c = connect("CHARSET=ANSI");
    ASSERT_NO_FATAL_FAILURE(createPeople(c));
    DbfTableUse* u = use(c, "PEOPLE.DBF");
    append(u, {"1", "SMITH", "2024-02-29", "-0.5", "T", "first memo"});
    append(u, {"2", "M\xDCLLER", "1999-12-31", "1234567.89", "F", std::string(1500, 'x') + "\r\nlast line"});
    append(u, {"3", "GONE", "2000-01-01", "1", "T", "deleted memo"});
    append(u, {"4", "NOMEMO", "1980-06-15", "42.42", "F", ""});
    append(u, {"5", "EXACT", "2010-10-10", "0.01", "T", std::string(510, 'e')});
    dbfReadRecord(u, 3);
    dbfWriteDeleteFlag(u, true);
    // A memo rewritten in place and one moved to the end of the file.
    dbfReadRecord(u, 1);
    ASSERT_EQ(raisedId([&] { dbfSetField(statementOf(u), 5, 7, "changed", false); dbfWriteRecord(u, 0); }), 0);
    close(c);
  }
};

TEST_F(DbfPeers, PythonDbfreadReadsOurTable) {
  ASSERT_TRUE(installed(kDbfread)) << kDbfread.missing;
  writePeople();
  const std::vector<std::string> want = {
      "1|SMITH|2024-02-29|-0.5|True|7|changed",
      "2|M\xC3\x9CLLER|1999-12-31|1234567.89|False|1511|x~last line",
      "4|NOMEMO|1980-06-15|42.42|False|0|",
      "5|EXACT|2010-10-10|0.01|True|510|eeeeeeeeeeee",
  };
  EXPECT_EQ(runReader(kDbfread, kPythonReader, "PEOPLE.DBF"), want);
}

TEST_F(DbfPeers, PerlXbaseReadsOurTable) {
  ASSERT_TRUE(installed(kPerlXbase)) << kPerlXbase.missing;
  writePeople();
  const std::vector<std::string> want = {
      "1|SMITH|20240229|-0.5|1|7|changed",
      "2|M\xDCLLER|19991231|1234567.89|0|1511|x~last line",
      "4|NOMEMO|19800615|42.42|0|0|",
      "5|EXACT|20101010|0.01|1|510|eeeeeeeeeeee",
  };
  EXPECT_EQ(runReader(kPerlXbase, kPerlReader, "PEOPLE.DBF"), want);
}

TEST_F(DbfPeers, OemTablesReadBackInTheirCodePage) {
  ASSERT_TRUE(installed(kDbfread)) << kDbfread.missing;
  DbfConnection* c = connect("CHARSET=IBMPC");
  const DbfNewField fields[] = {newField("NAME", 'C', 12), newField("NOTES", 'M', 10)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("OEM.DBF").c_str(), true, fields); }), 0);
  DbfTableUse* u = use(c, "OEM.DBF");
  append(u, {"M\xDCLLER \xC5SA", "gr\xFC\xDF" "e"});
  close(c);
  constexpr const char* kReader = R"(import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='cp437', char_decode_errors='strict'):
    print(r['NAME'] + '|' + r['NOTES'])
)";
  const std::vector<std::string> want = {"M\xC3\x9CLLER \xC3\x85SA|gr\xC3\xBC\xC3\x9F" "e"};
  EXPECT_EQ(runReader(kDbfread, kReader, "OEM.DBF"), want);
}

}  // namespace
