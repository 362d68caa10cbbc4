// Message ids raised by the SELECT executor (their texts: resources/strings_sel.cpp).
#pragma once

#include <cstdint>

#include "zbdbf01/expr/expr_messages.h"     // 1244, 3945, 3950 and the engine's ids
#include "zbdbf01/sql/select/sel_compile_messages.h"  // 3906, 30100 and the SELECT compiler's ids

constexpr uint16_t kMsgAborted = 1227;               // "Operation aborted!"
constexpr uint16_t kMsgCursorNotFound = 1243;        // + cursor name
constexpr uint16_t kMsgNoMemoryToSort = 3907;
constexpr uint16_t kMsgAverageOfNothing = 3972;
constexpr uint16_t kMsgSortStackOverflow = kMsgTooManySortKeys;  // 30100
