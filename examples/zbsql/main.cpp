// zbsql: a SQL shell on the dBASE files of a folder, through the C API of libzblink.
//   zbsql [-d DIR] [-t TRACEFILE] [--csv] [-l] [-c TABLE] [SQL...]
// Runs the statements given, or reads them from standard input (each ended by ";"); at a
// terminal it prompts, with line editing and a history. Exit status: 0 when every statement
// worked, 1 when one failed, 2 when the shell could not start.
#include <editline/readline.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "examples/zbsql/dos_path.h"
#include "examples/zbsql/interrupt.h"
#include "examples/zbsql/shell.h"
#include "examples/zbsql/statement_splitter.h"
#include "platform/kernel/profile.h"

namespace {

constexpr const char* kUsage =
    "usage: zbsql [-d DIR] [-t TRACEFILE] [--csv] [-l] [-c TABLE] [SQL...]\n"
    "  -d DIR        the folder of the tables (default: the current folder)\n"
    "  -t TRACEFILE  write a trace of the library calls\n"
    "  --csv         write results as CSV instead of a table\n"
    "  -l            list the tables (as .tables)\n"
    "  -c TABLE      list the columns of a table (as .schema TABLE)\n"
    "Without SQL arguments the statements are read from standard input, each ended by \";\".\n";

struct Options {
  std::string dir;
  std::string traceFile;
  bool csv = false;
  bool listTables = false;
  std::string describe;
  std::vector<std::string> sql;
};

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "-d" && hasValue) {
      o.dir = argv[++i];
    } else if (a == "-t" && hasValue) {
      o.traceFile = argv[++i];
    } else if (a == "-c" && hasValue) {
      o.describe = argv[++i];
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "-l") {
      o.listTables = true;
    } else if (a == "--") {
      for (++i; i < argc; ++i) o.sql.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return false;
    } else {
      o.sql.push_back(a);
    }
  }
  return true;
}

bool makeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The Windows directory: $ZB_WINDIR, or a private folder of this user's configuration. Its
// ZBX.INI gets the dBASE data source when it has none.
bool prepareConfiguration(std::string& privateDir) {
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base = xdg != nullptr && *xdg != '\0' ? xdg : home != nullptr ? std::string(home) + "/.config" : "";
  privateDir = base.empty() ? "" : base + "/zbsql";
  const char* set = std::getenv("ZB_WINDIR");
  if (set == nullptr || *set == '\0') {
    if (privateDir.empty() || !makeFolder(base) || !makeFolder(privateDir)) {
      std::fprintf(stderr, "zbsql: no folder for ZBX.INI: set ZB_WINDIR or HOME\n");
      return false;
    }
    setenv("ZB_WINDIR", privateDir.c_str(), 1);
  } else if (!makeFolder(set)) {
    std::fprintf(stderr, "zbsql: cannot make ZB_WINDIR %s: %s\n", set, std::strerror(errno));
    return false;
  }
  // The source names the driver's base name; the driver's section makes it a file source (its
  // tables are the files of a folder, listed as such).
  char source[64] = "";
  win::GetPrivateProfileString("SQLCONNECT", "dBASEFile", "", source, sizeof source, "ZBX.INI");
  if (source[0] == '\0' &&
      (win::WritePrivateProfileString("SQLCONNECT", "dBASEFile", "ZBDBF", "ZBX.INI") == 0 ||
       win::WritePrivateProfileString("ZBDBF", "Extension", "DBF", "ZBX.INI") == 0)) {
    std::fprintf(stderr, "zbsql: cannot write ZBX.INI in %s\n", std::getenv("ZB_WINDIR"));
    return false;
  }
  return true;
}

bool runAll(zbsql::Shell& shell, const std::vector<zbsql::ShellInput>& inputs) {
  bool ok = true;
  for (const zbsql::ShellInput& input : inputs) {
    if (shell.quit()) break;
    ok = shell.run(input) && ok;
  }
  return ok;
}

// Statements from a terminal, with editline's prompt, editing and history.
bool readTerminal(zbsql::Shell& shell, const std::string& historyFile) {
  if (!historyFile.empty()) read_history(historyFile.c_str());
  std::puts("zbsql: statements end with \";\"; .help lists the commands.");
  zbsql::StatementSplitter splitter;
  bool ok = true;
  while (!shell.quit()) {
    char* line = readline(splitter.open() ? "   ...> " : "zbsql> ");
    if (line == nullptr) break;
    if (*line != '\0') add_history(line);
    ok = runAll(shell, splitter.feedLine(line)) && ok;
    std::free(line);
  }
  if (!shell.quit()) ok = runAll(shell, splitter.finish()) && ok;
  // The history holds the statements, and so values: it is its owner's alone.
  if (!historyFile.empty()) {
    const int fd = open(historyFile.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) {
      close(fd);
      write_history(historyFile.c_str());
    }
  }
  return ok;
}

bool readStream(zbsql::Shell& shell) {
  zbsql::StatementSplitter splitter;
  bool ok = true;
  std::string line;
  while (!shell.quit() && std::getline(std::cin, line)) ok = runAll(shell, splitter.feedLine(line)) && ok;
  if (!shell.quit()) ok = runAll(shell, splitter.finish()) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string privateDir;
  if (!prepareConfiguration(privateDir)) return 2;
  // The library would make a new file under its DOS name (upper case): the file is made here
  // under the name given, for its owner only, and the library then finds it.
  if (!o.traceFile.empty()) {
    // Never through a symbolic link, and only a plain file: the trace must not be written into a
    // file that a link someone planted points at.
    const int fd = open(o.traceFile.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    const bool plain = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int error = fd < 0 ? errno : EINVAL;
    if (fd >= 0) close(fd);
    if (!plain) {
      std::fprintf(stderr, "zbsql: cannot make the trace file %s: %s\n", o.traceFile.c_str(),
                   error == ELOOP ? "it is a symbolic link" : std::strerror(error));
      return 2;
    }
  }
  const std::string traceFile = o.traceFile.empty() ? std::string() : zbsql::dosPathOf(o.traceFile);
  if (!o.traceFile.empty() && traceFile.empty()) {
    std::fprintf(stderr, "zbsql: the trace file %s has no DOS path\n", o.traceFile.c_str());
    return 2;
  }
  if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) {
    std::fprintf(stderr, "zbsql: cannot open the folder %s: %s\n", o.dir.c_str(), std::strerror(errno));
    return 2;
  }
  zbsql::installInterruptHandlers();
  // The busy line goes to a terminal, unless CSV rows stream to that terminal themselves.
  const bool progress = isatty(STDERR_FILENO) != 0 && !(o.csv && isatty(STDOUT_FILENO) != 0);
  zbsql::Shell shell(o.csv, progress);
  if (!shell.connect(traceFile)) return 2;

  bool ok = true;
  if (o.listTables) ok = shell.listTables() && ok;
  if (!o.describe.empty()) ok = shell.describeTable(o.describe) && ok;
  if (!o.sql.empty()) {
    zbsql::StatementSplitter splitter;
    for (const std::string& text : o.sql) {
      ok = runAll(shell, splitter.feedLine(text)) && ok;
      ok = runAll(shell, splitter.finish()) && ok;
    }
  } else if (!o.listTables && o.describe.empty()) {
    const bool history = !privateDir.empty() && makeFolder(privateDir);
    ok = isatty(STDIN_FILENO) != 0 ? readTerminal(shell, history ? privateDir + "/history" : "") : readStream(shell);
  }
  return ok ? 0 : 1;
}
