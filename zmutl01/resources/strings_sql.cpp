// Texts of the cursor engine: its messages and the letters of logical parameter values.
#include <iterator>

#include "platform/kernel/resource.h"
#include "zmutl01/resources/resources.h"

namespace {

// Holds the cursor engine's texts under literal ids and returns them as one span. The entries are
// grouped by use and not sorted: 4506 follows 4523, and 23100 stands last, so code that walks the
// span cannot rely on ascending ids. Texts ending in a colon and a space are ready for a detail to
// follow; keep that space when rewording them.
const win::StringResource kSqlStrings[] = {
    {4500, "Missing keyword: "},
    {4501, "Unexpected text at end of SQL query: "},
    {4502, "Empty SQL clause found"},
    {4503, "Missing matching */ in comment"},
    {4504, "Improper select list in SELECT statement: "},
    {4505, "You did not give a SQL statement to execute"},
    {4507, "Operation aborted!"},
    {4508, "Duplicate table names not allowed in FROM clause: "},
    {4510, "Unable to lock this record.  It has been modified or deleted by another user."},
    {4512, "The value provided for a ? parameter is not in the proper format"},
    {4513, "The number of parameters supplied does not match the number of parameter markers in "
           "the statement"},
    {4514, "The declared parameter names don't match the statement parameters"},
    {4517, "You cannot add another break to this field: "},
    {4518, "You cannot read backwards without a logfile"},
    {4519, "Unable to build select list."},
    {4521, "No row matches seek conditions."},
    {4522, "Field number supplied is too large."},
    {4523, "Case-insensitive search requested on a non-character column."},
    // Row changes.
    {4506, "Cannot update or delete record, no primary key available"},
    {4511, "Unable to insert record into database"},
    {4515, "You cannot delete the current record from a query containing a join."},
    {4516, "You cannot insert a record into a query containing a join."},
    {4520, "You cannot modify a read-only query."},
    {4524, "The value of a field is longer than the maximum length that can be stored in the database."},
    {4525, "The record was changed or deleted by another user, or its key is not unique: "},
    {4526, "The value cannot be written as SQL: "},
    {23100, "FTNY01"},
};

}  // namespace

// Builds the span from the array's own bounds, so an added row is picked up without a count to
// maintain. The span does not own the rows; they live in the static array above.
std::span<const win::StringResource> sqlStringTable() {
  return {std::begin(kSqlStrings), std::end(kSqlStrings)};
}
