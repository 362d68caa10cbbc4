// Message ids and codes that the C API records in a program's slot. Positive ids are texts of the
// library's string table (resources/strings_api.cpp); negative codes carry no text.
#pragma once

#include <cstdint>

constexpr int16_t kApiValueCut = -1;
constexpr int16_t kApiNullValue = -2;
constexpr int16_t kApiNoMemory = -3;
constexpr int16_t kApiCancelled = -4;
constexpr int16_t kApiNoRecord = -5;
constexpr int16_t kApiLockNoMatch = -6;
constexpr int16_t kApiLockSeveral = -7;
constexpr int16_t kApiLockChanged = -8;
constexpr int16_t kApiDatabaseError = 4;

constexpr int16_t kMsgHandleTableFull = 4100;
constexpr int16_t kMsgBadHandle = 4101;
constexpr int16_t kMsgBadColumn = 4103;
constexpr int16_t kMsgNotRelevant = 4104;
constexpr int16_t kMsgProgramLimit = 4105;
constexpr int16_t kMsgColumnOrder = 4106;
constexpr int16_t kMsgMaxlenNotChar = 4110;
constexpr int16_t kMsgBindAfterFetch = 4111;
constexpr int16_t kMsgNotAllBound = 4112;
constexpr int16_t kMsgCannotConnect = 4113;
constexpr int16_t kMsgNoTransaction = 4117;
constexpr int16_t kMsgTransactionOpen = 4118;
constexpr int16_t kMsgNoSql = 4119;
constexpr int16_t kMsgTraceOn = 4120;
constexpr int16_t kMsgTraceName = 4121;
constexpr int16_t kMsgTraceOff = 4122;
constexpr int16_t kMsgOptionsFirst = 4123;
constexpr int16_t kMsgNotRandom = 4125;
constexpr int16_t kMsgNotSelect = 4127;
constexpr int16_t kMsgReadOnlyColumn = 4131;
constexpr int16_t kMsgConnectTooLong = 4134;

// The help file's name, for the help routine of the controls.
constexpr uint16_t kStrHelpFile = 31514;
