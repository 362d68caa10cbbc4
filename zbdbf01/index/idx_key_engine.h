// The seam between the index code and the expression engine. Index files carry their keys as
// expression text; the index code needs three things of it: compile the text in the dBASE-key
// dialect against a table use (giving code, result type and length), evaluate the code for the
// use's current record, and tell whether the code reads a field. Whatever engine the driver runs
// fills this table once at start-up; tests may put a small engine of their own in its place.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_mem.h"

struct DbfTableUse;
struct IdxKeyCode;  // compiled key, the engine's own form

// A value of a key, as evaluated: the text of a C key (its length is the result), or the 8-byte
// double of an N or D key (result 8).
constexpr uint16_t kIdxKeyValueSize = 520;

struct IdxCompiledKey {
  IdxKeyCode* code = nullptr;
  char type = 'C';           // C, N, D or L: the engine's result type
  uint16_t length = 0;       // result length (8 for N and D)
  bool fieldList = false;    // only fields joined by concatenation
};

struct IdxKeyEngine {
  // Compiles ANSI text in the dBASE-key dialect against the use's table, allocating in pool.
  // Raises the engine's message on failure (3923 names a field the table lacks).
  IdxCompiledKey (*compile)(DbfTableUse* use, const char* text, MemPool pool);
  // Evaluates the code in key mode for the use's current record into out (kIdxKeyValueSize
  // bytes) and answers the value's length. Raises on failure.
  uint16_t (*evaluate)(DbfTableUse* use, const IdxKeyCode* code, uint8_t* out);
  // True when the code reads the field (numbered from 0).
  bool (*refsField)(const IdxKeyCode* code, uint16_t field);
  // Gives back what compile allocated.
  void (*release)(IdxKeyCode* code, MemPool pool);
};

// The message a key expression raises when it names a field the table lacks.
constexpr uint16_t kIdxMsgFieldNotFound = 3923;

void idxSetKeyEngine(const IdxKeyEngine* engine);
// The engine in force (the expression engine once the library has started); without one every
// compile fails, so that indexes still open (read only) and can be walked.
const IdxKeyEngine& idxKeyEngine();
