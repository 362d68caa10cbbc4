// The controls' link to the query builder. The builder library is loaded by the connection
// manager by name for each run, on the connection of the pending control; the controls hand it
// the SELECT their properties make (or a DB_Command's pSQL) and take back what the user saved.
#pragma once

#include <cstdint>

#include "platform/user/window.h"

// Builder flags for a Query (fixed select list: its columns belong to its field controls) and for
// the other controls, and the options word the controls start every run with.
inline constexpr uint16_t kBuilderFlagsQuery = 0x1F0;
inline constexpr uint16_t kBuilderFlagsOther = 0x1B0;
inline constexpr uint16_t kBuilderOptions = 14;

// The start view for the request bits: tables 1, conditions 5, fields 3, query text 8, else 0.
uint16_t vbcBuilderStartView(uint16_t requestBits);

// Runs the builder on the current task's pending control. Mode 1: on the pending SQL text; the
// saved SQL text is returned (task pool; the caller frees it). Mode 0: on the control's own
// SELECT; what the user saved goes back into its properties and null is returned. Failures are
// reported on the control; a cancelled run changes nothing.
char* vbcRunQueryBuilder(win::HWND dialog, uint16_t mode);
