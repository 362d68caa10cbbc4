// Options of a file table, written in parentheses after its name in FROM. For a text source they
// say whether the first line holds field names, the character set, the field delimiter or a
// fixed-length PARSE string, and each field's type, as in
//   (HEADERLINE=1, CHARSET=ANSI, DELIMITER=',', CHAR(10), NUMBER(8,2), DATE("MM/DD/YY"))
// Other file sources (dBASE, spreadsheets, Btrieve) keep their option text as written.
//
// Invariants: column definitions respect their limits (CHAR 1..9999, NUMBER 1..254 with decimals
// not above the width, DATE width 0); a text that breaks a limit is refused with its message, the
// definitions read before it staying.
#pragma once

#include <cstdint>

#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/classes/linked_list.h"
#include "zbqry01/classes/str_buf.h"
#include "zbqry01/query/qry_env.h"

constexpr int kDateFormatSize = 75;  // with its terminator

struct FileColumnDef : BldPoolObject {
  uint8_t type = 'C';  // 'C', 'N' or 'D'
  uint16_t width = 0;
  uint16_t decimals = 0;
  char format[kDateFormatSize] = {};
};

class FileColumnList : public LinkedList {
 public:
  FileColumnList() { SetOwnsItems(true); }
  ~FileColumnList() override { Clear(); }
  void DeleteItem(void* item) override { delete static_cast<FileColumnDef*>(item); }
};

class FileOptions {
 public:
  // Defaults, then the options of the text (null: those the driver reports for the table).
  FileOptions(const QueryEnv* env, const char* tableName, const char* optionText);
  FileOptions(const FileOptions& source);
  FileOptions& operator=(const FileOptions&) = delete;

  // Replaces the definitions with those of a text beginning with "("; null clears them. 1, or 0
  // (the message shown) on an error or when options do not apply.
  int Parse(const char* text);
  // Parses quietly: 0 or the message id of the first error.
  uint16_t ParseQuiet(const char* text);
  // Appends the option text; with loading set, in the form used to read the table's columns.
  void Generate(StrBuf& out, bool loading) const;
  void SetHeaderLine(const char* tableName, const char* optionText, bool withFlag);

  int SeekColumn(int32_t n);
  uint8_t ColumnType(int32_t n);
  int16_t ColumnWidth(int32_t n);
  int16_t ColumnDecimals(int32_t n);
  const char* ColumnFormat(int32_t n);
  void SetColumnType(int32_t n, uint8_t type);
  void SetColumnWidth(int32_t n, uint16_t width);
  void SetColumnDecimals(int32_t n, uint16_t decimals);
  void SetColumnFormat(int32_t n, const char* format);

  // The raw text as the user wrote it (dBASE, spreadsheets, Btrieve).
  void SetRawText(const char* text);

  bool enabled = false;
  uint16_t format = 2;        // 2 delimited, 1 fixed-length
  uint16_t characterSet = 0;  // 0 not given, 1 ANSI, 2 IBMPC
  char delimiter = ',';
  bool headerLine = true;
  StrBuf rawText;
  FileColumnList columns;

 private:
  FileColumnDef* column(int32_t n);
  // The driver completes "name(options)"; the options from the first "(" are parsed (text
  // sources) or kept (the others).
  void completeAndTake(const char* tableName, const char* optionText, bool parse);

  const QueryEnv* env_;
};

// Options apply to these dialects (text, dBASE, spreadsheets, Btrieve).
bool fileOptionsEnabled(uint16_t dialect);
