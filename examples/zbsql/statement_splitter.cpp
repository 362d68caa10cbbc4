// The statement splitter. Quotes may span lines; a doubled quote character inside a quote is
// two closings that reopen, which this scan gets right without a special case.
#include "examples/zbsql/statement_splitter.h"

namespace zbsql {
namespace {

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

bool StatementSplitter::open() const { return !blank(text_); }

void StatementSplitter::take(std::vector<ShellInput>& out) {
  std::string statement = trimmed(text_);
  text_.clear();
  if (!statement.empty()) out.push_back({ShellInput::kSql, std::move(statement)});
}

std::vector<ShellInput> StatementSplitter::feedLine(std::string_view line) {
  std::vector<ShellInput> out;
  if (!open() && quote_ == 0 && !line.empty() && trimmed(line).starts_with(".")) {
    text_.clear();
    out.push_back({ShellInput::kCommand, trimmed(line)});
    return out;
  }
  for (const char c : line) {
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;
    } else if (c == '\'' || c == '"') {
      quote_ = c;
    } else if (c == '[') {
      quote_ = ']';
    } else if (c == ';') {
      take(out);
      continue;
    }
    text_ += c;
  }
  text_ += '\n';
  return out;
}

std::vector<ShellInput> StatementSplitter::finish() {
  std::vector<ShellInput> out;
  take(out);
  quote_ = 0;
  return out;
}

}  // namespace zbsql
