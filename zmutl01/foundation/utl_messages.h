// Message ids of the utility library. Routines with message results return these; the number
// parsers raise 2701 and 2702. Each library copy loads their texts from its own string table
// (utl_strings.h).
#pragma once

#include <cstdint>

constexpr uint16_t kUtlMsgCannotCreateFile = 1501;    // "Cannot create file: "
constexpr uint16_t kUtlMsgCannotDeleteFile = 1502;    // "Cannot delete file: "
constexpr uint16_t kUtlMsgNotEnoughMemory = 1503;
constexpr uint16_t kUtlMsgCannotChangeDirectory = 1504;
constexpr uint16_t kUtlMsgDiskFull = 1506;
constexpr uint16_t kUtlMsgInvalidHandle = 1507;
constexpr uint16_t kUtlMsgAccessDenied = 1508;
constexpr uint16_t kUtlMsgFileNotFound = 1509;
constexpr uint16_t kUtlMsgPathNotFound = 1510;
constexpr uint16_t kUtlMsgNoSharing = 1511;
constexpr uint16_t kUtlMsgRegionLocked = 1512;
constexpr uint16_t kUtlMsgShareBuffers = 1514;
constexpr uint16_t kUtlMsgNumberOutOfRange = 2701;
constexpr uint16_t kUtlMsgInvalidCharacter = 2702;
constexpr uint16_t kUtlMsgCannotOpenFile = 30040;
constexpr uint16_t kUtlMsgIoError = 30041;
constexpr uint16_t kUtlMsgTooManyFiles = 30045;
constexpr uint16_t kUtlMsgReservedName = 30047;
