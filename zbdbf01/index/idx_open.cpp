// Opening, checking and closing index files (see idx_file.h).
#include <cstring>
#include <string>
#include <vector>

#include "platform/win_keyboard.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_system.h"

using idx::Kind;

idx::KeyOrder idxKeyOrder(const IdxFile* f, const IdxTag& tag) {
  return {idxKind(f), tag.keyType, tag.keyLength, (tag.tagFlags & kTagDescending) != 0};
}

uint16_t idxInvalidMessage(const IdxFile* f) {
  switch (idxKind(f)) {
    case Kind::kNdx2: return kMsgIdxInvalidDbase2;
    case Kind::kNtx: return kMsgIdxInvalidClipper;
    default: return kMsgIdxInvalidDbase3;
  }
}

void idxRaiseInvalid(const IdxFile* f) { utlRaiseError(idxInvalidMessage(f), f->fileName); }

namespace {

std::string extensionOf(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || (slash != nullptr && dot < slash)) return {};
  return dot + 1;
}

// MDX by an extension beginning with M; on a dBASE III/IV table NTX by a T in the middle of the
// extension, any other NDX; on a dBASE II table the dBASE II NDX.
Kind kindOfName(const DbfTable* table, const char* name) {
  const std::string ext = extensionOf(name);
  const bool dbase3 = (table->flags & kTableDbase3) != 0;
  if (!ext.empty() && (ext[0] == 'M' || ext[0] == 'm')) {
    if (!dbase3) utlRaiseError(kMsgIdxInvalidDbase2, name);
    return Kind::kMdx;
  }
  if (!dbase3) return Kind::kNdx2;
  return ext.size() >= 2 && (ext[1] == 'T' || ext[1] == 't') ? Kind::kNtx : Kind::kNdx3;
}

char* poolText(DbfTable* table, const std::string& text) {
  char* p = MEMALLOCSTR(table->pool, text.c_str());
  if (p == nullptr) utlRaise(kMsgIdxNoMemory);
  return p;
}

std::string toAnsi(const DbfTableUse* use, std::string text) {
  if (use->selectFlags & kUseOem) win::OemToAnsi(text.c_str(), text.data());
  return text;
}

// Reads exactly bytes.size() bytes or raises the file's message.
void readExact(const IdxFile* f, uint32_t offset, std::span<uint8_t> bytes) {
  if (dbf::readAt(f->handle, offset, bytes) < bytes.size()) idxRaiseInvalid(f);
}

void takeHeader(IdxTag& tag, const idx::KeyHeader& h) {
  tag.root = h.root;
  tag.keyLength = h.keyLength;
  tag.entrySize = h.entrySize;
  tag.maxKeys = h.maxKeys;
  tag.keyType = h.keyType;
  tag.decimals = h.decimals;
  tag.tagFlags = static_cast<uint8_t>(h.flags & ~kTagReadOnly);
}

// The header of an NDX or NTX file: one tag named by the file.
std::string loadSingleTag(DbfTable* table, IdxFile* f) {
  std::vector<uint8_t> b(idxKind(f) == Kind::kNtx    ? idx::kNtxHeaderRead
                         : idxKind(f) == Kind::kNdx2 ? idx::kNdx2HeaderRead
                                                     : idx::kNdx3HeaderRead);
  readExact(f, 0, b);
  const auto h = idxKind(f) == Kind::kNtx    ? idx::decodeNtxHeader(b)
                 : idxKind(f) == Kind::kNdx2 ? idx::decodeNdx2Header(b)
                                             : idx::decodeNdx3Header(b);
  if (!h) idxRaiseInvalid(f);
  f->nextFreePage = h->nextFree;
  f->tagCount = 1;
  f->tags = static_cast<IdxTag*>(MEMALLOCZ(table->pool, sizeof(IdxTag)));
  if (f->tags == nullptr) utlRaise(kMsgIdxNoMemory);
  takeHeader(f->tags[0], *h);
  f->tags[0].tagName = f->fileName;
  return h->expression;
}

// The base name of a path, without directory and extension.
std::string baseName(const char* path) {
  std::string s = path;
  const size_t slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s.erase(dot);
  return s;
}

// The MDX header and every tag's entry and header; answers the tags' expressions.
std::vector<std::string> loadMdxTags(IdxFile* f, DbfTableUse* use) {
  DbfTable* table = use->table;
  uint8_t head[idx::kMdxHeaderRead];
  readExact(f, 0, head);
  const auto h = idx::MdxFileHeader::decode(head);
  if (!h) idxRaiseInvalid(f);
  const std::string dbfName = toAnsi(use, h->dbfName);
  if (!idxSameName(dbfName, baseName(table->fileName))) utlRaiseError(kMsgIdxOtherTable, dbfName.c_str());
  f->nextFreePage = h->nextFreeBlock;
  f->tagCount = static_cast<uint8_t>(h->tagsInUse);
  f->tags = static_cast<IdxTag*>(MEMALLOCZ(table->pool, sizeof(IdxTag) * (f->tagCount + 1u)));
  if (f->tags == nullptr) utlRaise(kMsgIdxNoMemory);
  std::vector<std::string> expressions;
  for (uint8_t i = 0; i < f->tagCount; ++i) {
    uint8_t entryBytes[idx::kMdxTagEntrySize];
    readExact(f, idx::mdxTagEntryOffset(i + 1u), entryBytes);
    const auto entry = idx::MdxTagEntry::decode(entryBytes);
    // A tag header lies in the blocks the file has handed out, past the tag table.
    if (!entry || entry->headerBlock < idx::kMdxFirstTagBlock || entry->headerBlock >= h->nextFreeBlock) {
      idxRaiseInvalid(f);
    }
    IdxTag& tag = f->tags[i];
    tag.headerOffset = entry->headerBlock * idx::kBlockSize;
    uint8_t tagHead[idx::kTagHeaderRead];
    readExact(f, tag.headerOffset, tagHead);
    const auto th = idx::decodeTagHeader(tagHead);
    if (!th) idxRaiseInvalid(f);
    takeHeader(tag, *th);
    tag.blocksTaken = dbf::readLe32(tagHead, 4);
    tag.tagName = poolText(table, toAnsi(use, entry->name));
    expressions.push_back(th->expression);
  }
  return expressions;
}

// The text of a message and its detail.
std::string messageText(uint16_t id, const char* detail) {
  char text[kUtlStringBufferSize];
  utlLoadString(text, id);
  return std::string(text) + (detail != nullptr ? detail : "");
}

void checkCompiledKey(const IdxFile* f, IdxTag& tag, const IdxCompiledKey& key) {
  char type = key.type;
  uint16_t length = key.length;
  if (idxKind(f) == Kind::kNtx) {
    tag.keyType = type == 'N' ? 'F' : type;
    tag.tagFlags |= kTagReadOnly;
    if (tag.keyType == 'F' && tag.keyLength > 32) utlRaise(kMsgIdxTypeMismatch);
    return;
  }
  if (idxKind(f) == Kind::kMdx && type == 'N') length = idx::kMdxNumberLength;
  if (idxKind(f) != Kind::kMdx && (type == 'D' || type == 'N')) type = 'F';
  // Keys are blank-padded to the file's key length, so a shorter result fits the slots.
  if (tag.keyLength < length) utlRaise(kMsgIdxLengthMismatch);
  if (type != tag.keyType) utlRaise(kMsgIdxTypeMismatch);
}

// Compiles a tag's key. A key that fails makes the tag read-only with warning 1209; a field the
// table lacks fails the whole open.
void compileTagKey(IdxWarnings* warnings, DbfTableUse* use, IdxFile* f, IdxTag& tag, std::string text) {
  text = toAnsi(use, text);
  if (idxKind(f) == Kind::kNtx) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    if (idxParseDescend(buffer.data())) tag.tagFlags |= kTagDescending;
    text = buffer.data();
  }
  const IdxKeyEngine& engine = idxKeyEngine();
  const bool failed = utlCatch([&] {
    const IdxCompiledKey key = engine.compile(use, text.c_str(), use->table->pool);
    tag.keyCode = key.code;
    checkCompiledKey(f, tag, key);
  });
  if (!failed) return;
  const uint16_t id = utlPendingErrorId();
  if (id == kIdxMsgFieldNotFound) utlReRaise();
  tag.tagFlags |= kTagReadOnly;
  std::string detail = "\"" + text + "\"" + messageText(kMsgIdxIn, nullptr) + tag.tagName + ".\r\n\r\n" +
                       messageText(id, utlPendingErrorText());
  utlClearPendingError();
  if (warnings != nullptr) warnings->push_back({kMsgIdxParseReadOnly, detail});
}

void releaseKeys(DbfTable* table, IdxFile* f) {
  if (f->tags == nullptr) return;
  for (uint8_t i = 0; i < f->tagCount; ++i) {
    IdxTag& tag = f->tags[i];
    if (tag.keyCode != nullptr) idxKeyEngine().release(tag.keyCode, table->pool);
    while (IdxPageBuffer* b = tag.freePages) {
      tag.freePages = b->next;
      MEMFREE(table->pool, b);
    }
    if (tag.tagName != nullptr && tag.tagName != f->fileName) MEMFREE(table->pool, tag.tagName);
  }
  MEMFREE(table->pool, f->tags);
}

void freeFile(DbfTable* table, IdxFile* f, bool closeHandle) {
  if (closeHandle) dbf::closeFile(f->handle);
  releaseKeys(table, f);
  if (f->fileName != nullptr) MEMFREE(table->pool, f->fileName);
  MEMFREE(table->pool, f);
}

void openHandle(IdxFile* f, DbfTableUse* use) {
  const DbfTable* table = use->table;
  const auto access = (table->flags & kTableReadOnly) ? dbf::OpenAccess::kRead : dbf::OpenAccess::kReadWrite;
  const auto share = (table->openFlags & kOpenExclusive) ? dbf::OpenShare::kExclusive : dbf::OpenShare::kDenyNone;
  const uint16_t error = dbf::openFile(f->fileName, table->anyNames != 0, access, share, &f->handle);
  if (error != 0) utlRaiseError(error, f->fileName);
  if ((use->stateFlags & kStateRecordLocking) && idxKind(f) != Kind::kNtx) {
    f->readerSlot = lockIndexOpenSlot(f->handle, idxKind(f) == Kind::kMdx);
    if (f->readerSlot == 0) utlRaise(kMsgIdxTooManyReaders);
  }
}

IdxFile* findOpen(DbfTable* table, const char* name) {
  for (IdxFile* f = table->indexes; f != nullptr; f = f->next) {
    if (std::strcmp(f->fileName, name) == 0) return f;
  }
  return nullptr;
}

void loadTags(IdxWarnings* warnings, DbfTableUse* use, IdxFile* f) {
  std::vector<std::string> expressions;
  if (idxKind(f) == Kind::kMdx) {
    expressions = loadMdxTags(f, use);
  } else {
    expressions.push_back(loadSingleTag(use->table, f));
  }
  for (uint8_t i = 0; i < f->tagCount; ++i) compileTagKey(warnings, use, f, f->tags[i], expressions[i]);
}

}  // namespace

IdxFile* idxOpen(IdxWarnings* warnings, DbfTableUse* use, const char* fileName, dos::Handle handle) {
  DbfTable* table = use->table;
  char full[kUtlPathSize] = {};
  std::strncpy(full, fileName, sizeof full - 1);
  if (!table->anyNames) utlFullPath(full);
  if (full[0] == '\0') utlRaiseError(kUtlMsgCannotOpenFile, fileName);
  if (handle == 0) {
    if (IdxFile* open = findOpen(table, full)) {
      open->useMask |= use->useBit;
      return open;
    }
  }
  auto* f = static_cast<IdxFile*>(MEMALLOCZ(table->pool, sizeof(IdxFile)));
  if (f == nullptr) utlRaise(kMsgIdxNoMemory);
  f->fileName = MEMALLOCSTR(table->pool, full);
  f->handle = handle;
  const bool failed = utlCatch([&] {
    if (f->fileName == nullptr) utlRaise(kMsgIdxNoMemory);
    f->kind = static_cast<uint8_t>(kindOfName(table, full));
    f->pageSize = idxKind(f) == Kind::kNdx2 || idxKind(f) == Kind::kNdx3 ? idx::kNdxPageSize : idx::kMdxPageSize;
    if (handle == 0) openHandle(f, use);
    loadTags(warnings, use, f);
  });
  if (failed) {
    freeFile(table, f, handle == 0);
    utlReRaise();
  }
  f->useMask = use->useBit;
  f->next = table->indexes;
  table->indexes = f;
  return f;
}

void idxCloseFile(DbfTable* table, IdxFile* file) {
  for (IdxFile** link = &table->indexes; *link != nullptr; link = &(*link)->next) {
    if (*link == file) {
      *link = file->next;
      break;
    }
  }
  freeFile(table, file, true);
}

void idxCloseTableIndexes(DbfTable* table) {
  while (table->indexes != nullptr) idxCloseFile(table, table->indexes);
}
