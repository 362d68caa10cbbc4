// CREATE INDEX and the rebuild of index files (see idx_create.h).
#include "zbdbf01/index/idx_create.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/index/idx_build.h"
#include "zbdbf01/index/idx_build_file.h"
#include "zbdbf01/index/idx_create_support.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_format.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_mdx_tags.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_system.h"

using idx::Kind;

// Creates or replaces one index tag, or rebuilds a whole index file, from a request given as names
// and text. idxCreate sorts out which of these is meant and refuses bad combinations before a file
// is touched. createTag then compiles the expression to learn the key's type and length, writes
// the headers into an IdxBuildFile, has the tree loaded and commits the file. For an MDX,
// addMdxTag works on a copy of the existing file, so its other tags are carried along.
bool idxTagFirstCharacter(uint8_t c) {
  const bool ascii = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // The unsigned parameter matters: as a signed char, 192 would be -64 and fail the range test.
  return ascii || (c >= 192 && c != 215 && c != 247);
}

bool idxTagCharacter(uint8_t c) { return idxTagFirstCharacter(c) || (c >= '0' && c <= '9') || c == '_'; }

namespace {

// What a new tag is made of.
struct NewKey {
  std::string expression;   // as written (ANSI)
  char type;                // the stored key type: C, F (NDX numbers and dates), N, D
  uint16_t length;
  bool singleField;
};

void checkTagName(const std::string& name) {
  // An empty name gets the first-letter message as well. A1_B passes, while 1A and _A stop here
  // although their characters are allowed further on.
  if (name.empty() || !idxTagFirstCharacter(static_cast<uint8_t>(name[0]))) utlRaise(kMsgIdxTagFirstLetter);
  for (char c : name) {
    if (!idxTagCharacter(static_cast<uint8_t>(c))) utlRaise(kMsgIdxTagCharacters);
  }
}

NewKey compileNewKey(DbfTableUse* build, Kind kind, const std::string& expression) {
  const IdxKeyEngine& engine = idxKeyEngine();
  const IdxCompiledKey key = engine.compile(build, expression.c_str(), build->table->pool);
  // The compiled code is needed just for its type and length. It is released before the checks
  // below, which may raise, so a refused key leaves nothing behind in the table's pool.
  engine.release(key.code, build->table->pool);
  if (key.length > idx::kMaxKeyLength) utlRaise(kMsgIdxKeyTooLong);
  if (key.type == 'L') utlRaise(kMsgIdxLogicalKey);
  NewKey k{expression, key.type, key.length, key.fieldList};
  // The MDX form of a number has a fixed length, which replaces the compiled one; dates and text
  // keep theirs.
  if (kind == Kind::kMdx && key.type == 'N') k.length = idx::kMdxNumberLength;
  // An NDX header tells only C and F apart here, so numbers and dates both become F.
  if (kind != Kind::kMdx && key.type != 'C') k.type = 'F';
  return k;
}

idx::KeyHeader headerOf(Kind kind, const NewKey& key, uint8_t flags, const DbfTableUse* build) {
  idx::KeyHeader h;
  h.keyType = key.type;
  h.keyLength = key.length;
  // The order counts: the entry size follows from the key length, and the keys per page from the
  // entry size.
  h.entrySize = idx::entrySizeFor(kind, key.length);
  h.maxKeys = idx::maxKeysFor(kind, h.entrySize);
  h.flags = flags;
  h.expression = idxToFileForm(build, key.expression);
  // The header fills page 0 of a new NDX, so its first tree page is 1.
  h.nextFree = 1;
  return h;
}

void writeSingleHeader(const IdxBuildFile& file, Kind kind, const idx::KeyHeader& h) {
  std::vector<uint8_t> page(idx::kNdxPageSize);
  if (kind == Kind::kNdx2) {
    idx::encodeNdx2Header(h, page);
  } else {
    idx::encodeNdx3Header(h, page);
  }
  dbf::writeAt(file.handle(), 0, page);
}

// Gives the MDX tag entry k a header block at the file's next free block and writes the entry,
// the tag header and the file's counts.
void placeMdxTag(const IdxBuildFile& file, std::vector<uint8_t>& head, idx::MdxTagEntry entry, uint32_t k,
                 const idx::KeyHeader& h) {
  auto fileHead = idx::MdxFileHeader::decode(head);
  // The header goes to the end of the used blocks, also for a replaced tag, whose former header
  // block is not taken again.
  entry.headerBlock = fileHead->nextFreeBlock;
  entry.keyType = h.keyType;
  entry.singleField = (h.flags & idx::kKeySingleField) ? 0x10 : 0;
  idx::writeTagEntry(file.handle(), k, entry);
  std::vector<uint8_t> tagPage(idx::kMdxPageSize);
  idx::encodeTagHeader(h, tagPage);
  dbf::writeAt(file.handle(), entry.headerBlock * idx::kBlockSize, std::span(tagPage.data(), idx::kBlockSize));
  // One block is written but a whole page is set aside: with 2 blocks per page and block 4 free,
  // the header lies at 4 and the next free block becomes 6.
  fileHead->nextFreeBlock += fileHead->blocksPerPage;
  fileHead->encodeCounts(head);
  dbf::writeAt(file.handle(), 0, head);
}

// A new or replaced tag of an MDX file in the working copy; answers its entry number.
uint32_t addMdxTag(const IdxBuildFile& file, DbfTableUse* build, bool existed, const std::string& tagName,
                   const idx::KeyHeader& h) {
  std::vector<uint8_t> head(idx::kMdxFileHeaderSize);
  if (existed) {
    // A file too short to hold the header is refused before anything is decoded from it.
    if (dbf::readAt(file.handle(), 0, head) < head.size()) utlRaiseError(kMsgIdxInvalidDbase3, file.workingName().c_str());
    idxCheckMdxOwner(build, head, file.workingName());
  } else {
    DateTimeParts now{};
    utlGetDateTime(&now);
    // The year is stored as one byte counted from 1900, so 2024 becomes 124.
    idx::encodeNewMdxHeader(head, idxToFileForm(build, idxMdxOwnerName(build->table)),
                            static_cast<uint8_t>(now.year - 1900), static_cast<uint8_t>(now.month),
                            static_cast<uint8_t>(now.day));
    dbf::writeAt(file.handle(), 0, head);
    // Entry 0 is written blank so that the lookup below has an entry to read in a file without
    // tags.
    idx::writeTagEntry(file.handle(), 0, idx::MdxTagEntry{});
  }
  const std::string name = idxToFileForm(build, tagName);
  // Names are compared in the form the file stores, so the tag name is converted first.
  const idx::TagLookup at = idx::findTag(file.handle(), name, kMsgIdxInvalidDbase3, file.workingName().c_str());
  // A tag that exists keeps its entry number and its place among the entries, and the number of
  // tags in use does not change.
  if (at.found == 0) {
    placeMdxTag(file, head, at.tag, at.entry, h);
    return at.entry;
  }
  auto fileHead = idx::MdxFileHeader::decode(head);
  if (!fileHead) utlRaiseError(kMsgIdxInvalidDbase3, file.workingName().c_str());
  if (fileHead->tagsInUse >= idx::kMdxMaxTags) utlRaise(kMsgIdxMdxFull);
  // Numbering starts at 1, after the blank entry: with no tags in use, the new one gets 1.
  const uint32_t k = ++fileHead->tagsInUse;
  // placeMdxTag decodes head afresh and writes it out, so the raised count must be in head by then
  // or it would be lost.
  fileHead->encodeCounts(head);
  idx::MdxTagEntry entry;
  idx::linkNewEntry(file.handle(), at, name, k, entry);
  placeMdxTag(file, head, entry, k, h);
  return k;
}

// A new NDX file, a new MDX file or an MDX file with a new or replaced tag.
void createTag(IdxBuildHold& hold, const std::string& name, bool exists, const std::string& tagName,
               const std::string& expression, uint16_t flags) {
  DbfTableUse* build = hold.use();
  const Kind kind = idxKindOfName(build->table, name.c_str());
  // Compiled before the working file is created, so a faulty expression raises without leaving a
  // file.
  const NewKey key = compileNewKey(build, kind, expression);
  uint8_t keyFlags = (flags & kIdxCreateUnique) ? idx::kKeyUnique : 0;
  if (flags & kIdxCreateDescending) keyFlags |= idx::kKeyDescending;
  if (kind == Kind::kMdx && key.singleField) keyFlags |= idx::kKeySingleField;
  const idx::KeyHeader h = headerOf(kind, key, keyFlags, build);
  // An NDX holds a single key and is built from nothing even when it exists; an MDX is copied to
  // keep its other tags.
  const bool copy = kind == Kind::kMdx && exists;
  IdxBuildFile file(name, build->table->anyNames != 0, copy);
  uint32_t entry = 1;
  if (kind == Kind::kMdx) {
    entry = addMdxTag(file, build, exists, tagName, h);
  } else {
    writeSingleHeader(file, kind, h);
  }
  // Entry numbers start at 1 and tag numbers at 0, hence the minus one; an NDX passes tag 0. The
  // load must be done before the commit, while the data still has its working name.
  idxLoadInto(hold, file, {static_cast<uint16_t>(entry - 1)});
  file.commit();
}

}  // namespace

void idxCreate(const IdxConnectionInfo& connection, DbfTableUse* use, const char* tableText, const char* indexFileName,
               const char* tagName, const char* expression, uint16_t flags) {
  // Declared first, so it is destroyed last, after the journal scope that uses its table.
  IdxBuildHold hold(connection, use, tableText);
  const std::string tag = tagName != nullptr ? tagName : "";
  const std::string text = expression != nullptr ? expression : "";
  const std::string name = idxCompleteIndexName(indexFileName, !tag.empty());
  const bool isMdx = idxIsMdxName(name);
  const bool exists = utlFileExists(name.c_str()) != 0;
  DbfTable* table = hold.use()->table;
  // Asked only when the caller brings no use of its own.
  if (use == nullptr && idxFileOpenIn(connection, name)) utlRaiseError(kMsgIdxCreateOpen, name.c_str());
  if (isMdx && !(table->flags & kTableDbase3)) utlRaise(kMsgIdxDbase2NoMdx);
  // An MDX name with neither tag nor expression asks for a rebuild, so the file must exist. An
  // expression alone is refused, and a tag alone fails at the next test for want of an expression.
  if (isMdx && tag.empty()) {
    if (!text.empty()) utlRaise(kMsgIdxNeedTagName);
    if (!exists) utlRaise(kMsgIdxNoFile);
  }
  if (text.empty() && !(isMdx && tag.empty())) utlRaise(kMsgIdxNeedExpression);
  if (!tag.empty() && !isMdx) utlRaise(kMsgIdxTagsOnlyMdx);
  if (!tag.empty()) checkTagName(tag);
  // An NDX has no descending order: building it ascending would answer in the wrong order.
  if (!isMdx && (flags & kIdxCreateDescending)) utlRaise(kMsgIdxNdxDescending);
  // The new index file and the table's mark of its production index change as one.
  DbfJournalScope change(table);
  if (isMdx && tag.empty()) {
    idxRebuildFile(hold, name);
  } else {
    // The name is cut to 10 characters after the full name was checked: CUSTOMERNAME becomes
    // CUSTOMERNA, and names alike in their first 10 characters mean the same tag.
    createTag(hold, name, exists, tag.substr(0, 10), text, flags);
  }
  // Done inside the journal scope and before its commit, once the new file has taken its final
  // name.
  idxMarkProduction(table, name);
  change.commit();
}
