// The FROM-clause text of a statement (option 0x4009): what a client needs to name the same
// tables again with the same options.
#include "zbdbf01/sql/dbf_from_text.h"

#include <cstring>
#include <string>

#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/sql/stmt_change.h"
#include "zbdbf01/storage/dbf_global_block.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_table.h"

namespace {

// Builds the FROM text of a statement as a list of its table uses, each written as file name,
// options in parentheses and alias. dbfFromText walks the uses in list order and has useOptions
// compare each one with the library-wide defaults, so that only differing options appear unless
// all are asked for. A CREATE TABLE statement takes its text from its change record instead.
// dbfFromTextBlock copies the finished text into a global block.
const char* lockingName(uint8_t stateFlags) {
  if (stateFlags & kStateRecordLocking) return "RECORD";
  if (stateFlags & kStateFileLocking) return "FILE";
  return "NONE";
}

// Record locking wins when both bits are set, in the same order as in lockingName and
// dbfAttachTableUse.
uint8_t defaultLockingState(uint8_t defaults) {
  if (defaults & kConnRecordLocking) return kStateRecordLocking;
  if (defaults & kConnFileLocking) return kStateFileLocking;
  return 0;
}

// The options of one use, each written when asked for all or when it differs from the default.
std::string useOptions(const DbfStatement* s, const DbfTableUse* use, bool first, bool all) {
  const uint8_t defaults = dbfLibrary().defaults;
  std::string options;
  // The first option opens the parenthesis and later ones add a comma, giving for example "
  // (CharSet=ANSI, Locking=NONE)" once the closing parenthesis follows.
  auto add = [&](const std::string& option) { options += (options.empty() ? " (" : ", ") + option; };
  const bool ansi = (s->flags & kStmtAnsiSql) != 0;
  // Compatibility belongs to the whole statement, so it is written behind the first table only.
  if (first && (all || ansi != ((defaults & kDefaultAnsiSql) != 0))) {
    add(std::string("Compatibility=") + (ansi ? "ANSI" : "DBASE"));
  }
  const bool oem = (use->selectFlags & kUseOem) != 0;
  if (all || oem != ((defaults & kDefaultOem) != 0)) add(std::string("CharSet=") + (oem ? "IBMPC" : "ANSI"));
  const uint8_t locking = use->stateFlags & (kStateRecordLocking | kStateFileLocking);
  if (all || locking != defaultLockingState(defaults)) add(std::string("Locking=") + lockingName(locking));
  // Written even when not all options are asked for; a use that wants just live records adds
  // nothing.
  if (use->selectFlags & kUseWantDeleted) {
    add((use->selectFlags & kUseWantLive) ? "Records=ALL" : "Records=DELETED");
  }
  if (!options.empty()) options += ")";
  return options;
}

}  // namespace

std::string dbfFromText(const DbfStatement* s, bool allOptions) {
  if (s->kind == kStmtCreateTable && s->change != nullptr) {
    return std::string(s->change->tableName) + " (CharSet=" + (s->change->oem ? "IBMPC" : "ANSI") +
           ", Locking=NONE)";
  }
  std::string text;
  bool first = true;
  for (const DbfTableUse* use = s->tableUses; use != nullptr; use = use->next) {
    if (!first) text += ", ";
    text += use->table->fileName;
    text += useOptions(s, use, first, allOptions);
    if (use->alias != nullptr) text += std::string(" ") + use->alias;
    first = false;
  }
  return text;
}

char* dbfFromTextBlock(const DbfStatement* s, bool allOptions) {
  const std::string text = dbfFromText(s, allOptions);
  auto* block = static_cast<char*>(dbfGlobalAlloc(static_cast<uint32_t>(text.size() + 1)));
  std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}
