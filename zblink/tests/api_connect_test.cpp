// Connections and library setup: the section the sources are listed in, the current database
// and owner of a file source, names made valid, and statements ended with their connection.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zblink/tests/api_fixture.h"
#include "zblink/tests/exit_handlers.h"

namespace apitest {
namespace {

class ApiConnect : public ApiTest {
 protected:
  void TearDown() override {
    ApiTest::TearDown();
    ZBSETZBXINFO(nullptr, 0, "SQLCONNECT");  // the settings are the library's: back to the default
  }
  // Runs work in a child process, which then exits with exit(), as a program that returns from
  // main does (work may end it sooner with a code of its own): the child's exit status, -1 when
  // it did not exit.
  template <class Work>
  static int childExitStatus(Work work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      work();
      std::exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  // No journal is left beside the tables.
  void expectNoJournal() const {
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::string name = entry.path().filename().string();
      for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
      EXPECT_EQ(name.find(".DBJ"), std::string::npos) << name;
    }
  }
};

// The section setting applies to programs that make their manager afterwards; a section name
// longer than the setting holds is cut, and an empty one changes nothing.
TEST_F(ApiConnect, SourcesSection) {
  ini("MYSOURCES", "Mine", "ZBDBF");
  const std::string longSection = std::string(31, 'S') + "TAIL";
  ini(std::string(31, 'S').c_str(), "Cut", "ZBDBF");
  EXPECT_EQ(ZBSETZBXINFO(nullptr, 0, "MYSOURCES"), 0);
  EXPECT_EQ(ZBSETZBXINFO(nullptr, 1, ""), 0);
  actAs(1401);
  const int16_t mine = connect("LOGN=Mine");
  EXPECT_EQ(ZBCONNECT("LOGN=dBASEFile"), 0);
  EXPECT_EQ(ZBERR(), 2109);
  EXPECT_EQ(errorText(), "Source not found in SQLCONNECT section of ZBX.INI: dBASEFile");
  EXPECT_EQ(ZBDISCONNECT(mine), 0);
  EXPECT_EQ(ZBSETZBXINFO(nullptr, 0, longSection.c_str()), 0);
  actAs(1402);
  const int16_t cut = connect("LOGN=Cut");
  EXPECT_EQ(ZBDISCONNECT(cut), 0);
}

TEST_F(ApiConnect, CurrentDatabaseAndOwner) {
  std::filesystem::create_directory(folder_ / "SUB");
  table("SUB/INNER.DBF", {{{"A", 'C', 3}}, {{"abc"}}});
  const int16_t hdbc = connect();
  char buffer[256];
  EXPECT_EQ(ZBGETCURRENT(hdbc, 6, buffer), 0);
  ASSERT_EQ(std::strlen(buffer), 2u) << buffer;  // a drive, written like "c:"
  EXPECT_EQ(buffer[1], ':');
  EXPECT_EQ(ZBSETCURRENT(hdbc, 7, "SUB"), 0) << errorText();
  const int16_t h = ZBEXECSQL(hdbc, "SELECT A FROM INNER");
  ASSERT_NE(h, 0) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_STREQ(ZBVALCHAR(h, 1, "", 0), "abc");
  char name[80] = "two words";
  EXPECT_EQ(ZBMAKEVALIDNAME(hdbc, name), 0);
  EXPECT_STRNE(name, "two words");
  EXPECT_EQ(ZBSETDLLPREFIX("ZB"), 0);
}

// Each program's manager keeps its list cache in a file of its own in the temporary folder, gone
// with the program's last connection.
TEST_F(ApiConnect, CacheFilesAreUniqueAndTemporary) {
  const std::filesystem::path tmp = folder_ / "tmp";
  std::filesystem::create_directory(tmp);
  const char* saved = std::getenv("TMPDIR");
  const std::string savedText = saved != nullptr ? saved : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  auto files = [&] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) names.insert(e.path().filename().string());
    return names;
  };
  actAs(1601);
  const int16_t a = connect();
  actAs(1602);
  const int16_t b = connect();
  const std::set<std::string> made = files();
  EXPECT_EQ(made.size(), 2u);
  for (const std::string& name : made) EXPECT_EQ(name.rfind("~zb", 0), 0u) << name;
  EXPECT_EQ(ZBDISCONNECT(b), 0);
  actAs(1601);
  EXPECT_EQ(ZBDISCONNECT(a), 0);
  EXPECT_TRUE(files().empty());
  if (saved != nullptr) {
    setenv("TMPDIR", savedText.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// "DLG=1" anywhere in the string, as written, lets the driver show its logon dialog.
TEST_F(ApiConnect, DialogsAllowedByDlg) {
  const struct {
    const char* text;
    const char* mode;
  } cases[] = {{"LOGN=Test;DLG=1", "mode=2"}, {"DLG=1;LOGN=Test", "mode=2"}, {"LOGN=Test;dlg=1", "mode=1"},
               {"LOGN=Test", "mode=1"}};
  const std::filesystem::path journal = std::filesystem::path(windir()) / "ZBTST.log";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t from = readFile(journal).size();
    const int16_t hdbc = connect(c.text);
    const std::string calls = readFile(journal).substr(from);
    EXPECT_NE(calls.find(std::string("DBCONNECT ") + c.mode), std::string::npos) << calls;
    EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  }
}

TEST_F(ApiConnect, DisconnectEndsItsStatements) {
  numbers(2);
  const int16_t one = connect();
  const int16_t two = connect();
  const int16_t a = ZBEXECSQL(one, "SELECT ID FROM NUMS");
  const int16_t b = ZBEXECSQL(one, "SELECT NAME FROM NUMS");
  const int16_t c = ZBEXECSQL(two, "SELECT ID FROM NUMS");
  EXPECT_EQ(ZBDISCONNECT(one), 0);
  EXPECT_EQ(ZBFETCHNEXT(a), 4101);
  EXPECT_EQ(ZBFETCHNEXT(b), 4101);
  EXPECT_EQ(ZBFETCHNEXT(c), 0);
  EXPECT_EQ(ZBDISCONNECT(one), 4101);
  EXPECT_EQ(ZBDISCONNECT(two), 0);
  // The program's slot went with its last connection; its next call makes a new one.
  EXPECT_EQ(ZBFETCHNEXT(c), 4105);
  EXPECT_NE(connect(), 0);
}

// A program that ends without zbDisconnect, or whose zbDisconnect was refused because its
// transaction is open, leaves no journal beside its table: the library closes what it opened when
// the process exits. The child exits with exit(), as a program that returns from main does.
TEST_F(ApiConnect, ExitWithoutDisconnectLeavesNoJournal) {
  struct Case {
    const char* name;
    bool transaction;
    bool disconnect;
    // The table afterwards, as the peer reader sees it; empty: not asked (whether SQL run inside
    // the program's transaction reaches the files is the transaction's business).
    std::vector<std::string> rows;
  };
  const Case kCases[] = {
      {"disconnected", false, true, {"1|name1", "2|name2", "7|seven"}},
      {"changes of the connection", false, false, {"1|name1", "2|name2", "7|seven"}},
      {"a transaction still open", true, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    numbers(2);
    std::filesystem::remove(folder_ / "NUMS.DBJ");
    ASSERT_EQ(childExitStatus([&c] {
                const int16_t hdbc = ZBCONNECT("LOGN=dBASEFile");
                if (hdbc == 0) _exit(10);
                if (c.transaction && ZBBEGINTRAN(hdbc) != 0) _exit(11);
                const int16_t h = ZBEXECSQL(hdbc, "INSERT INTO NUMS (ID, NAME) VALUES (7, 'seven')");
                if (h == 0) _exit(12);
                if (c.transaction && ZBDISCONNECT(hdbc) != 4118) _exit(13);
                if (c.disconnect && ZBDISCONNECT(hdbc) != 0) _exit(14);
              }),
              0);
    expectNoJournal();
    if (!c.rows.empty()) {
      EXPECT_EQ(peerRows("NUMS.DBF"), c.rows);
    }
  }
}

// A program that connects and disconnects 10,000 times adds no exit handler (each load of the
// driver library brings its own and takes it away again), and its exit still closes the table it
// left open. The child reports what it found in its exit status.
TEST_F(ApiConnect, ConnectingInALoopAddsNoExitHandlers) {
  numbers(2);
  std::filesystem::remove(folder_ / "NUMS.DBJ");
  EXPECT_EQ(childExitStatus([] {
              auto cycle = [] {
                const int16_t hdbc = ZBCONNECT("LOGN=dBASEFile");
                if (hdbc == 0) _exit(10);
                if (ZBDISCONNECT(hdbc) != 0) _exit(11);
              };
              cycle();  // what a process makes once
              exithandlers::startCounting();
              for (int i = 0; i < 10000; ++i) cycle();
              if (const size_t added = exithandlers::waiting(); added != 0) {
                std::fprintf(stderr, "%zu exit handlers added\n", added);
                _exit(12);
              }
              const int16_t hdbc = ZBCONNECT("LOGN=dBASEFile");
              if (hdbc == 0) _exit(13);
              if (ZBEXECSQL(hdbc, "INSERT INTO NUMS (ID, NAME) VALUES (7, 'seven')") == 0) _exit(14);
            }),
            0);
  expectNoJournal();
  EXPECT_EQ(peerRows("NUMS.DBF"), (std::vector<std::string>{"1|name1", "2|name2", "7|seven"}));
}

// A forked child that exits leaves its parent's connections alone: the parent's journal stays
// while the parent is connected, and goes with the parent's zbDisconnect.
TEST_F(ApiConnect, ChildExitLeavesTheParentsTables) {
  numbers(2);
  const int16_t hdbc = connect();
  ASSERT_NE(ZBEXECSQL(hdbc, "INSERT INTO NUMS (ID, NAME) VALUES (7, 'seven')"), 0) << errorText();
  ASSERT_TRUE(std::filesystem::exists(folder_ / "NUMS.DBJ"));
  ASSERT_EQ(childExitStatus([] {}), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "NUMS.DBJ"));
  ASSERT_NE(ZBEXECSQL(hdbc, "INSERT INTO NUMS (ID, NAME) VALUES (8, 'eight')"), 0) << errorText();
  EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "NUMS.DBJ"));
  EXPECT_EQ(peerRows("NUMS.DBF"), (std::vector<std::string>{"1|name1", "2|name2", "7|seven", "8|eight"}));
}

}  // namespace
}  // namespace apitest
