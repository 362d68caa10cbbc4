// Rebuilding existing index files from their tables (see idx_create.h and
// idx_create_support.h): the tags, names, flags and expressions stay; every tag's pages are built
// anew in a working file that then takes the file's name.
#include <cstring>
#include <vector>

#include "zbdbf01/index/idx_build_file.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_create_support.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_mdx_tags.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

using idx::Kind;

namespace {

// The file read from: the handle of the table's open IdxFile of that name, or an own open.
class Source {
 public:
  // The whole list is walked, so of several entries with the same name the last one is used. When
  // an open file is found, own_ stays 0 and nothing is opened, so the destructor never closes a
  // handle that belongs to the table.
  Source(DbfTable* table, const std::string& name) : name_(name) {
    for (IdxFile* f = table->indexes; f != nullptr; f = f->next) {
      if (name == f->fileName) open_ = f;
    }
    if (open_ != nullptr) return;
    const uint16_t error =
        dbf::openFile(name.c_str(), table->anyNames != 0, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &own_);
    if (error != 0) utlRaiseError(error, name.c_str());
  }
  ~Source() { dbf::closeFile(own_); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  dos::Handle handle() const { return open_ != nullptr ? open_->handle : own_; }
  IdxFile* openFile() const { return open_; }
  // Reads exactly size bytes or raises invalidId with the file's name: a file too short for its
  // headers counts as invalid, and callers can decode without checking the length.
  std::vector<uint8_t> read(uint32_t offset, size_t size, uint16_t invalidId) const {
    std::vector<uint8_t> b(size);
    if (dbf::readAt(handle(), offset, b) < size) utlRaiseError(invalidId, name_.c_str());
    return b;
  }

 private:
  std::string name_;
  IdxFile* open_ = nullptr;
  dos::Handle own_ = 0;
};

// The type and length a key compiles to now, checked as CREATE INDEX checks it.
std::pair<char, uint16_t> compiledKey(DbfTableUse* build, Kind kind, const std::string& fileExpression) {
  const IdxKeyEngine& engine = idxKeyEngine();
  const IdxCompiledKey key = engine.compile(build, idxFromFileForm(build, fileExpression).c_str(), build->table->pool);
  // Only the type and length are wanted. The code goes back to the pool before the checks below,
  // since a raise there would leave it allocated.
  engine.release(key.code, build->table->pool);
  if (key.length > idx::kMaxKeyLength) utlRaise(kMsgIdxKeyTooLong);
  if (key.type == 'L') utlRaise(kMsgIdxLogicalKey);
  // In an MDX file a number takes the fixed stored length whatever the expression yields, and the
  // type letter is kept. NDX knows two types here, so a date becomes F just as a number does.
  if (kind == Kind::kMdx) return {key.type, key.type == 'N' ? idx::kMdxNumberLength : key.length};
  return {key.type == 'C' ? 'C' : 'F', key.length};
}

// Carries the expression and the unique flag over from the old header, works out everything that
// depends on the key again, and writes the result as page 0 of the working file.
void rebuildSingle(DbfTableUse* build, const Source& source, Kind kind, const IdxBuildFile& file) {
  const uint16_t invalid = kind == Kind::kNdx2 ? kMsgIdxInvalidDbase2 : kMsgIdxInvalidDbase3;
  const auto old = source.read(0, kind == Kind::kNdx2 ? idx::kNdx2HeaderRead : idx::kNdx3HeaderRead, invalid);
  auto h = kind == Kind::kNdx2 ? idx::decodeNdx2Header(old) : idx::decodeNdx3Header(old);
  if (!h) utlRaiseError(invalid, file.workingName().c_str());
  const auto [type, length] = compiledKey(build, kind, h->expression);
  h->keyType = type;
  h->keyLength = length;
  h->entrySize = idx::entrySizeFor(kind, length);
  h->maxKeys = idx::maxKeysFor(kind, h->entrySize);
  // Root 0 stands for a tree without pages, which searches answer with no record. Page 0 is the
  // header, so the first page to hand out is 1.
  h->root = 0;
  h->nextFree = 1;
  h->flags &= idx::kKeyUnique;
  std::vector<uint8_t> page(idx::kNdxPageSize);
  if (kind == Kind::kNdx2) {
    idx::encodeNdx2Header(*h, page);
  } else {
    idx::encodeNdx3Header(*h, page);
  }
  dbf::writeAt(file.handle(), 0, page);
}

// The MDX file header, anchor, entries and tag headers, with every tag's pages to be built.
uint16_t rebuildMdxHeaders(DbfTableUse* build, const Source& source, const IdxBuildFile& file) {
  std::vector<uint8_t> head = source.read(0, idx::kMdxFileHeaderSize, kMsgIdxInvalidDbase3);
  idxCheckMdxOwner(build, head, file.workingName());
  auto fileHead = idx::MdxFileHeader::decode(head);
  if (!fileHead) utlRaiseError(kMsgIdxInvalidDbase3, file.workingName().c_str());
  const uint32_t b = fileHead->blocksPerPage, t = fileHead->tagsInUse;
  // Each tag gets one page of b blocks for its header, behind the fixed blocks. With b = 2, t = 3
  // and the first tag block at 4, the headers start at blocks 4, 6 and 8, and the next free block
  // is 10.
  fileHead->nextFreeBlock = b * t + idx::kMdxFirstTagBlock;
  fileHead->encodeCounts(head);
  dbf::writeAt(file.handle(), 0, head);
  // Slot 0 of the tag table is copied as it stands; the tags themselves fill slots 1 to t, hence i
  // + 1 below.
  dbf::writeAt(file.handle(), idx::kMdxTagTable, source.read(idx::kMdxTagTable, idx::kMdxTagEntrySize, kMsgIdxInvalidDbase3));
  for (uint32_t i = 0; i < t; ++i) {
    auto entry = idx::readTagEntry(source.handle(), i + 1);
    if (!entry) utlRaiseError(kMsgIdxInvalidDbase3, file.workingName().c_str());
    // headerBlock still points into the source here. It must be read before the entry is given its
    // new place further down.
    std::vector<uint8_t> tagHead = source.read(entry->headerBlock * idx::kBlockSize, idx::kBlockSize, kMsgIdxInvalidDbase3);
    const auto [type, length] = compiledKey(build, Kind::kMdx, idx::textAt(tagHead, 24, idx::kExpressionSize));
    const uint16_t entrySize = idx::entrySizeFor(Kind::kMdx, length);
    std::fill_n(tagHead.begin(), 8, 0);  // root and blocks taken: the load sets them
    tagHead[9] = static_cast<uint8_t>(type);
    dbf::writeLe16(tagHead, 12, length);
    // Entries that fit in a page once 12 bytes are set aside, rounded down: 1024 bytes and an
    // entry size of 20 give 1012 / 20 = 50.
    dbf::writeLe16(tagHead, 14, static_cast<uint16_t>((b * idx::kBlockSize - 12) / entrySize));
    dbf::writeLe16(tagHead, 16, type == 'D' ? 1 : 0);
    dbf::writeLe16(tagHead, 18, entrySize);
    entry->headerBlock = i * b + idx::kMdxFirstTagBlock;
    entry->keyType = type;
    idx::writeTagEntry(file.handle(), i + 1, *entry);
    dbf::writeAt(file.handle(), entry->headerBlock * idx::kBlockSize, tagHead);
  }
  return static_cast<uint16_t>(t);
}

}  // namespace

// Headers go into the working file first, then the load builds the pages of the listed tags from
// them, and only then does commit replace the old file. A raise before commit leaves that step
// undone.
void idxRebuildFile(IdxBuildHold& hold, const std::string& name) {
  DbfTableUse* build = hold.use();
  const Kind kind = idxKindOfName(build->table, name.c_str());
  if (kind == Kind::kNtx) utlRaise(kMsgIdxClipperReadOnly);
  Source source(build->table, name);
  IdxBuildFile file(name, build->table->anyNames != 0);
  // An NDX file has a single tag, number 0.
  std::vector<uint16_t> tags{0};
  if (kind == Kind::kMdx) {
    tags.clear();
    const uint16_t count = rebuildMdxHeaders(build, source, file);
    for (uint16_t t = 0; t < count; ++t) tags.push_back(t);
  } else {
    rebuildSingle(build, source, kind, file);
  }
  idxLoadInto(hold, file, tags);
  file.commit();
  // The table's open IdxFile was the source until now, so it is reopened only after the new file
  // is in place.
  if (source.openFile() != nullptr) idxReopenFile(build, source.openFile());
}

void idxRebuildAfterPack(const IdxConnectionInfo& connection, DbfTableUse* use) {
  IdxBuildHold hold(connection, use, use->table->fileName);
  // Names are copied out first, so that the rebuilds, which reopen entries of the table's list, do
  // not run while it is being walked.
  std::vector<std::string> names;
  for (const IdxFile* f = use->table->indexes; f != nullptr; f = f->next) {
    // NTX files are passed over because idxRebuildFile raises on them, which would end the whole
    // run.
    if (idxKind(f) != Kind::kNtx) names.push_back(f->fileName);
  }
  std::string production = use->table->fileName;
  const size_t dot = production.rfind('.');
  // The table's extension is replaced, or added when there is none: CUST.DBF and CUST both give
  // CUST.MDX. This file is rebuilt even when it is not open, provided it exists.
  production = (dot == std::string::npos ? production : production.substr(0, dot)) + ".MDX";
  bool listed = false;
  for (const std::string& n : names) listed = listed || n == production;
  if (!listed && utlFileExists(production.c_str())) names.push_back(production);
  // One hold serves all the files. A raise stops the loop, with the files before it already
  // committed and the later ones untouched.
  for (const std::string& n : names) idxRebuildFile(hold, n);
}
