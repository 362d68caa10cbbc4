// One connection to the dBASE files of a folder and what the shell does with it: statements run
// through the C API with their rows written as a table or CSV, and the shell's commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "examples/zbsql/result_writer.h"
#include "examples/zbsql/statement_splitter.h"

namespace zbsql {

class Shell {
 public:
  Shell(bool csv, bool progress);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Connects to the data source of ZBX.INI (the tables of the current folder). False after
  // reporting why not.
  bool connect(const std::string& traceFile);
  // Runs one statement or command; false when it failed (the reason is on standard error).
  bool run(const ShellInput& input);
  bool listTables();
  bool describeTable(const std::string& table);
  bool quit() const { return quit_; }

 private:
  enum class Outcome { kDone, kFailed, kCancelled };

  bool runSql(const std::string& utf8);
  bool runCommand(const std::string& line);
  Outcome fetchRows(int16_t statement, int16_t columns);

  std::unique_ptr<ResultWriter> writer_;
  bool progress_;
  int16_t connection_ = 0;
  bool quit_ = false;
};

// Writes the library's last error ("error ID: text") on standard error, after what.
// kind: "error", or "warning" for what a call that went on reported.
void reportApiError(const char* what, const char* kind = "error");

}  // namespace zbsql
