// Message ids raised by the SELECT executor (their texts: resources/strings_sel.cpp).
#pragma once

#include <cstdint>

constexpr uint16_t kMsgAborted = 1227;               // "Operation aborted!"
constexpr uint16_t kMsgCursorNotFound = 1243;        // + cursor name
constexpr uint16_t kMsgDecimalFormat = 1244;
constexpr uint16_t kMsgTableDamaged = 1245;          // warning: + table name and counts
constexpr uint16_t kMsgNoMemoryToSort = 3907;
constexpr uint16_t kMsgConversion = 3950;            // + error text
constexpr uint16_t kMsgAverageOfNothing = 3972;
constexpr uint16_t kMsgSortStackOverflow = 30100;
