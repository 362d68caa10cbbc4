// The slots through which the storage reaches the indexes (see dbf_index_hooks.h).
#include "zbdbf01/storage/dbf_index_hooks.h"

namespace {

constexpr DbfIndexHooks kNoHooks = {
    .lockHeaders = nullptr, .releaseHeaders = nullptr, .closeTable = nullptr, .filesOf = nullptr, .reload = nullptr};
const DbfIndexHooks* gHooks = &kNoHooks;

}  // namespace

void dbfSetIndexHooks(const DbfIndexHooks* hooks) { gHooks = hooks != nullptr ? hooks : &kNoHooks; }

const DbfIndexHooks& dbfIndexHooks() { return *gHooks; }
