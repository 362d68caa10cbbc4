// The key engine of the driver: the expression compiler in the dBASE-key dialect and the
// evaluator in key mode, behind the index code's seam (idx_key_engine.h).
#include "zbdbf01/index/idx_expr_engine.h"

#include <cstring>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_context.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_messages.h"
#include "zmutl01/foundation/utl_error.h"

// Turns the text of a key expression into a block of code that the index code can keep and run
// later. compileKey saves the code behind its length and returns it as an opaque IdxKeyCode;
// evaluateKey and keyRefsField read it through codeOf, and releaseKey frees it. The index code
// reaches these functions through the table kExprEngine.
static_assert(kIdxMsgFieldNotFound == kMsgFieldNotFound);
// A string result may fill kExprStringResult bytes, so the index code's key value buffers must not
// be smaller.
static_assert(kIdxKeyValueSize >= kExprStringResult);

namespace {

// The compiled key as the engine keeps it: the code's length, then the code.
struct KeyCode {
  uint16_t length;
  uint8_t code[1];
};

std::span<const uint8_t> codeOf(const IdxKeyCode* key) {
  const auto* k = reinterpret_cast<const KeyCode*>(key);
  return {k->code, k->length};
}

IdxCompiledKey compileKey(DbfTableUse* use, const char* text, MemPool pool) {
  ExprCodeBuffer code;
  const char* position = text;
  IdxCompiledKey key;
  exprCompile(exprKeyContext(use), &position, code, &key.type, &key.length, kExprKeyDialect, EXF_KEYDIALECT);
  // sizeof(KeyCode) is 4 with padding while the code starts at offset 2, so 10 bytes of code get a
  // block of 14, of which 12 are used.
  auto* saved = static_cast<KeyCode*>(MEMALLOC(pool, static_cast<uint32_t>(sizeof(KeyCode) + code.size())));
  if (saved == nullptr) utlRaise(kMsgIdxNoMemory);
  saved->length = static_cast<uint16_t>(code.size());
  std::memcpy(saved->code, code.data(), code.size());
  key.code = reinterpret_cast<IdxKeyCode*>(saved);
  key.fieldList = exprIsFieldList(code.code()) != 0;
  return key;
}

uint16_t evaluateKey(DbfTableUse* use, const IdxKeyCode* key, uint8_t* out) {
  // A result of zero or less becomes length 0; cast directly, -1 would turn into 65535.
  const int16_t n = exprEvaluate(exprKeyContext(use), codeOf(key).data(), out, EXE_KEYMODE);
  return n > 0 ? static_cast<uint16_t>(n) : 0;
}

bool keyRefsField(const IdxKeyCode* key, uint16_t field) { return exprRefsField(codeOf(key), field) != 0; }

void releaseKey(IdxKeyCode* key, MemPool pool) {
  // The pool must be the one the key was compiled into, since the block was allocated there.
  if (key != nullptr) MEMFREE(pool, key);
}

constexpr IdxKeyEngine kExprEngine = {
    .compile = compileKey, .evaluate = evaluateKey, .refsField = keyRefsField, .release = releaseKey};

}  // namespace

const IdxKeyEngine* idxExprKeyEngine() { return &kExprEngine; }

std::span<const uint8_t> idxKeyCodeBytes(const IdxKeyCode* key) { return codeOf(key); }
