// What creating, rebuilding and dropping index files share (see idx_create_support.h).
#include "zbdbf01/index/idx_create_support.h"

#include <cstring>
#include <sstream>
#include <string_view>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zbdbf01/index/idx_build.h"
#include "zbdbf01/index/idx_build_file.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// Lends an index operation a temporary use of its table, and supplies the name and header checks
// around it. IdxBuildHold opens or borrows the table, takes the builder's bit and a record buffer,
// and gives them back in its destructor. The name functions complete an index name, derive the
// file kind from it and match the owner in an MDX header. idxLoadInto fills tags through the held
// use. The character set settled in that use's selectFlags during construction also steers
// idxToFileForm and idxFromFileForm.
constexpr uint16_t kBuilderBit = 0x8000;

// Each "=" becomes a blank before splitting, so "T.DBF CHARSET=ANSI" and "T.DBF CHARSET = ANSI"
// both give the words T.DBF, CHARSET and ANSI. Null text gives no words.
std::vector<std::string> wordsOf(const char* text) {
  std::string s = text != nullptr ? text : "";
  for (char& c : s) {
    if (c == '=') c = ' ';
  }
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// CHARSET = WINDOWS or ANSI makes the build use ANSI, any other value IBM PC; reading stops there.
void applyOptions(DbfTableUse* use, const char* tableText) {
  const std::vector<std::string> words = wordsOf(tableText);
  // Word 0 is the file name, so options start at 1. The bound on i + 1 keeps the read of the value
  // inside the list: a CHARSET at the end without a value changes nothing.
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    if (!idxSameName(words[i], "CHARSET")) continue;
    const bool ansi = idxSameName(words[i + 1], "WINDOWS") || idxSameName(words[i + 1], "ANSI");
    use->selectFlags = static_cast<uint8_t>(ansi ? use->selectFlags & ~kUseOem : use->selectFlags | kUseOem);
    return;
  }
}

// A dot before the last slash belongs to a directory, so "C:\A.B\FILE" has no extension. The
// result comes without its dot and in the case given.
std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

// A given use lends only its table. The build runs on the hold's own use and record buffer, so the
// caller's current record is not moved.
IdxBuildHold::IdxBuildHold(const IdxConnectionInfo& connection, DbfTableUse* use, const char* tableText)
    : connection_(connection) {
  DbfTable* table = use != nullptr ? use->table : nullptr;
  if (table == nullptr) {
    const std::string name = idxFirstWord(tableText);
    // A table only the file-open cache keeps is closed first: reused, it would bring its index
    // files along, and the file to build would count as open in the connection.
    dbfCloseUnusedTables(connection.tables);
    table = dbfOpenTable(connection.tables, name.c_str(), {connection.lockFiles, connection.readOnly});
    opened_ = true;
  }
  // The builder's bit is its own: a table whose uses hold it has no room for a build.
  if (table->useMask & kBuilderBit) utlRaise(kMsgUseCountExceeded);
  // Behind the record come the byte 0x1A, a zero and one spare blank: with a record length of 10
  // the buffer has 13 bytes, and these stand at 10, 11 and 12.
  record_.assign(table->recordLength + 3u, ' ');
  record_[table->recordLength] = 0x1A;
  record_[table->recordLength + 1u] = 0;
  use_.table = table;
  use_.recordBuffer = record_.data();
  use_.useBit = kBuilderBit;
  use_.selectFlags = static_cast<uint8_t>((connection.oem ? kUseOem : 0) | kUseWantDeleted | kUseWantLive);
  use_.stateFlags = (connection.lockFiles || connection.lockRecords) ? kStateFileLocking : 0;
  use_.currentRecord = kRecordBeforeFirst;
  table->useMask |= kBuilderBit;
  // Runs after selectFlags took the connection's character set, so a CHARSET option overrides it.
  applyOptions(&use_, tableText);
}

IdxBuildHold::~IdxBuildHold() {
  DbfTable* table = use_.table;
  // The index and the record block are let go while the builder's bit is still in the mask. The
  // bit goes next, so the test below sees only the other uses. A table that was lent, or that is
  // marked kOpenHeld, stays open.
  idxSetControlling(&use_, nullptr, 0);
  dbf::releaseBlock(&use_);
  table->useMask &= static_cast<uint16_t>(~kBuilderBit);
  if (opened_ && table->useMask == 0 && !(table->openFlags & kOpenHeld)) dbfCloseTable(connection_.tables, table);
}

std::string idxFirstWord(const char* text) {
  const std::vector<std::string> words = wordsOf(text);
  return words.empty() ? std::string() : words[0];
}

// Cuts at the first dot behind the directory, where extensionOf looks for the last one:
// "C:\D\A.B.DBF" gives "A".
std::string idxBaseName(const char* path) {
  std::string s = path;
  const size_t slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s.erase(dot);
  return s;
}

std::string idxMdxOwnerName(const DbfTable* table) {
  // A long-named table's file is reached by an alias that other long names may move: the header
  // names the table by its own long base, as other programs write it, when that fits.
  std::string dos = table->fileName;
  // The path mapping takes the name in OEM form, and its answer is turned back to ANSI below. Both
  // conversions work in place because a byte stays a byte.
  win::AnsiToOem(dos.c_str(), dos.data());
  char linuxPath[4096];
  if (dos::MapPath(dos.c_str(), linuxPath, sizeof linuxPath)) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
    // as the name.
    const std::string_view name = std::string_view(linuxPath).substr(std::string_view(linuxPath).find_last_of('/') + 1);
    std::string base(name.substr(0, name.find_last_of('.')));
    win::OemToAnsi(base.c_str(), base.data());
    if (!idxSameName(base, idxBaseName(table->fileName)) && base.size() <= kMdxOwnerNameSize) return base;
  }
  return idxBaseName(table->fileName);
}

bool idxOwnsMdx(const DbfTable* table, const std::string& owner) {
  return idxSameName(owner, idxBaseName(table->fileName)) || idxSameName(owner, idxMdxOwnerName(table));
}

// The first letter of the extension decides, in either case; a name without extension is no MDX.
bool idxIsMdxName(const std::string& name) {
  const std::string ext = extensionOf(name);
  return !ext.empty() && win::AnsiUpperChar(ext[0]) == 'M';
}

idx::Kind idxKindOfName(const DbfTable* table, const char* name) {
  const std::string ext = extensionOf(name);
  const bool dbase3 = (table->flags & kTableDbase3) != 0;
  if (idxIsMdxName(name)) {
    if (!dbase3) utlRaiseError(kMsgIdxInvalidDbase2, name);
    return idx::Kind::kMdx;
  }
  // A table without the dBASE III flag gets kNdx2 whatever the extension is, as MDX names have
  // raised above. For the others the second letter separates the kinds: "A.NTX" gives kNtx,
  // "A.NDX" gives kNdx3.
  if (!dbase3) return idx::Kind::kNdx2;
  return ext.size() >= 2 && win::AnsiUpperChar(ext[1]) == 'T' ? idx::Kind::kNtx : idx::Kind::kNdx3;
}

std::string idxCompleteIndexName(const char* name, bool withTag) {
  std::string upper = name != nullptr ? name : "";
  win::AnsiUpper(upper.data());
  std::string ext = extensionOf(upper);
  // "cust" with a tag becomes "CUST.MDX"; "cust." without one loses its bare dot first and becomes
  // "CUST.NDX", not "CUST..NDX".
  if (ext.empty()) {
    if (!upper.empty() && upper.back() == '.') upper.pop_back();
    ext = withTag ? "MDX" : "NDX";
    upper += "." + ext;
  }
  if (ext == "NTX") utlRaise(kMsgIdxClipperReadOnly);
  if (ext != "MDX" && ext != "NDX") utlRaiseError(kMsgIdxBadName, upper.c_str());
  char full[kUtlPathSize] = {};
  // Tested before the copy, because strncpy would silently cut a longer name and the operation
  // would go to another file. A name of exactly the buffer's size is refused too, as the ending
  // zero needs a byte.
  if (upper.size() >= sizeof full) utlRaiseError(kUtlMsgCannotOpenFile, upper.c_str());
  std::strncpy(full, upper.c_str(), sizeof full - 1);
  utlFullPath(full);
  if (full[0] == '\0') utlRaiseError(kUtlMsgCannotOpenFile, upper.c_str());
  return full;
}

bool idxFileOpenIn(const IdxConnectionInfo& connection, const std::string& name) {
  dbfCloseUnusedTables(connection.tables);
  // The list's head is read only after the closing, which may have taken the first table out of
  // the list.
  return idxOpenInTables(*connection.tables, name.c_str());
}

std::string idxToFileForm(const DbfTableUse* use, std::string text) {
  if (use->selectFlags & kUseOem) win::AnsiToOem(text.c_str(), text.data());
  return text;
}

std::string idxFromFileForm(const DbfTableUse* use, std::string text) {
  if (use->selectFlags & kUseOem) win::OemToAnsi(text.c_str(), text.data());
  return text;
}

void idxCheckMdxOwner(const DbfTableUse* use, std::span<const uint8_t> head, const std::string& fileName) {
  // The length is tested before the owner's name is read out of head. The name is then brought to
  // ANSI, the form in which the table's names are compared.
  if (head.size() < idx::kMdxHeaderRead) utlRaiseError(kMsgIdxInvalidDbase3, fileName.c_str());
  const std::string owner = idxFromFileForm(use, idx::textAt(head, 4, 16));
  if (!idxOwnsMdx(use->table, owner)) utlRaiseError(kMsgIdxOtherTable, owner.c_str());
}

void idxLoadInto(IdxBuildHold& hold, const IdxBuildFile& file, const std::vector<uint16_t>& tags) {
  DbfTableUse* build = hold.use();
  IdxFile* f = idxOpen(nullptr, build, file.workingName().c_str(), file.handle());
  // An error while filling is caught here so that the steps below run in either case, and it is
  // raised again only after them. Otherwise the use would keep its controlling index and the table
  // its record of the working file.
  const bool failed = utlCatch([&] {
    for (uint16_t t : tags) {
      // Tags count from 0, so a number equal to tagCount is already outside: a file with 2 tags
      // accepts 0 and 1.
      if (t >= f->tagCount) utlRaiseError(kMsgIdxInvalidDbase3, f->fileName);
      idxLoadTag(build, f, t);
    }
  });
  idxSetControlling(build, nullptr, 0);
  f->handle = 0;  // the working file keeps its handle
  idxCloseFile(build->table, f);
  if (failed) utlReRaise();
}

void idxMarkProduction(DbfTable* table, const std::string& indexName) {
  if (!idxIsMdxName(indexName) || (table->flags & (kTableReadOnly | kTableMdx))) return;
  std::string production = table->fileName;
  const size_t dot = production.rfind('.');
  // The table's extension is replaced, not added to: "C:\D\CUST.DBF" expects "C:\D\CUST.MDX", and
  // an MDX of any other name leaves the header alone.
  production = (dot == std::string::npos ? production : production.substr(0, dot)) + ".MDX";
  if (!idxSameName(production, indexName)) return;
  uint8_t head[32];
  // A header read short is not written back, and the table's flag then stays unset as well, in
  // step with the file.
  if (dbf::readAt(table->dbfHandle, 0, head) < sizeof head) return;
  head[28] = 1;
  dbf::writeAt(table->dbfHandle, 0, head);
  table->flags |= kTableMdx;
}
