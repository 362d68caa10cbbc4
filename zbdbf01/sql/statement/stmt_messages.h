// Message ids of changing statements, options and transactions (texts in stmt_strings.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "platform/kernel/resource.h"
#include "zbdbf01/index/idx_messages.h"

// Numbers the errors of changing statements so that code raises an id and the wording stays in a
// string table. An id goes to utlRaise alone, or to utlRaiseError with a name that completes the
// text, as CREATE TABLE does with the file it refuses to overwrite.
constexpr uint16_t kMsgCannotSaveOpenFile = 1217;   // "... already open: " + name
// Shared with the index code, which registers their texts: DROP TABLE raises them there.
constexpr uint16_t kMsgBadExtension = kMsgIdxBadExtension;             // 1220, + the name
// An alias rather than a second number, so the id raised here stays equal to the one the index
// code registers a text for.
constexpr uint16_t kMsgCannotDeleteOpenFile = kMsgIdxDeleteOpen;       // 1226, + the name
constexpr uint16_t kMsgInvalidParameter = 1225;
constexpr uint16_t kMsgFileExists = 1240;           // "File already exists: " + name
constexpr uint16_t kMsgRecordChanged = 3959;
// PACK checks the connection's transaction flag before it touches its scan, so this error leaves
// the table as it was.
constexpr uint16_t kMsgPackInTransaction = 3966;
constexpr uint16_t kMsgNoTransaction = 3967;        // a rollback without a transaction
constexpr uint16_t kMsgTableNotCommitted = 3968;    // + the table's file name
// With a width of 5, at most 3 decimals pass.
constexpr uint16_t kMsgDecimalWidth = 4413;

// The compiler of the changing statements.
constexpr uint16_t kMsgDbase2Types = 1205;
constexpr uint16_t kMsgDbase3Float = 1206;
constexpr uint16_t kMsgCharWidth = 1221;
constexpr uint16_t kMsgNumericWidth = 1222;
constexpr uint16_t kMsgNumericDecimals = 1223;
// From here the tens follow the statement: 3820 CREATE TABLE, 3830 index creation, 3840 INSERT,
// 3850 UPDATE, 3860 DELETE, 3870 DROP TABLE, 3880 DROP INDEX.
constexpr uint16_t kMsgCreateWhat = 3801;
constexpr uint16_t kMsgDropWhat = 3802;
constexpr uint16_t kMsgTextAtEnd = 3803;
constexpr uint16_t kMsgCreateNoTable = 3820;
constexpr uint16_t kMsgCreateNoLeft = 3821;
constexpr uint16_t kMsgColumnIllegal = 3822;
constexpr uint16_t kMsgColumnTooLong = 3823;
constexpr uint16_t kMsgCreateNoRight = 3824;
constexpr uint16_t kMsgUnknownType = 3825;
constexpr uint16_t kMsgIndexNoName = 3830;
constexpr uint16_t kMsgIndexNoOn = 3831;
constexpr uint16_t kMsgIndexNoTable = 3832;
constexpr uint16_t kMsgIndexNoLeft = 3833;
constexpr uint16_t kMsgIndexNoRight = 3834;
constexpr uint16_t kMsgInsertNoInto = 3840;
constexpr uint16_t kMsgInsertNoTable = 3841;
constexpr uint16_t kMsgInsertColumnSeparator = 3842;
constexpr uint16_t kMsgInsertNoValues = 3843;
constexpr uint16_t kMsgInsertNoLeft = 3844;
constexpr uint16_t kMsgInsertValueSeparator = 3845;
constexpr uint16_t kMsgInsertValueCount = 3846;
constexpr uint16_t kMsgInsertExpressionColumn = 3847;
constexpr uint16_t kMsgInsertColumnValue = 3848;
constexpr uint16_t kMsgInsertType = 3849;
constexpr uint16_t kMsgUpdateNoTable = 3850;
constexpr uint16_t kMsgUpdateNoSet = 3851;
constexpr uint16_t kMsgUpdateNoColumn = 3852;
constexpr uint16_t kMsgUpdateNoEquals = 3853;
constexpr uint16_t kMsgUpdateParentheses = 3854;
constexpr uint16_t kMsgUpdateStar = 3855;
constexpr uint16_t kMsgUpdateExpressionColumn = 3856;
constexpr uint16_t kMsgUpdateType = 3857;
constexpr uint16_t kMsgDeleteNoFrom = 3860;
constexpr uint16_t kMsgDeleteNoTable = 3861;
constexpr uint16_t kMsgDropNoTable = 3870;
constexpr uint16_t kMsgDropIndexNoName = 3880;
constexpr uint16_t kMsgDropIndexNoTable = 3881;
constexpr uint16_t kMsgParamsMissing = 4000;

// The span owns nothing, so the table behind it must have static lifetime.
std::span<const win::StringResource> stmtStringTable();
