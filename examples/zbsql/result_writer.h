// How a result reaches the person: an aligned table (kept until the last row, to know the widths)
// or CSV (RFC 4180, written as the rows come). Texts are UTF-8; a null value is std::nullopt.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zbsql {

struct ResultColumn {
  std::string name;
  bool numeric;  // right-aligned in a table
};

using ResultRow = std::vector<std::optional<std::string>>;

class ResultWriter {
 public:
  virtual ~ResultWriter() = default;
  virtual void begin(std::vector<ResultColumn> columns) = 0;
  virtual void row(const ResultRow& values) = 0;
  // complete: false when the statement stopped (an error or Ctrl-C) before its last row.
  virtual void end(bool complete) = 0;
};

// terminal: out is a terminal, where the names and values a table holds are shown with their
// control characters escaped (a value must not command the terminal).
std::unique_ptr<ResultWriter> makeTableWriter(std::FILE* out, bool terminal);
std::unique_ptr<ResultWriter> makeCsvWriter(std::FILE* out, bool terminal);

}  // namespace zbsql
