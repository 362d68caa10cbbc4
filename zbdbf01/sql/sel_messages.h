// Message ids raised by the SELECT executor (their texts: resources/strings_sel.cpp).
#pragma once

#include <cstdint>

#include "zbdbf01/expr/expr_messages.h"  // 1244, 3945, 3950 and the compiler's ids

constexpr uint16_t kMsgAborted = 1227;               // "Operation aborted!"
constexpr uint16_t kMsgCursorNotFound = 1243;        // + cursor name
constexpr uint16_t kMsgOrderSyntax = 3906;           // + token
constexpr uint16_t kMsgNoMemoryToSort = 3907;
constexpr uint16_t kMsgGroupColumns = 3971;
constexpr uint16_t kMsgDistinctOrder = 3990;
constexpr uint16_t kMsgAverageOfNothing = 3972;
constexpr uint16_t kMsgSortStackOverflow = 30100;
