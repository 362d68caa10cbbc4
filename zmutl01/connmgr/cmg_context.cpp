// Manager contexts: creation, the DLL prefix, the end of a context, and the error fields through
// which every CMG function reports. The context lives in its own pool; ending the pool ends it.
#include "zmutl01/connmgr/cmg_context.h"

#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/connmgr/cmg_listbox.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

constexpr uint16_t kNoLogonBufferSize = 1024;
constexpr uint16_t kDriverErrorBufferSize = 1024;

// Counts the names of a NUL-separated list ended by an empty name.
uint16_t countNames(const char* list) {
  uint16_t n = 0;
  for (const char* p = list; *p != '\0'; p += std::strlen(p) + 1) ++n;
  return n;
}

// Registers every name of the NoLogon list; false when a registration failed.
bool registerNoLogonSources(CmgContext* ctx, const char* appSection, uint16_t* registered) {
  char list[kNoLogonBufferSize];
  win::GetPrivateProfileString(appSection, "NoLogon", "", list, sizeof list, kCmgIniFile);
  *registered = 0;
  char* name = list;
  while (true) {
    char* comma = std::strchr(name, ',');
    if (comma != nullptr) *comma = '\0';
    if (*name != '\0') {
      CMGLOGON(ctx, name, nullptr, kLogonRegisterOnly);
      if (ctx->errorId != 0) return false;
      ++*registered;
    }
    if (comma == nullptr) return true;
    name = comma + 1;
  }
}

// The context's error text becomes head, separator and tail (head may be the old text). Every error
// text passes here, and none keeps the value of a password item, whatever built it: a detail may
// be a raw piece of a connection string (an unmatched quote runs to its end) or a driver's text.
void storeText(CmgContext* ctx, const char* head, const char* tail, const char* separator = "") {
  const size_t a = std::strlen(head), s = std::strlen(separator), b = std::strlen(tail);
  char* text = static_cast<char*>(MEMALLOC(ctx->pool, static_cast<uint32_t>(a + s + b + 1)));
  if (text == nullptr) return;  // the id stays; the text is lost with the memory
  std::memcpy(text, head, a);
  std::memcpy(text + a, separator, s);
  std::memcpy(text + a + s, tail, b + 1);
  char* masked = cmgMaskSecrets(ctx->pool, text);
  MEMFREE(ctx->pool, text);
  if (masked == nullptr) return;
  cmgFree(ctx, ctx->errorText);
  ctx->errorText = masked;
}

}  // namespace

char* cmgCopy(CmgContext* ctx, const char* text) {
  return text == nullptr ? nullptr : MEMALLOCSTR(ctx->pool, text);
}

void cmgFree(CmgContext* ctx, char*& text) {
  if (text != nullptr) MEMFREE(ctx->pool, text);
  text = nullptr;
}

void cmgSetError(CmgContext* ctx, int16_t id, const char* detail) {
  if (ctx == nullptr || id == 0) return;
  cmgFree(ctx, ctx->errorText);
  ctx->errorId = id;
  // A failure after a warning in the same call is a failure.
  ctx->flags &= static_cast<uint16_t>(~kCtxWarning);
  char message[kUtlStringBufferSize];
  message[0] = '\0';
  if (id > 0) utlLoadString(message, static_cast<uint16_t>(id));
  const char* tail = detail != nullptr ? detail : "";
  storeText(ctx, message, tail, utlDetailSeparator(message, tail));
}

void cmgSetErrorText(CmgContext* ctx, int16_t id, const char* text) {
  if (ctx == nullptr || id == 0) return;
  cmgFree(ctx, ctx->errorText);
  ctx->errorId = id;
  storeText(ctx, text != nullptr ? text : "", "");
}

void cmgDriverFailed(CmgContext* ctx, DrvHandle* driver, DrvStatement* stmt, int16_t status) {
  if (ctx == nullptr || status == kDrvOk || status == kDrvWarning) return;
  const int16_t before = ctx->errorId;
  CMGSETDRIVERERROR(ctx, driver, stmt);
  if (ctx->errorId == 0 && before == 0) cmgSetError(ctx, status, nullptr);
}

ZB_EXPORT void CMGCLEARERROR(CmgContext* ctx) noexcept {
  if (ctx == nullptr) return;
  ctx->errorId = 0;
  cmgFree(ctx, ctx->errorText);
  ctx->flags &= static_cast<uint16_t>(~(kCtxWarning | kCtxWarning2));
}

ZB_EXPORT void CMGSETDRIVERERROR(CmgContext* ctx, DrvHandle* driver,
                                 DrvStatement* stmt) noexcept {
  if (ctx == nullptr || driver == nullptr) return;
  char text[kDriverErrorBufferSize];
  int16_t kind = 0;
  int32_t native = 0;
  uint16_t length = kDriverErrorBufferSize - 1;
  if (DBERROR(driver, stmt, &kind, &native, text, &length) != kDrvOk) return;
  text[length < kDriverErrorBufferSize ? length : kDriverErrorBufferSize - 1] = '\0';
  if (native != 0) {
    ctx->errorId = kCmgErrDatabase;
    ctx->nativeError = native;
  } else {
    ctx->errorId = kind;
    ctx->nativeError = 0;
  }
  storeText(ctx, ctx->errorText != nullptr ? ctx->errorText : "", text);
}

ZB_EXPORT void CMGSETDLLPREFIX(CmgContext* ctx, const char* prefix) noexcept {
  if (ctx == nullptr) return;
  CMGCLEARERROR(ctx);
  if (prefix == nullptr || prefix[0] == '\0') return;
  // A one-character text keeps the second letter of the base names.
  ctx->dllPrefix[0] = prefix[0];
  ctx->dllPrefix[1] = prefix[1];
}

ZB_EXPORT CmgContext* CMGINIT2(uint16_t flags, const char* dllPrefix, uint16_t registerNoLogon,
                               const char* section, const char* appSection) noexcept {
  MemPool pool = MEMINIT(0);
  if (pool == nullptr) return nullptr;
  auto* record = static_cast<CmgContextRecord*>(MEMALLOCZ(pool, sizeof(CmgContextRecord)));
  CmgContext* ctx = record != nullptr ? &record->shared : nullptr;
  if (ctx == nullptr) {
    MEMTERM(pool);
    return nullptr;
  }
  ctx->pool = pool;
  ctx->flags = flags;
  ctx->section = cmgCopy(ctx, section != nullptr && section[0] != '\0' ? section
                                                                       : kCmgDefaultSection);
  if (ctx->section == nullptr) {
    MEMTERM(pool);
    return nullptr;
  }
  CMGSETDLLPREFIX(ctx, dllPrefix);
  if (registerNoLogon != 0) {
    const char* app = appSection != nullptr && appSection[0] != '\0' ? appSection
                                                                    : kCmgDefaultAppSection;
    uint16_t registered = 0;
    if (!registerNoLogonSources(ctx, app, &registered)) {
      CMGTERM(ctx);
      return nullptr;
    }
    char keys[kNoLogonBufferSize];
    win::GetPrivateProfileString(ctx->section, nullptr, "", keys, sizeof keys, kCmgIniFile);
    if (countNames(keys) == registered) ctx->flags |= kCtxAllNoLogon;
  }
  return ctx;
}

ZB_EXPORT CmgContext* CMGINIT(uint16_t flags) noexcept {
  return CMGINIT2(flags, nullptr, 1, nullptr, nullptr);
}

ZB_EXPORT void CMGTERM(CmgContext* ctx) noexcept {
  if (ctx == nullptr) return;
  cmgEndLiveListing(ctx);  // before the drivers close: it may hold a statement
  for (CmgConnection* c = ctx->connections; c != nullptr; c = c->next) {
    if (c->driver != nullptr) DBCLOSE(c->driver);
    c->driver = nullptr;
  }
  MEMTERM(ctx->pool);
}

ZB_EXPORT int16_t CMGSETGLOBALINFO(CmgContext* ctx, uint16_t item, const char* text) noexcept {
  if (ctx == nullptr) return 0;
  CMGCLEARERROR(ctx);
  if (item != 1) return 0;
  char* copy = cmgCopy(ctx, text != nullptr ? text : "");
  if (copy == nullptr) {
    cmgSetError(ctx, kCmgMsgNoMemory, nullptr);
    return kCmgMsgNoMemory;
  }
  cmgFree(ctx, ctx->cacheFileName);
  ctx->cacheFileName = copy;
  return 0;
}

ZB_EXPORT void CMGGETGLOBALINFO(CmgContext* ctx, uint16_t item, char* buffer) noexcept {
  if (ctx == nullptr) return;
  CMGCLEARERROR(ctx);
  if (buffer == nullptr || item != 1) return;
  // The name is a DOS path: at most 79 characters reach the caller's buffer.
  utlStrCopyN(buffer, ctx->cacheFileName != nullptr ? ctx->cacheFileName : "", kUtlPathSize);
}
