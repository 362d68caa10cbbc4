// The query builder launch: the builder library is loaded from the folder of ZMUTL01 for each
// call, its entry called with the caller's arguments unchanged, and freed when it returns, so its
// library-level state starts afresh each time.
#include "platform/kernel/module.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/connmgr/drv_library.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_cmg.h"

namespace {
constexpr const char* kBuilderBase = "ZBQRY";
constexpr const char* kBuilderEntry = "ZBSQLBld";
}  // namespace

ZB_EXPORT int16_t CMGSQLBUILDER(CmgConnection* conn, MemPool pool, win::HWND owner,
                                const char* sql, const void* params, char** sqlOut,
                                void** paramsOut, uint16_t flags, uint16_t* options,
                                uint16_t startView) noexcept {
  if (conn == nullptr || conn->manager == nullptr) return 0;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  char base[kCmgBaseNameSize];
  utlStrCopyN(base, kBuilderBase, sizeof base);
  cmgPrefixBaseName(ctx, base);
  char name[kCmgBaseNameSize];
  cmgVersionedName(base, name, sizeof name);
  const win::HINSTANCE lib = cmgLoadLibrary(base);
  auto* entry = lib != nullptr
                    ? reinterpret_cast<ZbSqlBuilderFn*>(win::GetProcAddress(lib, kBuilderEntry))
                    : nullptr;
  if (entry == nullptr) {
    // A library without the entry is refused before any call.
    if (lib != nullptr) win::FreeLibrary(lib);
    cmgSetError(ctx, kCmgMsgCannotLoad, name);
    return 0;
  }
  const int16_t result =
      entry(conn, pool, owner, sql, params, sqlOut, paramsOut, flags, options, startView);
  win::FreeLibrary(lib);
  return result;
}
