// Message ids of the query builder's string table, named once. The builder shows them through its
// message boxes and never raises: its functions return ids or results.
#pragma once

#include <cstdint>

constexpr uint16_t kMsgListLinkOutEmpty = 9000;
constexpr uint16_t kMsgListGetEmpty = 9001;
constexpr uint16_t kMsgListUpdateEmpty = 9002;
constexpr uint16_t kMsgListSeekMissing = 9003;
constexpr uint16_t kMsgListNoMemory = 9004;
constexpr uint16_t kStrBuilderCaption = 9005;
constexpr uint16_t kMsgOutOfMemory = 9006;
constexpr uint16_t kStrWarningCaption = 9008;
constexpr uint16_t kStrErrorNumber = 9063;
constexpr uint16_t kStrWarningNumber = 9064;
constexpr uint16_t kStrDatabaseErrorNumber = 9065;
