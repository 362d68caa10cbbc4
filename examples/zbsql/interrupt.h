// Ctrl-C and the busy signal of a running statement. Ctrl-C does not end the shell: it asks the
// library's long loops to stop, by the Esc key that they poll (the platform's interrupt key),
// and tells the fetch loop to stop. While a statement runs on a terminal, a line on standard
// error shows after a second that it is working, for how long and how many rows came so far.
#pragma once

#include <cstdint>

namespace zbsql {

// Installs the handlers (once, at start).
void installInterruptHandlers();

// One statement's span: clears an old Ctrl-C and a stale Esc at its start, and starts (when
// standard error is a terminal) the busy line, which its end erases.
class StatementRun {
 public:
  explicit StatementRun(bool showProgress);
  ~StatementRun();
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  static void countRow();     // one more row fetched
  static void hideProgress();  // ends the busy line before the statement's own output
  static bool interrupted();  // Ctrl-C since the statement began
};

}  // namespace zbsql
