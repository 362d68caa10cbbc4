// DROP INDEX (see idx_create.h).
#include <cstring>
#include <string>

#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_create_support.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_mdx_tags.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// Removes one tag from an MDX or a whole index file, then withdraws the production mark if the
// deleted file was the table's production MDX. idxDropIndex refuses a file the connection has open
// and holds it exclusively while dropTag unlinks the tag and stores the new count. Control goes on
// to the deletion when no tag was named or none is left. clearProduction comes after the deletion,
// so a failed delete leaves the mark in place. Names pass through fullName so that they compare as
// full paths.
std::string fullName(const char* name) {
  char full[kUtlPathSize] = {};
  std::strncpy(full, name != nullptr ? name : "", sizeof full - 1);
  utlFullPath(full);
  return full;
}

// An exclusive open of the file to change; closed by the owner.
struct ExclusiveFile {
  explicit ExclusiveFile(const std::string& full, const char* given) {
    // The handle is held through the checks and the tag change, so no other program can open the
    // file in between. The message carries the name as the caller gave it.
    const uint16_t error = dbf::openFile(full.c_str(), false, dbf::OpenAccess::kReadWrite, dbf::OpenShare::kExclusive, &handle);
    if (error != 0) utlRaiseError(error, given);
  }
  ~ExclusiveFile() { dbf::closeFile(handle); }
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;
  // Lets the file go before the end of the scope; the handle is zeroed so that the destructor does
  // not close the same one again.
  void close() {
    dbf::closeFile(handle);
    handle = 0;
  }
  dos::Handle handle = 0;
};

// Takes one tag out of an MDX file; answers the tags left.
uint32_t dropTag(const ExclusiveFile& file, const std::string& name, const std::string& tag) {
  uint8_t head[idx::kMdxHeaderRead];
  if (dbf::readAt(file.handle, 0, head) < sizeof head) utlRaiseError(kMsgIdxInvalidDbase3, name.c_str());
  auto fileHead = idx::MdxFileHeader::decode(head);
  if (!fileHead) utlRaiseError(kMsgIdxInvalidDbase3, name.c_str());
  const idx::TagLookup at = idx::findTag(file.handle, tag, kMsgIdxInvalidDbase3, name.c_str());
  // Zero in found means a match. A missing tag raises here, before a byte of the file has changed.
  if (at.found != 0) utlRaise(kMsgIdxTagNotFound);
  fileHead->tagsInUse = idx::unlinkEntry(file.handle, at.entry, fileHead->tagsInUse, kMsgIdxInvalidDbase3, name.c_str());
  fileHead->encodeCounts(head);
  // The entry is unlinked before the header is written. Apart from the counts, the header goes
  // back as it was read.
  dbf::writeAt(file.handle, 0, head);
  return fileHead->tagsInUse;
}

// The production MDX of a table is gone: its DBF header no longer announces it.
void clearProduction(const IdxConnectionInfo& connection, const char* tableText, const std::string& mdxName) {
  // Works back from the index to its table: "C:\D\CUST.MDX" leads to "C:\D\CUST.DBF", and unless
  // that is the table of the statement no header is touched.
  const std::string table = fullName(idxWithExtension(mdxName, "DBF").c_str());
  if (!idxSameName(table, fullName(idxFirstWord(tableText).c_str()))) return;
  IdxBuildHold hold(connection, nullptr, table.c_str());
  DbfTable* t = hold.use()->table;
  if (!(t->flags & kTableMdx) || (t->flags & kTableReadOnly)) return;
  uint8_t head[32];
  if (dbf::readAt(t->dbfHandle, 0, head) < sizeof head) return;
  head[28] = 0;
  dbf::writeAt(t->dbfHandle, 0, head);
  t->flags &= static_cast<uint8_t>(~kTableMdx);
}

}  // namespace

void idxDropIndex(const IdxConnectionInfo& connection, const char* tableText, const char* indexFileName,
                  const char* tagName) {
  std::string tag = tagName != nullptr ? tagName : "";
  // idxToFileForm looks only at selectFlags, so a blank use is enough to carry the connection's
  // character set; no table is open yet.
  DbfTableUse forms{};
  forms.selectFlags = connection.oem ? kUseOem : 0;
  tag = idxToFileForm(&forms, tag);
  const std::string name = fullName(indexFileName);
  if (idxFileOpenIn(connection, name)) utlRaiseError(kMsgIdxDeleteOpen, name.c_str());
  ExclusiveFile file(name, indexFileName);
  const std::string ext = name.substr(name.rfind('.') + 1);
  if (ext != "NDX" && ext != "MDX") utlRaiseError(kMsgIdxBadName, name.c_str());
  // With tags left the file stays and the work is done. A count of 0 falls through to the
  // deletion, as does an MDX named without a tag.
  if (!tag.empty() && ext == "MDX" && dropTag(file, name, tag) > 0) return;
  if (!tag.empty() && ext != "MDX") utlRaise(kMsgIdxTagNotFound);
  // The file's own exclusive handle must be gone before the deletion, or it would stand in its
  // way.
  file.close();
  if (dbf::deleteFile(name.c_str(), false) != 0) utlRaiseError(kMsgIdxCannotDelete, name.c_str());
  if (ext == "MDX") clearProduction(connection, tableText, name);
}
