// Message ids of the SELECT compiler and of the checks of its ORDER BY and GROUP BY lists. Their
// texts are in sel_compile_strings.cpp, registered with the driver's string table. 3902 and 3922,
// which the expression compiler raises too, are the engine's (expr_messages.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform/kernel/resource.h"

constexpr uint16_t kMsgUnknownOption = 1224;          // "Unknown option: " + name
constexpr uint16_t kMsgOnlySelectSupported = 3800;
constexpr uint16_t kMsgKeywordTwice = 3804;           // + keyword
constexpr uint16_t kMsgMissingUpdateField = 3858;
constexpr uint16_t kMsgMissingClause = 3900;          // + the missing word
constexpr uint16_t kMsgWhereNotLogical = 3901;
constexpr uint16_t kMsgColumnNotFound = 3903;         // + item text or name
constexpr uint16_t kMsgAmbiguousField = 3904;         // + item text
constexpr uint16_t kMsgEmptyClause = 3905;
constexpr uint16_t kMsgOrderBySyntax = 3906;          // + token
constexpr uint16_t kMsgJoinInUpdate = 3953;
constexpr uint16_t kMsgUnionInUpdate = 3956;
constexpr uint16_t kMsgGroupInUpdate = 3957;
constexpr uint16_t kMsgDistinctInUpdate = 3958;
constexpr uint16_t kMsgCannotPackInUse = 3965;
constexpr uint16_t kMsgGroupByMissingField = 3971;
constexpr uint16_t kMsgHavingNotGrouped = 3974;
constexpr uint16_t kMsgHavingWithoutGroup = 3975;
constexpr uint16_t kMsgUnionMismatch = 3980;
constexpr uint16_t kMsgUnionOrderNotLast = 3981;
constexpr uint16_t kMsgOrderByPosition = 3982;
constexpr uint16_t kMsgDistinctOrderBy = 3990;
constexpr uint16_t kMsgTooManySortKeys = 30100;      // "Sort Stack Overflow"

// The texts of these messages.
std::span<const win::StringResource> selCompileStringTable();
