// Texts of the SELECT compiler's messages, exactly as callers show them (a name or token is
// appended where a text ends with a blank or colon).
#include "zbdbf01/sql/select/sel_compile_messages.h"

namespace {

// Pairs each message id with its text, so the compiler's checks raise by number and hold no
// wording themselves. A check that has a word to show passes it along: a select list without FROM
// raises kMsgMissingClause and reads "Missing SQL Clause: FROM", which is why the blank at the end
// of such a text matters. Long texts are split into adjacent literals that join with nothing
// between them, so the blank before each split must stay. One text can serve several checks: the
// one about the Where clause is raised for a HAVING that is not logical too.
constexpr win::StringResource kSelStrings[] = {
    {kMsgUnknownOption, "Unknown option: "},
    {kMsgOnlySelectSupported,
     "Only SELECT, INSERT, UPDATE, DELETE, CREATE, and DROP statements are supported"},
    {kMsgKeywordTwice, "Keyword found more than once : "},
    {kMsgMissingUpdateField, "Missing field name in UPDATE statement"},
    {kMsgMissingClause, "Missing SQL Clause: "},
    {kMsgWhereNotLogical, "Where clause must evaluate to TRUE or FALSE"},
    {kMsgColumnNotFound, "Field not found: "},
    {kMsgAmbiguousField, "Ambiguous field name, qualify with file name: "},
    {kMsgEmptyClause, "An empty SQL clause was found"},
    {kMsgOrderBySyntax, "Syntax error in ORDER BY clause: "},
    {kMsgJoinInUpdate, "Join in update is not allowed."},
    {kMsgUnionInUpdate, "Union in update is not allowed."},
    {kMsgGroupInUpdate, "Group in update is not allowed."},
    {kMsgDistinctInUpdate, "Distinct in update is not allowed."},
    {kMsgCannotPackInUse, "Cannot pack, the file is in use."},
    {kMsgGroupByMissingField,
     "All non-aggregate fields in a select statement with a group by clause must be specifed in "
     "the group by clause."},
    {kMsgHavingNotGrouped,
     "Fields mentioned in the Having clause must be aggregates or in the Group By clause."},
    {kMsgHavingWithoutGroup,
     "There must be a Group By clause in order to have a Having clause. "},
    {kMsgUnionMismatch,
     "The number of fields or the type of the fields in the select statements do not match."},
    {kMsgUnionOrderNotLast,
     "The order by clause in union statement can appear only at the end of the statement."},
    {kMsgOrderByPosition,
     "The order by clause must specify the position of the column in select statements having "
     "union or group by."},
    {kMsgDistinctOrderBy,
     "When using distinct, the order by clause can contain only those columns that are in the "
     "select statement."},
    {kMsgTooManySortKeys, "Sort Stack Overflow"},
};

}  // namespace

// The span views the constant array itself, which lives as long as the program, and takes its
// length from it, so a new row needs no count changed.
std::span<const win::StringResource> selCompileStringTable() { return kSelStrings; }
