// The FROM list of a SELECT (see sel_from.h). A table is written as
//   file-name [ ( options ) ] [ ( index-list ) ] [ alias ]
// where options are NAME = value pairs and an index list may share the options' parentheses,
// options first. The table is opened after its options are known (FILE locking opens it
// exclusively), before its index list is read (index names default to the table's folder).
#include "zbdbf01/sql/select/sel_from.h"

#include <cstring>
#include <string>
#include <string_view>

#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/statement/dbf_table_cache.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_file_name.h"
#include "zbdbf01/sql/select/sel_index.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// What a table's options decide for its use.
struct UseSettings {
  uint8_t selectFlags;
  uint8_t stateFlags;
};

UseSettings connectionSettings(const DbfConnection* connection) {
  const uint8_t flags = connection->flags;
  UseSettings s{};
  s.selectFlags = (flags & kConnLiveOnly) ? kUseWantLive : (kUseWantLive | kUseWantDeleted);
  if (flags & kConnOem) s.selectFlags |= kUseOem;
  s.stateFlags = (flags & kConnRecordLocking) ? kStateRecordLocking
                 : (flags & kConnFileLocking) ? kStateFileLocking
                                              : 0;
  return s;
}

using OptionRule = void (*)(DbfStatement* statement, UseSettings& use, std::string_view value);

struct TableOption {
  std::string_view name;
  OptionRule apply;
};

constexpr TableOption kTableOptions[] = {
    {"COMPATIBILITY",
     [](DbfStatement* statement, UseSettings&, std::string_view value) {
       if (value == "DBASE") {
         statement->flags &= static_cast<uint16_t>(~kStmtAnsiSql);
       } else {
         statement->flags |= kStmtAnsiSql;
       }
     }},
    {"CHARSET",
     [](DbfStatement*, UseSettings& use, std::string_view value) {
       use.selectFlags &= static_cast<uint8_t>(~kUseOem);
       if (value != "WINDOWS" && value != "ANSI") use.selectFlags |= kUseOem;
     }},
    {"LOCKING",
     [](DbfStatement*, UseSettings& use, std::string_view value) {
       use.stateFlags &= static_cast<uint8_t>(~(kStateRecordLocking | kStateFileLocking));
       if (value == "RECORD") use.stateFlags |= kStateRecordLocking;
       if (value == "FILE") use.stateFlags |= kStateFileLocking;
     }},
    {"RECORDS",
     [](DbfStatement*, UseSettings& use, std::string_view value) {
       use.selectFlags &= static_cast<uint8_t>(~(kUseWantLive | kUseWantDeleted));
       use.selectFlags |= value == "DELETED" ? kUseWantDeleted
                          : value == "ALL"   ? (kUseWantLive | kUseWantDeleted)
                                             : kUseWantLive;
     }},
};

// Words after a table that are not its alias.
constexpr std::string_view kNotAnAlias[] = {"",      ",",     "ALL",    "DISTINCT", "FROM",
                                            "WHERE", "ORDER", "GROUP",  "HAVING",   "FOR",
                                            "UNION"};

void applyOption(DbfStatement* statement, UseSettings& use, const std::string& name,
                 std::string_view value) {
  for (const TableOption& option : kTableOptions) {
    if (option.name == name) return option.apply(statement, use, value);
  }
  utlRaiseError(kMsgUnknownOption, name.c_str());
}

// Whether the text goes on with a word and "=" (an option, not an index list).
bool optionPairFollows(SelText& text) {
  const char* at = text.position();
  const std::string_view first = text.next();
  const bool word = !first.empty() && selIsWordStart(first[0]);
  const bool pair = word && text.next() == "=";
  text.moveTo(at);
  return pair;
}

// Reads options up to their ")" (true), or up to the comma after which an index list follows
// inside the same parentheses (false).
bool readOptions(DbfStatement* statement, SelText& text, UseSettings& use) {
  for (;;) {
    const std::string name(text.next());
    text.next();  // "="
    applyOption(statement, use, name, text.next());
    const std::string_view separator = text.next();
    if (separator == ")") return true;
    if (separator != ",") utlRaiseError(kMsgMissingClause, ")");
    if (!optionPairFollows(text)) return false;
  }
}

// Reads what parentheses after the table name hold; true when an index list follows.
bool readTableParentheses(DbfStatement* statement, SelText& text, UseSettings& use) {
  if (!text.accept("(")) return false;
  if (!optionPairFollows(text)) return true;
  return !readOptions(statement, text, use) || text.accept("(");
}

std::string folderOf(const char* path) {
  const std::string s(path);
  return s.substr(0, s.rfind('\\') + 1);
}

bool isMdx(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && std::strcmp(dot, ".MDX") == 0;
}

// One item of an index list: "/name", or a file name with "/tag" (MDX) or "/USE" after it.
void readIndexItem(DbfStatement* statement, DbfTableUse* use, SelText& text,
                   const std::string& folder) {
  const std::string item(text.fileName());
  if (item == "/") {
    selSetControllingIndex(use, text.fileName());
    return;
  }
  const SelFileName file = selFileName(statement->connection, item, folder.c_str(), "NDX");
  selOpenIndexFile(statement, use, file.path);
  if (text.peekFileName() != "/") return;
  text.fileName();
  const std::string chosen(text.fileName());
  if (isMdx(file.path)) {
    selSetControllingIndex(use, chosen);
  } else if (chosen != "USE") {
    utlRaiseError(kMsgMissingClause, "USE");
  } else {
    selSetControllingIndex(use, item);
  }
}

void readIndexList(DbfStatement* statement, DbfTableUse* use, SelText& text) {
  const std::string folder = folderOf(use->table->fileName);
  for (;;) {
    readIndexItem(statement, use, text, folder);
    const std::string_view separator = text.next();
    if (separator == ")") return;
    if (separator != ",") utlRaiseError(kMsgMissingClause, ")");
  }
}

// The alias written after the table. A table named by its long name and given no alias answers to
// that name: the base name of its file is a DOS alias ("CUSTOM~1"), which no SQL name can write.
void readAlias(DbfStatement* statement, DbfTableUse* use, SelText& text,
               const std::string& longBase) {
  const std::string_view word = text.peek();
  for (std::string_view stop : kNotAnAlias) {
    if (word == stop) {
      if (!longBase.empty()) use->alias = dbfStatementText(statement, longBase);
      return;
    }
  }
  use->alias = dbfStatementText(statement, word);
  text.next();
}

// The scan of PACK needs the table to itself: it may not be open in the connection already (a
// table only the cache of open files keeps is closed for it).
void checkNotInUse(DbfConnection* connection, const char* path) {
  if (dbfIsFileOpen(connection, path)) utlRaise(kMsgCannotPackInUse);
}

void compileTableSpec(DbfStatement* statement, SelText& text, uint16_t partFlags) {
  DbfConnection* connection = statement->connection;
  UseSettings settings = connectionSettings(connection);
  const std::string name(text.fileName());
  const bool hasIndexList = readTableParentheses(statement, text, settings);
  SelTableFile* known = selTableFile(connection, name);
  const SelFileName& file = known->file;
  if (partFlags & kPartPack) {
    checkNotInUse(connection, file.path);
    if (settings.stateFlags & kStateRecordLocking) settings.stateFlags = kStateFileLocking;
  }
  const bool exclusive = (settings.stateFlags & kStateFileLocking) != 0;
  const DbfOpenMode mode{exclusive, (connection->flags & kConnReadOnly) != 0};
  DbfTableUse* use =
      dbfUseOpenedTable(statement, dbfOpenTable(&connection->tables, file.path, mode));
  use->selectFlags = settings.selectFlags;
  use->stateFlags = settings.stateFlags;
  selOpenProductionIndex(statement, use, &known->productionIndex);
  if (hasIndexList) readIndexList(statement, use, text);  // index names are not remembered
  readAlias(statement, use, text, file.longBase);
}

}  // namespace

void selCompileFromList(DbfStatement* statement, SelText& text, uint16_t partFlags) {
  do {
    compileTableSpec(statement, text, partFlags);
  } while (text.accept(","));
}
