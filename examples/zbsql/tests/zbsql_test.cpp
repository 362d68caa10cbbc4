// zbsql end to end: the real program on a copy of the sample tables, its output compared with
// golden files (tests/golden/NAME.out: standard output, then standard error and the exit
// status). ZBSQL_UPDATE_GOLDEN=1 rewrites them from what the program prints.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status; 128 + signal when killed
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder with a copy of the sample tables and a Windows directory of its own.
class SampleFolder {
 public:
  SampleFolder() {
    // A long (not 8.3) name, as people's folders have.
    std::string pattern = (fs::temp_directory_path() / "zbsql_test_XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directory(root_ / "data");
    fs::create_directory(root_ / "win");
    for (const auto& entry : fs::directory_iterator(ZBSQL_SAMPLE_DIR)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".DBF" || ext == ".DBT" || ext == ".NDX" || ext == ".FRM") fs::copy(entry.path(), root_ / "data");
    }
  }
  ~SampleFolder() { fs::remove_all(root_); }
  fs::path data() const { return root_ / "data"; }
  fs::path win() const { return root_ / "win"; }
  fs::path root() const { return root_; }

 private:
  fs::path root_;
};

// Starts a program with its standard input from a file, its outputs into files.
pid_t start(const std::vector<std::string>& argv, const fs::path& workDir, const fs::path& winDir,
            const std::string& input, const fs::path& outputs) {
  const fs::path in = outputs / "stdin", out = outputs / "stdout", err = outputs / "stderr";
  std::ofstream(in, std::ios::binary) << input;
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
              e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(workDir.c_str()) != 0) {
      _exit(126);
    }
    setenv("ZB_WINDIR", winDir.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

ProgramRun finish(pid_t pid, const fs::path& outputs) {
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun r;
  r.out = readFile(outputs / "stdout");
  r.err = readFile(outputs / "stderr");
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

ProgramRun zbsql(const SampleFolder& folder, std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), ZBSQL_BIN);
  return finish(start(args, folder.data(), folder.win(), input, folder.root()), folder.root());
}

// Error texts name files by their DOS paths: the temporary folder's part becomes "<DIR>".
std::string withoutFolder(const std::string& text) {
  static const std::regex kDosFolder(R"(C:\\\S*\\DATA\\)", std::regex::icase);
  return std::regex_replace(text, kDosFolder, "<DIR>\\");
}

void expectGolden(const std::string& name, const ProgramRun& r) {
  const std::string got =
      r.out + "--- stderr\n" + withoutFolder(r.err) + "--- exit " + std::to_string(r.status) + "\n";
  const fs::path golden = fs::path(ZBSQL_GOLDEN_DIR) / (name + ".out");
  if (std::getenv("ZBSQL_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, readFile(golden)) << "golden file " << golden;
}

struct GoldenCase {
  const char* name;
  std::vector<std::string> args;
  const char* input;
};

const GoldenCase kCases[] = {
    {"join", {"SELECT O.ORDERID, C.NAME, O.ITEM, O.QTY FROM ORDERS O, CUSTOMER C "
              "WHERE O.CUSTID = C.CUSTID AND O.ORDERID < 1008 ORDER BY O.ORDERID"}, ""},
    {"group_by", {"SELECT STATE, COUNT(*), SUM(QTY * PRICE) FROM CUSTOMER C, ORDERS O "
                  "WHERE C.CUSTID = O.CUSTID GROUP BY STATE ORDER BY STATE"}, ""},
    {"memo_date_null", {"SELECT CUSTID, NAME, SINCE, NOTES FROM CUSTOMER WHERE CUSTID <= 5"}, ""},
    {"index", {"SELECT ORDERID, CUSTID, ITEM, ODATE FROM ORDERS (ORDCUST.NDX) WHERE CUSTID = 42"}, ""},
    {"csv", {"--csv", "SELECT * FROM ORDERS WHERE ORDERID < 1006; SELECT NAME, NOTES FROM CUSTOMER WHERE CUSTID = 1"}, ""},
    {"script_with_update",
     {},
     "SELECT ORDERID, QTY FROM ORDERS WHERE CUSTID = 7;\n"
     "UPDATE ORDERS\n   SET QTY = QTY + 100\n WHERE CUSTID = 7;\n"
     "SELECT ORDERID, QTY FROM ORDERS WHERE CUSTID = 7;\n"
     "select count(*) from customer where name = 'it''s; not here'\n"},
    {"error_then_more", {}, "SELECT * FROM NOSUCH;\nSELEKT 1;\nSELECT COUNT(*) FROM ORDERS;\n"},
    {"commands", {}, ".help\n.tables\n.schema CUSTOMER\n.schema NOSUCH\n.frobnicate\n"},
    {"list_options", {"-l", "-c", "ORDERS"}, ""},
    {"not_cp1252", {"SELECT * FROM CUSTOMER WHERE NAME = '\xe2\x98\x83'"}, ""},
};

TEST(Zbsql, PrintsWhatTheGoldenFilesSay) {
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SampleFolder folder;
    expectGolden(c.name, zbsql(folder, c.args, c.input));
  }
}

TEST(Zbsql, WritesItsZbxIniOnlyWhenTheSourceIsMissing) {
  SampleFolder folder;
  const fs::path ini = folder.win() / "ZBX.INI";
  EXPECT_EQ(zbsql(folder, {"SELECT COUNT(*) FROM ORDERS"}).status, 0);
  EXPECT_NE(readFile(ini).find("dBASEFile=ZBDBF"), std::string::npos);
  // A source the user configured is used as it is.
  std::ofstream(ini, std::ios::binary) << "[SQLCONNECT]\r\ndBASEFile=NOSUCHDRV\r\n";
  const ProgramRun r = zbsql(folder, {"SELECT COUNT(*) FROM ORDERS"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("error"), std::string::npos);
  EXPECT_NE(readFile(ini).find("NOSUCHDRV"), std::string::npos);
}

// The README's ZBX.INI names the source alone: the dBASE source is a file source all the same, so
// the tables are listed and described as with zbsql's own configuration, and the file is left as
// the person wrote it.
TEST(Zbsql, DefaultsTheExtensionTheReadmeIniLacks) {
  SampleFolder own;
  const ProgramRun expected = zbsql(own, {"-l", "-c", "ORDERS"});
  ASSERT_EQ(expected.status, 0) << expected.err;
  SampleFolder folder;
  const fs::path ini = folder.win() / "ZBX.INI";
  std::ofstream(ini, std::ios::binary) << "[SQLCONNECT]\ndBASEFile=ZBDBF\n";
  const ProgramRun r = zbsql(folder, {"-l", "-c", "ORDERS"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(ini), "[SQLCONNECT]\ndBASEFile=ZBDBF\n");
}

// A table whose header names a production index that is not there is read without it, and the
// driver's warning is shown.
TEST(Zbsql, ReadsATableWhoseIndexIsMissing) {
  SampleFolder folder;
  {
    std::fstream table(folder.data() / "ORDERS.DBF", std::ios::binary | std::ios::in | std::ios::out);
    table.seekp(28);
    table.put('\x01');
  }
  const ProgramRun r = zbsql(folder, {"SELECT COUNT(*) FROM ORDERS WHERE QTY > 0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(1 row)"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("warning 4 [30040]: Cannot open file: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ORDERS.MDX"), std::string::npos) << r.err;
}

// The trace is never written through a symbolic link someone planted in its place.
TEST(Zbsql, RefusesATraceFileThatIsALink) {
  SampleFolder folder;
  const fs::path victim = folder.root() / "victim", trace = folder.root() / "calls.log";
  std::ofstream(victim, std::ios::binary) << "keep";
  fs::create_symlink(victim, trace);
  const ProgramRun r = zbsql(folder, {"-t", trace.string(), "SELECT COUNT(*) FROM ORDERS"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(victim), "keep");
}

TEST(Zbsql, WritesATraceOfTheCalls) {
  SampleFolder folder;
  const fs::path trace = folder.root() / "calls.log";
  ASSERT_EQ(zbsql(folder, {"-t", trace.string(), "SELECT COUNT(*) FROM ORDERS"}).status, 0);
  const std::string text = readFile(trace);
  EXPECT_NE(text.find("zbConnect (LOGN=dBASEFile)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("zbExecSQL (1, SELECT COUNT(*) FROM ORDERS)\r\n"), std::string::npos) << text;
  EXPECT_EQ(fs::status(trace).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// Ctrl-C during a long statement stops that statement, not the shell: the next one still runs.
TEST(Zbsql, CtrlCCancelsTheRunningStatement) {
  SampleFolder folder;
  const fs::path trace = folder.root() / "calls.log";
  const std::string slow = "SELECT COUNT(*) FROM ORDERS A, ORDERS B, CUSTOMER C WHERE A.QTY + B.QTY > C.CUSTID";
  const pid_t pid = start({ZBSQL_BIN, "-t", trace.string()}, folder.data(), folder.win(),
                          slow + ";\nSELECT COUNT(*) FROM CUSTOMER;\n", folder.root());
  // The statement is running once its trace line is on disk (the trace is written through).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (readFile(trace).find("zbExecSQL (1, " + slow) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const ProgramRun r = finish(pid, folder.root());
  EXPECT_EQ(r.status, 1) << r.err;
  // The driver reports the abort as an error, or the shell sees the key between two rows first.
  EXPECT_TRUE(r.err.find("error") != std::string::npos || r.err == "cancelled\n") << r.err;
  EXPECT_NE(r.out.find(" 300\n"), std::string::npos) << r.out;  // the next statement ran
}

TEST(ReadmeExample, PrintsTheThreeCitiesWithTheMostCustomers) {
  SampleFolder folder;
  std::ofstream(folder.win() / "ZBX.INI", std::ios::binary) << "[SQLCONNECT]\r\ndBASEFile=ZBDBF\r\n";
  const ProgramRun r = finish(start({README_EXAMPLE_BIN}, folder.data(), folder.win(), "", folder.root()), folder.root());
  EXPECT_EQ(r.status, 0) << r.err;
  expectGolden("readme_example", r);
}

TEST(ReadmeExample, TheFormLogsOnAndOff) {
  SampleFolder folder;
  std::ofstream(folder.win() / "ZBX.INI", std::ios::binary) << "[ZBMCONNECT]\r\ndBASEFile=ZBDBF\r\n";
  const ProgramRun r = finish(start({README_FORM_BIN}, folder.data(), folder.win(), "", folder.root()), folder.root());
  EXPECT_EQ(r.status, 0) << r.err;
  expectGolden("readme_form", r);
}

}  // namespace

namespace {

// The committed sample tables are exactly what their script makes.
TEST(SampleData, TheScriptMakesTheCommittedTables) {
  SampleFolder folder;
  const fs::path made = folder.root() / "made";
  fs::create_directory(made);
  const std::string script = std::string(ZBSQL_SAMPLE_DIR) + "/make_data.sh";
  const ProgramRun r = finish(start({"/bin/bash", script, ZBSQL_BIN, made.string()}, folder.root(), folder.win(), "",
                             folder.root()),
                       folder.root());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"CUSTOMER.DBF", "CUSTOMER.DBT", "ORDERS.DBF", "ORDCUST.NDX"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(made / name), readFile(fs::path(ZBSQL_SAMPLE_DIR) / name));
  }
}

}  // namespace
