// Opening, checking and closing index files (see idx_file.h).
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/index/idx_create_support.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/index/idx_strings.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_system.h"

using idx::Kind;

// Opens index files for a table use, loads their tags, and reopens or closes them. idxOpen first
// looks for the file in the table's list and then just adds the use's bit; otherwise it builds an
// IdxFile, opens the handle, decodes the headers into tags and compiles each tag's key. The new
// file enters the list only after all of that succeeded, so a failed open can be undone by freeing
// one object. idxReopenFile runs the handle and header steps again on the existing object and
// keeps its compiled keys. Names, tags and page buffers are released to the table's pool.
idx::KeyOrder idxKeyOrder(const IdxFile* f, const IdxTag& tag) {
  return {idxKind(f), tag.keyType, tag.keyLength, (tag.tagFlags & kTagDescending) != 0};
}

// NDX III and MDX share the default message.
uint16_t idxInvalidMessage(const IdxFile* f) {
  switch (idxKind(f)) {
    case Kind::kNdx2: return kMsgIdxInvalidDbase2;
    case Kind::kNtx: return kMsgIdxInvalidClipper;
    default: return kMsgIdxInvalidDbase3;
  }
}

void idxRaiseInvalid(const IdxFile* f) { utlRaiseError(idxInvalidMessage(f), f->fileName); }

namespace {

// Copies the text into the table's pool, where releaseKeys later frees it. Running out of memory
// raises, so callers get a usable pointer.
char* poolText(DbfTable* table, const std::string& text) {
  char* p = MEMALLOCSTR(table->pool, text.c_str());
  if (p == nullptr) utlRaise(kMsgIdxNoMemory);
  return p;
}

// Reads exactly bytes.size() bytes or raises the file's message.
void readExact(const IdxFile* f, uint32_t offset, std::span<uint8_t> bytes) {
  // A file that ends too early is treated like one with a bad header.
  if (dbf::readAt(f->handle, offset, bytes) < bytes.size()) idxRaiseInvalid(f);
}

// A tag read again (after a rebuild) keeps its read-only state: its key did not compile.
void takeHeader(IdxTag& tag, const idx::KeyHeader& h) {
  tag.root = h.root;
  tag.keyLength = h.keyLength;
  tag.entrySize = h.entrySize;
  tag.maxKeys = h.maxKeys;
  tag.keyType = h.keyType;
  tag.decimals = h.decimals;
  // The header's own kTagReadOnly bit is dropped and the tag's present one kept, so bytes in the
  // file can neither set nor clear that state.
  tag.tagFlags = static_cast<uint8_t>((h.flags & ~kTagReadOnly) | (tag.tagFlags & kTagReadOnly));
}

// On a first load this allocates the tags; on a reload it hands back the existing array, which
// holds the compiled keys and names. A reload must therefore find the same number of tags, or the
// file is reported invalid.
IdxTag* tagArray(DbfTable* table, IdxFile* f, uint8_t count) {
  if (f->tags != nullptr) {
    if (f->tagCount != count) idxRaiseInvalid(f);
    return f->tags;
  }
  f->tagCount = count;
  // Zeroed memory matters: releaseKeys and loadMdxTags read null pointers as not yet set, also
  // when loading stops halfway. One spare entry is allocated beyond the count.
  f->tags = static_cast<IdxTag*>(MEMALLOCZ(table->pool, sizeof(IdxTag) * (count + 1u)));
  if (f->tags == nullptr) utlRaise(kMsgIdxNoMemory);
  return f->tags;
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
  tagArray(table, f, 1);
  takeHeader(f->tags[0], *h);
  // Shares the file's name instead of copying it; releaseKeys compares the pointers so that the
  // name is not freed twice.
  f->tags[0].tagName = f->fileName;
  return h->expression;
}


// The MDX header and every tag's entry and header; answers the tags' expressions.
std::vector<std::string> loadMdxTags(IdxFile* f, DbfTableUse* use) {
  DbfTable* table = use->table;
  uint8_t head[idx::kMdxHeaderRead];
  readExact(f, 0, head);
  const auto h = idx::MdxFileHeader::decode(head);
  if (!h) idxRaiseInvalid(f);
  const std::string dbfName = idxFromFileForm(use, h->dbfName);
  // An MDX file records the table it was made for, and one that belongs to another table is
  // refused before its tags are loaded.
  if (!idxOwnsMdx(table, dbfName)) utlRaiseError(kMsgIdxOtherTable, dbfName.c_str());
  f->nextFreePage = h->nextFreeBlock;
  tagArray(table, f, static_cast<uint8_t>(h->tagsInUse));
  std::vector<std::string> expressions;
  for (uint8_t i = 0; i < f->tagCount; ++i) {
    uint8_t entryBytes[idx::kMdxTagEntrySize];
    // Tag entries are numbered from 1 in the file, while the array counts from 0.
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
    // On a reload the name is already there; taking another copy would leak the first.
    if (tag.tagName == nullptr) tag.tagName = poolText(table, idxFromFileForm(use, entry->name));
    expressions.push_back(th->expression);
  }
  return expressions;
}

// Compares what the expression yields with what the header promises, and raises when they differ;
// compileTagKey catches this and makes the tag read-only.
void checkCompiledKey(const IdxFile* f, IdxTag& tag, const IdxCompiledKey& key) {
  char type = key.type;
  uint16_t length = key.length;
  if (idxKind(f) == Kind::kNtx) {
    // An NTX tag takes its key type from the compiled expression, with N turned into F, and is
    // read-only even when the key compiles.
    tag.keyType = type == 'N' ? 'F' : type;
    tag.tagFlags |= kTagReadOnly;
    if (tag.keyType == 'F' && tag.keyLength > 32) utlRaise(kMsgIdxTypeMismatch);
    return;
  }
  // Numeric MDX keys have one fixed stored length, whatever length the expression reports.
  if (idxKind(f) == Kind::kMdx && type == 'N') length = idx::kMdxNumberLength;
  // In NDX files dates and numbers are both stored as F, so a D expression matches a header type
  // of F.
  if (idxKind(f) != Kind::kMdx && (type == 'D' || type == 'N')) type = 'F';
  // Keys are blank-padded to the file's key length, so a shorter result fits the slots.
  if (tag.keyLength < length) utlRaise(kMsgIdxLengthMismatch);
  if (type != tag.keyType) utlRaise(kMsgIdxTypeMismatch);
}

// Compiles a tag's key. A key that fails makes the tag read-only with warning 1209; a field the
// table lacks fails the whole open.
void compileTagKey(IdxWarnings* warnings, DbfTableUse* use, IdxFile* f, IdxTag& tag, std::string text) {
  text = idxFromFileForm(use, text);
  if (idxKind(f) == Kind::kNtx) {
    // idxParseDescend edits its text in place and needs a closing NUL, hence the writable copy.
    // For DESCEND(NAME) the tag gets the descending flag and just NAME is compiled.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    if (idxParseDescend(buffer.data())) tag.tagFlags |= kTagDescending;
    text = buffer.data();
  }
  const IdxKeyEngine& engine = idxKeyEngine();
  const bool failed = utlCatch([&] {
    const IdxCompiledKey key = engine.compile(use, text.c_str(), use->table->pool);
    // Stored before the check, so that the tag owns the compiled code and releaseKeys can free it
    // even when the check raises.
    tag.keyCode = key.code;
    checkCompiledKey(f, tag, key);
  });
  if (!failed) return;
  const uint16_t id = utlPendingErrorId();
  if (id == kIdxMsgFieldNotFound) utlReRaise();
  tag.tagFlags |= kTagReadOnly;
  // Built before the pending error is cleared, because it uses that error's text.
  std::string detail = "\"" + text + "\"" + idxMessageText(kMsgIdxIn, nullptr) + tag.tagName + ".\r\n\r\n" +
                       idxMessageText(id, utlPendingErrorText());
  utlClearPendingError();
  // Without a warnings list the tag still becomes read-only, but nothing is reported.
  if (warnings != nullptr) warnings->push_back({kMsgIdxParseReadOnly, detail});
}

void releaseKeys(DbfTable* table, IdxFile* f) {
  if (f->tags == nullptr) return;
  for (uint8_t i = 0; i < f->tagCount; ++i) {
    IdxTag& tag = f->tags[i];
    if (tag.keyCode != nullptr) idxKeyEngine().release(tag.keyCode, table->pool);
    // Takes each buffer off the list before freeing it, since its next pointer cannot be read
    // afterwards.
    while (IdxPageBuffer* b = tag.freePages) {
      tag.freePages = b->next;
      MEMFREE(table->pool, b);
    }
    if (tag.tagName != nullptr && tag.tagName != f->fileName) MEMFREE(table->pool, tag.tagName);
  }
  MEMFREE(table->pool, f->tags);
}

// closeHandle is false when a failed idxOpen was given its handle by the caller, who then still
// owns it. Keys go before the file name because releaseKeys compares tag names with that pointer.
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
  // With record locking, an NDX or MDX file also needs a reader slot, and 0 means none was free.
  // NTX files take no slot.
  if ((use->stateFlags & kStateRecordLocking) && idxKind(f) != Kind::kNtx) {
    f->readerSlot = lockIndexOpenSlot(f->handle, idxKind(f) == Kind::kMdx);
    if (f->readerSlot == 0) utlRaise(kMsgIdxTooManyReaders);
  }
}

// Compares bytes, case included, so the name must have the form idxOpen stores: a full path unless
// the table has anyNames.
IdxFile* findOpen(DbfTable* table, const char* name) {
  for (IdxFile* f = table->indexes; f != nullptr; f = f->next) {
    if (std::strcmp(f->fileName, name) == 0) return f;
  }
  return nullptr;
}

std::vector<std::string> loadHeaders(DbfTableUse* use, IdxFile* f) {
  if (idxKind(f) == Kind::kMdx) return loadMdxTags(f, use);
  return {loadSingleTag(use->table, f)};
}

void loadTags(IdxWarnings* warnings, DbfTableUse* use, IdxFile* f) {
  const std::vector<std::string> expressions = loadHeaders(use, f);
  for (uint8_t i = 0; i < f->tagCount; ++i) compileTagKey(warnings, use, f, f->tags[i], expressions[i]);
}

}  // namespace

IdxFile* idxOpen(IdxWarnings* warnings, DbfTableUse* use, const char* fileName, dos::Handle handle) {
  DbfTable* table = use->table;
  char full[kUtlPathSize] = {};
  std::strncpy(full, fileName, sizeof full - 1);
  if (!table->anyNames) utlFullPath(full);
  if (full[0] == '\0') utlRaiseError(kUtlMsgCannotOpenFile, fileName);
  // A handle passed in skips the search, so it gets an IdxFile of its own even if the name is
  // already open.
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
    // Tested inside the catch so that a failed copy of the name goes through the same cleanup as
    // later errors.
    if (f->fileName == nullptr) utlRaise(kMsgIdxNoMemory);
    // The kind comes first because opening the handle and loading the tags both branch on it.
    f->kind = static_cast<uint8_t>(idxKindOfName(table, full));
    f->pageSize = idxKind(f) == Kind::kNdx2 || idxKind(f) == Kind::kNdx3 ? idx::kNdxPageSize : idx::kMdxPageSize;
    if (handle == 0) openHandle(f, use);
    loadTags(warnings, use, f);
  });
  if (failed) {
    freeFile(table, f, handle == 0);
    utlReRaise();
  }
  f->useMask = use->useBit;
  // Put at the head, which keeps the list newest first; idxNameAt reverses it to list files in
  // opening order.
  f->next = table->indexes;
  table->indexes = f;
  return f;
}

void idxReopenFile(DbfTableUse* use, IdxFile* f) {
  const bool slot = f->readerSlot != 0;
  dbf::closeFile(f->handle);
  f->handle = 0;
  f->readerSlot = 0;
  f->writerState = 0;
  const uint8_t lockBits = use->stateFlags;
  // openHandle decides about a reader slot from this flag, so it is set for the call to whatever
  // the file had before: on if it held a slot, off if not. The saved flags return even when the
  // reopening fails.
  use->stateFlags = static_cast<uint8_t>(slot ? use->stateFlags | kStateRecordLocking : use->stateFlags & ~kStateRecordLocking);
  const bool failed = utlCatch([&] {
    openHandle(f, use);
    loadHeaders(use, f);
  });
  use->stateFlags = lockBits;
  for (uint8_t i = 0; i < f->tagCount; ++i) {
    f->tags[i].tagFlags &= static_cast<uint8_t>(~(kTagWriterHeld | kTagBroken));
    // Pages kept from before the reopening may no longer match the file, so they are dropped for
    // every tag, before any error is passed on.
    idxForgetPages(f->tags[i]);
  }
  if (failed) utlReRaise();
}

void idxCloseFile(DbfTable* table, IdxFile* file) {
  // Walks the links rather than the files, so removing the head needs no special case.
  for (IdxFile** link = &table->indexes; *link != nullptr; link = &(*link)->next) {
    if (*link == file) {
      *link = file->next;
      break;
    }
  }
  // Closes the handle even if it was passed to idxOpen: after a successful open it belongs to the
  // file.
  freeFile(table, file, true);
}

void idxCloseTableIndexes(DbfTable* table) {
  while (table->indexes != nullptr) idxCloseFile(table, table->indexes);
}

// Searches the open indexes of every table in the list for exactly this name, case included.
bool idxOpenInTables(const DbfTable* tables, const char* fullName) {
  for (const DbfTable* t = tables; t != nullptr; t = t->next) {
    for (const IdxFile* f = t->indexes; f != nullptr; f = f->next) {
      if (std::strcmp(f->fileName, fullName) == 0) return true;
    }
  }
  return false;
}
