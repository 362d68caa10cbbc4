// Texts of the SELECT executor's messages (ids in sql/select/sel_messages.h).
#include "zbdbf01/resources/strings_sel.h"

#include "zbdbf01/sql/select/sel_messages.h"

namespace {

// Keeps four texts of the SELECT executor in a static table and returns a span over it, which
// dbfStringTables adds to the tables registered for the driver.
constexpr win::StringResource kSelStrings[] = {
    {kMsgAborted, "Operation aborted!"},
    {kMsgCursorNotFound, "Cursor name not found in the currently active list of statements : "},
    {kMsgNoMemoryToSort, "Not enough memory to sort"},
    {kMsgAverageOfNothing, "Trying to find the average of a group which does not have any values."},
};

}  // namespace

std::span<const win::StringResource> selStringTable() { return kSelStrings; }
