// Message ids of the driver's index code (texts: idx_strings.cpp, registered with the driver's
// string table at start-up). File, lock and memory messages are the utility library's
// (utl_messages.h).
#pragma once

#include <cstdint>

#include "zmutl01/foundation/utl_messages.h"

constexpr uint16_t kMsgIdxOutOfDate = 1204;
constexpr uint16_t kMsgIdxLengthMismatch = 1207;
constexpr uint16_t kMsgIdxTypeMismatch = 1208;
constexpr uint16_t kMsgIdxParseReadOnly = 1209;     // warning: a key that does not compile
constexpr uint16_t kMsgIdxIn = 1210;                // " in "
constexpr uint16_t kMsgIdxInvalidDbase2 = 1211;
constexpr uint16_t kMsgIdxInvalidDbase3 = 1212;
constexpr uint16_t kMsgIdxOtherTable = 1213;
constexpr uint16_t kMsgIdxProcessing = 1214;        // maintenance that failed
constexpr uint16_t kMsgIdxKeyNotFound = 1215;
constexpr uint16_t kMsgIdxNotOpen = 1216;
constexpr uint16_t kMsgIdxBadName = 1219;
constexpr uint16_t kMsgIdxBadExtension = 1220;    // DROP TABLE of a file that is no table
constexpr uint16_t kMsgIdxDeleteOpen = 1226;
constexpr uint16_t kMsgIdxTooManyReaders = 1250;
constexpr uint16_t kMsgIdxInvalidClipper = 1260;
constexpr uint16_t kMsgIdxClipperReadOnly = 1261;
constexpr uint16_t kMsgIdxDbase2NoMdx = 4401;
constexpr uint16_t kMsgIdxNoFile = 4402;
constexpr uint16_t kMsgIdxKeyTooLong = 4403;
constexpr uint16_t kMsgIdxTagNotFound = 4404;
constexpr uint16_t kMsgIdxNeedTagName = 4405;
constexpr uint16_t kMsgIdxTagsOnlyMdx = 4406;
constexpr uint16_t kMsgIdxNeedExpression = 4407;
constexpr uint16_t kMsgIdxLogicalKey = 4408;
constexpr uint16_t kMsgIdxMdxFull = 4409;
constexpr uint16_t kMsgIdxCreateOpen = 4410;
constexpr uint16_t kMsgIdxTagFirstLetter = 4411;
constexpr uint16_t kMsgIdxTagCharacters = 4412;
constexpr uint16_t kMsgIdxNdxDescending = 4414;     // DESC into an NDX, which has no such order
constexpr uint16_t kMsgIdxReadError = 30021;
constexpr uint16_t kMsgIdxNoMemory = kUtlMsgNotEnoughMemory;  // 1503
constexpr uint16_t kMsgIdxCannotDelete = kUtlMsgCannotDeleteFile;  // 1502
