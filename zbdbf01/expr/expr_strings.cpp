// Texts of the expression engine's messages (ids in expr_messages.h).
#include "zbdbf01/expr/expr_messages.h"

namespace {

// Pairs each message id of expr_messages.h with its text, for lookup through the driver's string
// table. Texts that end in a colon and a space are meant to be followed by the offending name, as
// when the column resolver raises kMsgFieldNotFound together with the name, so the trailing space
// matters. The limits quoted in the texts, 25 levels and 512 characters, are plain words here: if
// the limits the engine enforces change, these have to be edited by hand.
constexpr win::StringResource kExprStrings[] = {
    {kMsgDecimalFormat, "Unsupported decimal format."},
    {kMsgExtraCharacters, "Extra characters at end of query: "},
    {kMsgUnknownFunction, "Unknown Function: "},
    {kMsgOffsetOutOfRange, "String function offset out of range"},
    {kMsgMissingRightParen, "Missing right parenthesis"},
    {kMsgFieldNotFound, "Field not found: "},
    {kMsgIncompatibleTypes, "Incompatible datatypes in expression : "},
    {kMsgInvalidOperator, "Invalid operator: "},
    {kMsgArgumentType, "Argument has wrong data type in function "},
    {kMsgArgumentCount, "Incorrect number of arguments to function "},
    {kMsgOrderColumn, "Invalid column number in ORDER BY clause: "},
    {kMsgAmbiguousName, "More than one field has this name: "},
    {kMsgLogicalConstant, "Invalid logical constant: "},
    {kMsgValueExpected, "Value expected but not found"},
    {kMsgBetweenAnd, "BETWEEN operator is missing AND"},
    {kMsgFunctionTypes, "Incompatible datatypes in function "},
    {kMsgMissingLeftParen, "Missing left parenthesis after keyword : "},
    {kMsgNestedTooDeeply, "Parentheses nested too deeply.  Maximum nesting depth is 25."},
    {kMsgAggregateNotAllowed,
     "Aggregate functions are not allowed in either the WHERE clause or the GROUP BY clause."},
    {kMsgGroupConstant, "Cannot have constant in GROUP BY clause."},
    {kMsgInvalidDate, "Invalid date value: "},
    {kMsgIncorrectMonth, "Incorrect month: "},
    {kMsgIncorrectDay, "Incorrect day: "},
    {kMsgStringTooLong, "String results cannot be greater than 512 characters.  Query aborted!"},
    {kMsgEvaluatorOverflow, "Stack overflow in expression evaluator.  Query aborted!"},
    {kMsgInvalidScale, "Invalid scale specified."},
    {kMsgDataConversion, "Error in data conversion : "},
    {kMsgNestedAggregate, "Cannot have nested aggregate functions : "},
    {kMsgSubqueryColumns,
     "The number of fields in the subquery is more than the number of fields in the main query."},
    {kMsgSubqueryRows, "The sub query returns more than one record."},
    {kMsgBetweenSubquery, "Cannot have subqueries in the BETWEEEN .. AND .. clause."},
    {kMsgParameterInSelectList, "Cannot have a bind parameter in the select list. "},
};

}  // namespace

// The span refers to the constant array itself, which lives as long as the program, so a caller
// may keep it without copying. Its size follows the array, and a new message needs only its id and
// a row.
std::span<const win::StringResource> exprStringTable() { return kExprStrings; }
