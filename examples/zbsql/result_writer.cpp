// The table and CSV writers.
#include "examples/zbsql/result_writer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "examples/zbsql/ansi_text.h"
#include "examples/zbsql/interrupt.h"

namespace zbsql {
namespace {

// Table only; the CSV writer leaves a null field empty.
constexpr std::string_view kNullText = "NULL";

// What a writer shows of a text: on a terminal, its control characters escaped.
class Shown {
 public:
  Shown(bool terminal, bool keepLineBreaks) : terminal_(terminal), keepLineBreaks_(keepLineBreaks) {}
  std::string operator()(std::string_view text) const {
    return terminal_ ? escapeControls(text, keepLineBreaks_) : std::string(text);
  }
  bool terminal() const { return terminal_; }

 private:
  bool terminal_;
  bool keepLineBreaks_;
};

// Holds every row in memory between begin and end, since no line can be padded before the widest
// value of its column is known. Texts are escaped as they are stored, so the widths measure what
// is printed: an Esc byte counts as the four characters \x1B.
class TableWriter final : public ResultWriter {
 public:
  // Line breaks are escaped too on a terminal, because one inside a value would split its table
  // row.
  TableWriter(std::FILE* out, bool terminal) : out_(out), shown_(terminal, false) {}

  void begin(std::vector<ResultColumn> columns) override {
    columns_ = std::move(columns);
    for (ResultColumn& c : columns_) c.name = shown_(c.name);
    // An incomplete end leaves its rows behind; they must not appear in the next result.
    rows_.clear();
  }
  void row(const ResultRow& values) override {
    if (!shown_.terminal()) {
      rows_.push_back(values);
      return;
    }
    ResultRow& shown = rows_.emplace_back();
    for (const std::optional<std::string>& v : values) shown.push_back(v ? std::optional(shown_(*v)) : std::nullopt);
  }
  void end(bool complete) override {
    if (!complete) return;  // a stopped statement shows no half table
    std::vector<size_t> widths;
    for (const ResultColumn& c : columns_) widths.push_back(utf8Width(c.name));
    for (const ResultRow& r : rows_) {
      for (size_t i = 0; i < r.size(); ++i) {
        // A row may not have more values than begin had columns, as i indexes widths. The null
        // text is ASCII, so its size is its width.
        widths[i] = std::max(widths[i], r[i] ? utf8Width(*r[i]) : kNullText.size());
      }
    }
    std::string line;
    for (size_t i = 0; i < columns_.size(); ++i) cell(line, i, columns_[i].name, widths[i], false);
    put(line);
    line.clear();
    for (size_t i = 0; i < columns_.size(); ++i) {
      line += i == 0 ? "-" : "+-";
      // One dash more than the width covers the blank before the next bar, which puts each plus
      // under a bar: with width 2 both stand at offset 4.
      line.append(widths[i] + 1, '-');
    }
    put(line);
    for (const ResultRow& r : rows_) {
      if (StatementRun::interrupted()) {  // Ctrl-C stops a long table too
        rows_.clear();
        // Leaves without the row count, so a cut table does not end with a total.
        return;
      }
      line.clear();
      for (size_t i = 0; i < r.size(); ++i) {
        cell(line, i, r[i] ? std::string_view(*r[i]) : kNullText, widths[i], columns_[i].numeric);
      }
      put(line);
    }
    std::fprintf(out_, "(%zu row%s)\n\n", rows_.size(), rows_.size() == 1 ? "" : "s");
    rows_.clear();
  }

 private:
  static void cell(std::string& line, size_t i, std::string_view text, size_t width, bool right) {
    line += i == 0 ? " " : " | ";
    // The subtraction is unsigned and would wrap if the text were wider than the column; the
    // maximum taken in end rules that out.
    const size_t pad = width - utf8Width(text);
    if (right) line.append(pad, ' ');
    line += text;
    if (!right) line.append(pad, ' ');
  }
  // Drops the padding at the line's end and adds the newline in the caller's string, which the
  // caller clears before building the next line.
  void put(std::string& line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out_);
  }

  std::FILE* out_;
  Shown shown_;
  std::vector<ResultColumn> columns_;
  std::vector<ResultRow> rows_;
};

// Keeps no rows, only the encoded text not yet written, so memory does not grow with the number of
// rows.
class CsvWriter final : public ResultWriter {
 public:
  CsvWriter(std::FILE* out, bool terminal) : out_(out), shown_(terminal, true) {}

  void begin(std::vector<ResultColumn> columns) override {
    for (size_t i = 0; i < columns.size(); ++i) field(i, columns[i].name);
    flushLine();
  }
  void row(const ResultRow& values) override {
    for (size_t i = 0; i < values.size(); ++i) field(i, values[i] ? std::string_view(*values[i]) : "");
    flushLine();
  }
  // Completeness is ignored: earlier rows may already be out, so the remainder is written and
  // flushed either way.
  void end(bool) override {
    write();
    std::fflush(out_);
  }

 private:
  // A field is quoted only when it must be: it holds a comma, a quote or a line break.
  void field(size_t i, std::string_view value) {
    // Declared outside the expression because text may view it; off a terminal it stays empty and
    // the value is used without a copy.
    std::string escaped;
    const std::string_view text = shown_.terminal() ? std::string_view(escaped = shown_(value)) : value;
    if (i > 0) line_ += ',';
    bool plain = true;
    for (const char c : text) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
      line_ += text;
      return;
    }
    line_ += '"';
    for (const char c : text) {
      // A quote inside a quoted field is doubled: a"b is written as "a""b".
      if (c == '"') line_ += '"';
      line_ += c;
    }
    line_ += '"';
  }
  // Lines gather in one buffer, written in large pieces.
  void flushLine() {
    line_ += "\r\n";
    // Tested after a full record, so the buffer can pass 65536 bytes by part of one record, and
    // records are not split between writes.
    if (line_.size() >= kCsvChunk) write();
  }
  void write() {
    std::fwrite(line_.data(), 1, line_.size(), out_);
    line_.clear();
  }

  static constexpr size_t kCsvChunk = 1 << 16;

  std::FILE* out_;
  Shown shown_;
  std::string line_;
};

}  // namespace

// The writer borrows out and does not close it; the stream must stay open until end has run.
std::unique_ptr<ResultWriter> makeTableWriter(std::FILE* out, bool terminal) {
  return std::make_unique<TableWriter>(out, terminal);
}
std::unique_ptr<ResultWriter> makeCsvWriter(std::FILE* out, bool terminal) {
  return std::make_unique<CsvWriter>(out, terminal);
}

}  // namespace zbsql
