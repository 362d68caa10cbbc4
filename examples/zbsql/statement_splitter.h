// Cuts the shell's input into statements: a ";" outside quotes ('...', "..." and [...]) ends
// one; a line that begins with "." while no statement is open is a shell command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zbsql {

struct ShellInput {
  enum Kind { kSql, kCommand } kind;
  std::string text;  // the statement without its ";", or the command line
};

class StatementSplitter {
 public:
  // One line of input (without its line end); returns what it completed.
  std::vector<ShellInput> feedLine(std::string_view line);
  // The end of the input: a last statement without ";" still runs.
  std::vector<ShellInput> finish();
  // Part of a statement is waiting for its ";".
  bool open() const;

 private:
  void take(std::vector<ShellInput>& out);

  std::string text_;
  char quote_ = 0;  // the closing character of the quote we are in, or 0
};

}  // namespace zbsql
