// The FROM-clause text of a statement (option 0x4009): what a client needs to name the same
// tables again with the same options.
#include "zbdbf01/sql/statement/dbf_from_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "zbdbf01/index/idx_file.h"

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/sql/select/sel_catalog.h"
#include "zbdbf01/storage/dbf_global_block.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_table.h"

namespace {

const char* lockingName(uint8_t stateFlags) {
  if (stateFlags & kStateRecordLocking) return "RECORD";
  if (stateFlags & kStateFileLocking) return "FILE";
  return "NONE";
}

uint8_t defaultLockingState(uint8_t defaults) {
  if (defaults & kConnRecordLocking) return kStateRecordLocking;
  if (defaults & kConnFileLocking) return kStateFileLocking;
  return 0;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

std::string withoutExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < path.rfind('\\') ? path : path.substr(0, dot);
}

// An index file the use has open as the index list names it: without folder when it lies beside
// its table, an NDX without its extension (the list's default), and "/tag" or "/USE" when it is
// the controlling index chosen by name.
std::string indexItem(const DbfTableUse* use, const IdxFile* f) {
  const std::string table = use->table->fileName;
  std::string name = f->fileName;
  if (folderOf(name) == folderOf(table)) name = name.substr(folderOf(name).size());
  const size_t dot = name.rfind('.');
  if (idxKind(f) != idx::Kind::kMdx && idxKind(f) != idx::Kind::kNtx && dot != std::string::npos &&
      name.compare(dot, std::string::npos, ".NDX") == 0) {
    name.resize(dot);
  }
  if (use->index != f || use->indexChosen != 0) return name;
  if (idxKind(f) != idx::Kind::kMdx) return name + "/USE";
  return name + "/" + f->tags[use->indexTag].tagName;
}

// The index files the use has open, in the order they were opened (the table's list is newest
// first); the production index only when it controls the use.
std::vector<std::string> indexItems(const DbfTableUse* use) {
  const std::string production = withoutExtension(use->table->fileName) + ".MDX";
  std::vector<std::string> items;
  for (const IdxFile* f = use->table->indexes; f != nullptr; f = f->next) {
    if (!(f->useMask & use->useBit)) continue;
    if (production == f->fileName && use->index != f) continue;
    items.insert(items.begin(), indexItem(use, f));
  }
  return items;
}

// The options of one use, each written when asked for all or when it differs from the default,
// then its index files.
std::string useOptions(const DbfStatement* s, const DbfTableUse* use, bool first, bool all) {
  const uint8_t defaults = dbfLibrary().defaults;
  std::string options;
  auto add = [&](const std::string& option) { options += (options.empty() ? " (" : ", ") + option; };
  const bool ansi = (s->flags & kStmtAnsiSql) != 0;
  if (first && (all || ansi != ((defaults & kDefaultAnsiSql) != 0))) {
    add(std::string("Compatibility=") + (ansi ? "ANSI" : "DBASE"));
  }
  const bool oem = (use->selectFlags & kUseOem) != 0;
  if (all || oem != ((defaults & kDefaultOem) != 0)) add(std::string("CharSet=") + (oem ? "IBMPC" : "ANSI"));
  const uint8_t locking = use->stateFlags & (kStateRecordLocking | kStateFileLocking);
  if (all || locking != defaultLockingState(defaults)) add(std::string("Locking=") + lockingName(locking));
  if (use->selectFlags & kUseWantDeleted) {
    add((use->selectFlags & kUseWantLive) ? "Records=ALL" : "Records=DELETED");
  }
  for (const std::string& item : indexItems(use)) add(item);
  if (!options.empty()) options += ")";
  return options;
}

// A table named by its file alone: a table being created, or one whose columns are listed.
std::string fileText(const char* fileName, bool oem) {
  return std::string(fileName) + " (CharSet=" + (oem ? "IBMPC" : "ANSI") + ", Locking=NONE)";
}

}  // namespace

std::string dbfFromText(const DbfStatement* s, bool allOptions) {
  if (s->kind == kStmtCreateTable && s->change != nullptr) return fileText(s->change->tableName, s->change->oem);
  if (const char* listed = selColumnListFileName(s)) return fileText(listed, (s->flags & kStmtLogicalCodes) != 0);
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
