// The string ids of the national names and date letters, and the loading of a comma-separated
// name list into the library's name buffer.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

constexpr uint16_t kStrMonthAbbreviations = 22300;     // 12 three-letter abbreviations, packed
constexpr uint16_t kStrAltMonthAbbreviations = 22301;
constexpr uint16_t kStrMonthNames = 22302;             // comma-separated
constexpr uint16_t kStrAltMonthNames = 22303;
constexpr uint16_t kStrWeekdayAbbreviations = 22304;   // 7, Sunday first, packed
constexpr uint16_t kStrAltWeekdayAbbreviations = 22305;
constexpr uint16_t kStrWeekdayNames = 22306;
constexpr uint16_t kStrAltWeekdayNames = 22307;
constexpr uint16_t kStrDateLetters = 22308;            // "ymdhis"

// Loads the string at the next free place of the name buffer and cuts it at its commas into
// count entries; fewer parts than entries repeat the last part. An empty or missing string (or a
// full buffer) leaves the list empty (all null).
void bcvLoadNameList(const char** list, uint16_t stringId, int count);

// Forgets the loaded names, so that the next BCVINIT loads them again.
void intlResetNamesForTesting();
