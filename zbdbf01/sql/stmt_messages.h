// Message ids of changing statements, options and transactions (texts in stmt_strings.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "platform/win_resource.h"

constexpr uint16_t kMsgCannotSaveOpenFile = 1217;   // "... already open: " + name
constexpr uint16_t kMsgBadExtension = 1220;         // "Invalid file name extension: " + name
constexpr uint16_t kMsgInvalidParameter = 1225;
constexpr uint16_t kMsgFileExists = 1240;           // "File already exists: " + name
constexpr uint16_t kMsgRecordChanged = 3959;
constexpr uint16_t kMsgPackInTransaction = 3966;
constexpr uint16_t kMsgNoTransaction = 3967;        // a rollback without a transaction
constexpr uint16_t kMsgTableNotCommitted = 3968;    // + the table's file name
constexpr uint16_t kMsgDecimalWidth = 4413;

std::span<const win::StringResource> stmtStringTable();
