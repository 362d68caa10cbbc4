// Message ids of the expression engine (texts: expr_strings.cpp, registered with the driver's
// string table). 3902 and 3922 are also raised by the SELECT compiler, which uses these names.
#pragma once

#include <cstdint>
#include <span>

#include "platform/kernel/resource.h"

constexpr uint16_t kMsgDecimalFormat = 1244;         // "Unsupported decimal format."
constexpr uint16_t kMsgExtraCharacters = 3902;       // "Extra characters at end of query: "
constexpr uint16_t kMsgUnknownFunction = 3920;
constexpr uint16_t kMsgOffsetOutOfRange = 3921;
constexpr uint16_t kMsgMissingRightParen = 3922;
constexpr uint16_t kMsgFieldNotFound = 3923;
constexpr uint16_t kMsgIncompatibleTypes = 3924;
constexpr uint16_t kMsgInvalidOperator = 3925;
constexpr uint16_t kMsgArgumentType = 3926;
constexpr uint16_t kMsgArgumentCount = 3927;
constexpr uint16_t kMsgOrderColumn = 3928;
constexpr uint16_t kMsgAmbiguousName = 3929;
constexpr uint16_t kMsgLogicalConstant = 3930;
constexpr uint16_t kMsgValueExpected = 3931;
constexpr uint16_t kMsgBetweenAnd = 3932;
constexpr uint16_t kMsgFunctionTypes = 3933;
constexpr uint16_t kMsgMissingLeftParen = 3934;
constexpr uint16_t kMsgNestedTooDeeply = 3935;
constexpr uint16_t kMsgAggregateNotAllowed = 3936;
constexpr uint16_t kMsgGroupConstant = 3937;
constexpr uint16_t kMsgInvalidDate = 3940;
constexpr uint16_t kMsgIncorrectMonth = 3941;
constexpr uint16_t kMsgIncorrectDay = 3942;
constexpr uint16_t kMsgStringTooLong = 3945;
constexpr uint16_t kMsgEvaluatorOverflow = 3946;
constexpr uint16_t kMsgInvalidScale = 3949;
constexpr uint16_t kMsgDataConversion = 3950;
constexpr uint16_t kMsgNestedAggregate = 3973;
constexpr uint16_t kMsgSubqueryColumns = 3995;
constexpr uint16_t kMsgSubqueryRows = 3996;
constexpr uint16_t kMsgBetweenSubquery = 3997;
constexpr uint16_t kMsgParameterInSelectList = 4001;

// The engine's texts, for the driver's string table.
std::span<const win::StringResource> exprStringTable();
