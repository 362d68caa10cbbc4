// Texts of the SELECT executor's messages (ids in sql/sel_messages.h).
#include "zbdbf01/resources/strings_sel.h"

#include "zbdbf01/sql/sel_messages.h"

namespace {

constexpr win::StringResource kSelStrings[] = {
    {kMsgAborted, "Operation aborted!"},
    {kMsgCursorNotFound, "Cursor name not found in the currently active list of statements : "},
    {kMsgOrderSyntax, "Syntax error in ORDER BY clause: "},
    {kMsgNoMemoryToSort, "Not enough memory to sort"},
    {kMsgGroupColumns,
     "All non-aggregate fields in a select statement with a group by clause must be specifed in "
     "the group by clause."},
    {kMsgDistinctOrder,
     "When using distinct, the order by clause can contain only those columns that are in the "
     "select statement."},
    {kMsgAverageOfNothing, "Trying to find the average of a group which does not have any values."},
    {kMsgSortStackOverflow, "Sort Stack Overflow"},
};

}  // namespace

std::span<const win::StringResource> selStringTable() { return kSelStrings; }
