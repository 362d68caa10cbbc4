// What creating, rebuilding and dropping index files share: the table and the build use held for
// the operation, names, the character set of names and expressions in the files, loading the
// tags of a working file, and the production MDX mark of the DBF header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_format.h"
#include "zbdbf01/storage/dbf_use.h"

class IdxBuildFile;
struct IdxFile;

// The table of an operation and its build use: reads every record, live or deleted, with the
// builder's use bit (0x8000) in the table's use mask while it lives. The table is opened by name
// unless a use gives it; it is closed at the end when no other use holds it.
class IdxBuildHold {
 public:
  IdxBuildHold(const IdxConnectionInfo& connection, DbfTableUse* use, const char* tableText);
  ~IdxBuildHold();
  IdxBuildHold(const IdxBuildHold&) = delete;
  IdxBuildHold& operator=(const IdxBuildHold&) = delete;

  DbfTableUse* use() { return &use_; }
  const IdxConnectionInfo& connection() const { return connection_; }

 private:
  IdxConnectionInfo connection_;
  DbfTableUse use_{};
  std::vector<uint8_t> record_;
  bool opened_ = false;
};

// The first word of a table text: the table's file name.
std::string idxFirstWord(const char* text);
// The base name of a path, without directory and extension.
std::string idxBaseName(const char* path);
// The table's name in an MDX header: its long base for a long-named table (up to 16 bytes), else
// the base of its DOS name. A header holding either names the table.
constexpr size_t kMdxOwnerNameSize = 16;
std::string idxMdxOwnerName(const DbfTable* table);
bool idxOwnsMdx(const DbfTable* table, const std::string& owner);
bool idxIsMdxName(const std::string& name);
idx::Kind idxKindOfName(const DbfTable* table, const char* name);
// An index file name made upper case, given the extension MDX (with a tag) or NDX when it has
// none, checked (NTX 1261, others than NDX and MDX 1219) and made absolute.
std::string idxCompleteIndexName(const char* name, bool withTag);
// True when a table of the connection has the index file open; tables only the cache of open
// files keeps are closed first and do not count.
bool idxFileOpenIn(const IdxConnectionInfo& connection, const std::string& name);
// The text in the form the files hold (OEM for an IBM PC use), and back.
std::string idxToFileForm(const DbfTableUse* use, std::string text);
std::string idxFromFileForm(const DbfTableUse* use, std::string text);
// 1213 with the name found when an MDX header names another table.
void idxCheckMdxOwner(const DbfTableUse* use, std::span<const uint8_t> head, const std::string& fileName);

// Opens the working file for the build use, fills the given tags (numbered from 0) from the
// table and lets the file go again (its handle stays the working file's).
void idxLoadInto(IdxBuildHold& hold, const IdxBuildFile& file, const std::vector<uint16_t>& tags);
// Writes an existing NDX or MDX file again from the table, under a working name, keeping its
// tags, names, flags and expressions; an open IdxFile of it follows the new file.
void idxRebuildFile(IdxBuildHold& hold, const std::string& name);
// An MDX whose name is the table's with the extension MDX marks the DBF header (byte 28) and the
// table as having a production MDX; nothing happens for a read-only table or one marked already.
void idxMarkProduction(DbfTable* table, const std::string& indexName);
