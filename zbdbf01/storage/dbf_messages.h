// Message ids of the dBASE driver (its string table: resources/strings_dbf.cpp). The utility
// library's own ids (file, lock and memory messages) are in utl_messages.h.
#pragma once

#include <cstdint>

#include "zmutl01/foundation/utl_messages.h"

constexpr uint16_t kMsgInvalidFormat = 1200;         // "Invalid file format: " + name
constexpr uint16_t kMsgEncrypted = 1201;
constexpr uint16_t kMsgUseCountExceeded = 1202;
constexpr uint16_t kMsgCorruptMemo = 1203;
constexpr uint16_t kMsgDbase2FieldLimit = 1218;
constexpr uint16_t kMsgBlankOuterJoin = 1241;
constexpr uint16_t kMsgNoOptions = 1242;
constexpr uint16_t kMsgTableShort = 1245;          // + name: records missing, PACK repairs
constexpr uint16_t kMsgNotEnoughMemory = kUtlMsgNotEnoughMemory;  // 1503
constexpr uint16_t kMsgAccessDenied = kUtlMsgAccessDenied;        // 1508
constexpr uint16_t kMsgRegionLocked = kUtlMsgRegionLocked;        // 1512
constexpr uint16_t kMsgFloatingPoint = 3944;
constexpr uint16_t kMsgRecordLocked = 3961;
constexpr uint16_t kMsgRecordReadError = 30020;
constexpr uint16_t kMsgCannotOpenFile = kUtlMsgCannotOpenFile;    // 30040
constexpr uint16_t kMsgCannotRename = 30042;
constexpr uint16_t kMsgOutOfMemory = 30043;

// Texts that are settings rather than messages.
constexpr uint16_t kStrLogicalLetters = 20103;  // "FTNY"
// The local names of the field types in the type list.
constexpr uint16_t kStrTypeCharacter = 20104;
constexpr uint16_t kStrTypeDate = 20105;
constexpr uint16_t kStrTypeNumeric = 20106;
constexpr uint16_t kStrTypeMemo = 20107;
constexpr uint16_t kStrTypeLogical = 20108;
constexpr uint16_t kStrTypeFloat = 20109;
constexpr uint16_t kStrSectionName = 20110;     // "ZBDBF"
constexpr uint16_t kStrInfoLetters = 20111;     // "FTNY"
constexpr uint16_t kStrHelpFile = 20112;        // "ZBLINK.HLP"
constexpr uint16_t kStrHelpSecond = 20113;
