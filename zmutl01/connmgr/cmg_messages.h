// Message ids of the connection manager (texts in resources/strings_cmg.cpp).
#pragma once

#include <cstdint>

constexpr int16_t kCmgMsgNoMemory = 1503;          // "Not enough memory for this command"
constexpr int16_t kCmgMsgCannotChangeDir = 1504;   // "Cannot set current working directory to "
constexpr int16_t kCmgMsgLogonOnce = 2100;
constexpr int16_t kCmgMsgIniErrors = 2101;
constexpr int16_t kCmgMsgCannotConnect = 2102;
constexpr int16_t kCmgMsgOutOfDate = 2103;
constexpr int16_t kCmgMsgNotAllowed = 2104;
constexpr int16_t kCmgMsgCannotLoad = 2105;
constexpr int16_t kCmgMsgNeedDrvOrLogn = 2106;
constexpr int16_t kCmgMsgDriverOnce = 2107;
constexpr int16_t kCmgMsgNoTransactions = 2108;
constexpr int16_t kCmgMsgSourceNotFound = 2109;
constexpr int16_t kCmgMsgStringTooLong = 2110;

constexpr uint16_t kCmgStrWarning = 21100;
constexpr uint16_t kCmgStrFileName = 21101;
constexpr uint16_t kCmgStrFiles = 21102;
constexpr uint16_t kCmgStrDirectory = 21103;
constexpr uint16_t kCmgStrDirectories = 21104;
constexpr uint16_t kCmgStrListOf = 21105;          // "%s List"
constexpr uint16_t kCmgStrEEDataMgr = 21114;
constexpr uint16_t kCmgStrDatabaseManager = 21127;
