// The key engine in force (see idx_key_engine.h).
#include "zbdbf01/index/idx_key_engine.h"

#include "zbdbf01/index/idx_messages.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Until an engine is set, keys do not compile: index files still open, read only, and walk.
IdxCompiledKey noCompile(DbfTableUse*, const char*, MemPool) { utlRaise(kMsgIdxTypeMismatch); }
uint16_t noEvaluate(DbfTableUse*, const IdxKeyCode*, uint8_t*) { utlRaise(kMsgIdxTypeMismatch); }
bool noRefs(const IdxKeyCode*, uint16_t) { return false; }
void noRelease(IdxKeyCode*, MemPool) {}

constexpr IdxKeyEngine kNoEngine = {
    .compile = noCompile, .evaluate = noEvaluate, .refsField = noRefs, .release = noRelease};

const IdxKeyEngine* gEngine = &kNoEngine;

}  // namespace

void idxSetKeyEngine(const IdxKeyEngine* engine) { gEngine = engine != nullptr ? engine : &kNoEngine; }

const IdxKeyEngine& idxKeyEngine() { return *gEngine; }
