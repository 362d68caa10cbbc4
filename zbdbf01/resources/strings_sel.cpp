// Texts of the SELECT executor's messages (ids in sql/sel_messages.h).
#include "zbdbf01/resources/strings_sel.h"

#include "zbdbf01/sql/sel_messages.h"

namespace {

constexpr win::StringResource kSelStrings[] = {
    {kMsgAborted, "Operation aborted!"},
    {kMsgCursorNotFound, "Cursor name not found in the currently active list of statements : "},
    {kMsgDecimalFormat, "Unsupported decimal format."},
    {kMsgTableDamaged, "The table holds fewer records than its header counts: "},
    {kMsgNoMemoryToSort, "Not enough memory to sort"},
    {kMsgConversion, "Error in data conversion : "},
    {kMsgAverageOfNothing, "Trying to find the average of a group which does not have any values."},
    {kMsgSortStackOverflow, "Sort Stack Overflow"},
};

}  // namespace

std::span<const win::StringResource> selStringTable() { return kSelStrings; }
