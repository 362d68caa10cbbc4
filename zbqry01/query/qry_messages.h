// Message and string ids of the query logic (texts in the library's string table).
#pragma once

#include <cstdint>

constexpr uint16_t kMsgParserNoMemory = 9010;
constexpr uint16_t kMsgNoSelectList = 9013;
constexpr uint16_t kMsgNoFromClause = 9014;
constexpr uint16_t kMsgBadWildcard = 9020;
constexpr uint16_t kMsgOrderByParens = 9021;
constexpr uint16_t kMsgGroupByParens = 9022;
constexpr uint16_t kMsgWhereBetween = 9023;
constexpr uint16_t kMsgHavingBetween = 9024;
constexpr uint16_t kMsgWhereNoValue = 9025;
constexpr uint16_t kMsgHavingNoValue = 9026;
constexpr uint16_t kMsgWhereParens = 9027;
constexpr uint16_t kMsgHavingParens = 9028;
constexpr uint16_t kMsgNoFieldsFound = 9029;
constexpr uint16_t kMsgUnmatchedQuote = 9033;
constexpr uint16_t kMsgOptMissingEquals = 9035;
constexpr uint16_t kMsgOptMissingValue = 9036;
constexpr uint16_t kMsgOptHeaderEquals = 9037;
constexpr uint16_t kMsgOptTypeSyntax = 9038;
constexpr uint16_t kMsgOptSyntax = 9039;
constexpr uint16_t kMsgOptRightParen = 9040;
constexpr uint16_t kMsgOptParenOrComma = 9041;
constexpr uint16_t kMsgOptParseString = 9042;
constexpr uint16_t kMsgOptUnknownType = 9043;
constexpr uint16_t kMsgOptNumberWidth = 9044;
constexpr uint16_t kMsgOptCharWidth = 9045;
constexpr uint16_t kMsgOptDecimals = 9046;
constexpr uint16_t kMsgFileOptionsParen = 9047;
constexpr uint16_t kMsgMarkerPlace = 9049;
constexpr uint16_t kMsgBadParamName = 9050;
constexpr uint16_t kMsgNoFieldsChosen = 9051;
constexpr uint16_t kMsgNoFieldAliases = 9052;
constexpr uint16_t kMsgParamsNeedExecution = 9059;
constexpr uint16_t kMsgUnknownDatabase = 9061;
// Added: the check sends only a plain SELECT to the driver.
constexpr uint16_t kMsgOnlySelectChecked = 9090;
// Added: a driver that runs what it prepares is not asked to check.
constexpr uint16_t kMsgCannotCheck = 9092;
// Added: a DATE format longer than its field.
constexpr uint16_t kMsgOptDateFormat = 9091;

constexpr uint16_t kStrCheckedOk = 10029;
constexpr uint16_t kStrLoadingFieldInfo = 10063;
constexpr uint16_t kStrGenerating = 10085;
constexpr uint16_t kStrParsing = 10086;
constexpr uint16_t kStrValidating = 10098;
