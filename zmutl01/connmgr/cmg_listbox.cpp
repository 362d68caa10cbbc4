// CMGLISTBOXNAMES, and its lister for file sources: the drives that exist, then the files that
// match the pattern, then the directories of the current directory, one per call.
#include "zmutl01/connmgr/cmg_listbox.h"

#include <cstring>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Each call resumes a state machine kept in the context's iteration slot, which only moves forward
// through its phases and returns as soon as it has written one name. CMGLISTBOXNAMES decides
// whether the slot still holds the live listing, ends an abandoned one, and picks this lister or
// the database one. Both allocate through cmgNewListing, whose end callback lets cmgEndLiveListing
// release a listing without knowing its type.
enum class FilePhase : uint8_t { kDrives, kFiles, kDirectories, kEnd };

// In the context's iteration slot.
struct FileListing {
  FilePhase phase;
  bool findOpen;
  uint8_t nextDrive;
  uint32_t drives;  // a bit per drive, A first
  char pattern[80];
  dos::FindData find;
};

void put(char* buffer, const char* text) { utlStrCopyN(buffer, text, kListTextSize); }

// OemToAnsi must come first: AnsiLower reads its input as ANSI codes, while names from a DOS find
// are in the OEM set.
void lowerAnsiName(const char* oem, char* out) {
  char name[sizeof(dos::FindData::name)];
  utlStrCopyN(name, oem, sizeof name);
  win::OemToAnsi(name, name);
  win::AnsiLower(name);
  put(out, name);
}

uint32_t existingDrives() {
  const uint8_t current = dos::GetCurrentDrive();
  uint32_t drives = 0;
  // A drive counts if selecting it succeeds and reading the current drive gives it back. With only
  // A and C the mask is 1 | 4 = 5.
  for (uint8_t d = 0; d < 26; ++d)
    if (dos::SetCurrentDrive(d) == 0 && dos::GetCurrentDrive() == d) drives |= 1u << d;
  dos::SetCurrentDrive(current);
  return drives;
}

// The next file or directory of the running find, or false at its end.
bool nextFound(FileListing* s, const char* pattern, uint8_t attributes) {
  while (true) {
    uint16_t e = 0;
    if (!s->findOpen) {
      e = dos::FindFirst(pattern, attributes, &s->find);
      // The pattern matters only for FindFirst. An entry skipped below comes back to FindNext, and
      // the end clears findOpen so that the directory phase starts a find of its own.
      s->findOpen = e == 0;
    } else {
      e = dos::FindNext(&s->find);
    }
    if (e != 0) {
      if (s->findOpen) dos::FindClose(&s->find);
      s->findOpen = false;
      return false;
    }
    const bool dir = (s->find.attributes & dos::kAttrDirectory) != 0;
    if (s->phase == FilePhase::kFiles && dir) continue;
    if (s->phase == FilePhase::kDirectories && (!dir || std::strcmp(s->find.name, ".") == 0))
      continue;
    return true;
  }
}

void endFileListing(CmgContext* ctx, void* listing) {
  auto* s = static_cast<FileListing*>(listing);
  if (s->findOpen) dos::FindClose(&s->find);
  cmgDropListing(ctx, s);
}

}  // namespace

void* cmgNewListing(CmgContext* ctx, size_t size, void (*end)(CmgContext*, void*), char* text1,
                    char* text2) {
  // The listers rely on the zeroing: no find, file or statement is marked open, so the end
  // callback can run at any moment.
  void* s = MEMALLOCZ(ctx->pool, static_cast<uint32_t>(size));
  if (s == nullptr) {
    cmgSetError(ctx, kCmgMsgNoMemory, nullptr);
    text1[0] = text2[0] = '\0';
    return nullptr;
  }
  CmgContextRecord& record = cmgRecordOf(ctx);
  record.liveListing = s;
  record.endListing = end;
  ctx->iteration = s;
  return s;
}

void cmgDropListing(CmgContext* ctx, void* listing) {
  CmgContextRecord& record = cmgRecordOf(ctx);
  if (record.liveListing == listing) record.liveListing = nullptr;
  if (ctx->iteration == listing) ctx->iteration = nullptr;
  MEMFREE(ctx->pool, listing);
}

void cmgEndLiveListing(CmgContext* ctx) {
  CmgContextRecord& record = cmgRecordOf(ctx);
  if (record.liveListing != nullptr) record.endListing(ctx, record.liveListing);
}

void cmgListFiles(CmgContext* ctx, char* text1, char* text2, uint16_t* kind) {
  auto* s = static_cast<FileListing*>(ctx->iteration);
  if (s == nullptr) {
    s = static_cast<FileListing*>(cmgNewListing(ctx, sizeof(FileListing), &endFileListing, text1, text2));
    if (s == nullptr) return;
    // text2 is input only on this first call, so it must be copied before both texts are emptied
    // below.
    utlStrCopyN(s->pattern, text2[0] != '\0' ? text2 : "*.*", sizeof s->pattern);
    const bool drives = (*kind & kListDrives) != 0;
    s->phase = drives ? FilePhase::kDrives : FilePhase::kFiles;
    if (drives) s->drives = existingDrives();
  }
  text1[0] = text2[0] = '\0';
  if (s->phase == FilePhase::kDrives) {
    while (s->nextDrive < 26 && (s->drives & (1u << s->nextDrive)) == 0) ++s->nextDrive;
    if (s->nextDrive < 26) {
      // Stepping past the drive lets the next call go on from there: with mask 5 the calls give
      // "a", then "c", then fall through to the files.
      text1[0] = static_cast<char>('a' + s->nextDrive++);
      text1[1] = '\0';
      *kind = 128;
      return;
    }
    s->phase = FilePhase::kFiles;
  }
  if (s->phase == FilePhase::kFiles) {
    if (nextFound(s, s->pattern, dos::kAttrReadOnly)) {
      put(text1, ".");
      lowerAnsiName(s->find.name, text2);
      *kind = 1;
      return;
    }
    s->phase = FilePhase::kDirectories;
  }
  if (s->phase == FilePhase::kDirectories && nextFound(s, "*.*", dos::kAttrDirectory)) {
    // A directory goes into text1 with text2 left empty, while a file has "." in text1 and its
    // name in text2.
    lowerAnsiName(s->find.name, text1);
    *kind = 1;
    return;
  }
  endFileListing(ctx, s);
}

ZB_EXPORT void CMGLISTBOXNAMES(CmgContext* ctx, CmgConnection* conn, char* text1, char* text2,
                               uint16_t* kind) noexcept {
  if (text1 == nullptr || text2 == nullptr || kind == nullptr) return;
  if (ctx == nullptr && conn != nullptr) ctx = conn->manager;
  if (ctx == nullptr) {
    text1[0] = text2[0] = '\0';
    return;
  }
  CMGCLEARERROR(ctx);
  // A call continues the live listing only when the slot still holds it; anything else starts a
  // new one, and a listing its client left unfinished ends first.
  if (ctx->iteration == nullptr || ctx->iteration != cmgRecordOf(ctx).liveListing) {
    cmgEndLiveListing(ctx);
    // The listers cast whatever the slot holds to their own state, so a stale pointer left there
    // would be read as a listing.
    ctx->iteration = nullptr;
  }
  if (conn == nullptr || conn->extensionList != nullptr)
    cmgListFiles(ctx, text1, text2, kind);
  else
    cmgListDatabaseNames(ctx, conn, text1, text2, kind);
}
