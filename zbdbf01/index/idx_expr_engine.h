// The key engine of the driver: key expressions compiled and evaluated by the expression engine.
// idxLibraryStart puts it in force.
#pragma once

struct IdxKeyEngine;

const IdxKeyEngine* idxExprKeyEngine();
