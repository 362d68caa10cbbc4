// The key engine of the driver: key expressions compiled and evaluated by the expression engine.
// idxLibraryStart puts it in force.
#pragma once

#include <cstdint>
#include <span>

struct IdxKeyCode;
struct IdxKeyEngine;

const IdxKeyEngine* idxExprKeyEngine();
// The byte code of a key this engine compiled (the code and its end byte), for the range analysis
// that looks for the key inside WHERE conditions.
std::span<const uint8_t> idxKeyCodeBytes(const IdxKeyCode* key);
