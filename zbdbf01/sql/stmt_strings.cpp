// Texts of the messages of changing statements, options and transactions.
#include "zbdbf01/sql/stmt_messages.h"

namespace {

// Pairs message ids with their texts and hands them out as one table. A text ending in a colon and
// a space is completed by the name raised with it.
constexpr win::StringResource kStrings[] = {
    {kMsgCannotSaveOpenFile, "You cannot save to a file that is already open: "},
    {kMsgBadExtension, "Invalid file name extension: "},
    {kMsgInvalidParameter, "Invalid parameter"},
    {kMsgFileExists, "File already exists: "},
    {kMsgRecordChanged, "The record to be locked has been deleted or changed."},
    {kMsgPackInTransaction, "Cannot pack in the middle of a transaction."},
    {kMsgNoTransaction, "There is no transaction to roll back."},
    {kMsgTableNotCommitted, "Not every change of the transaction was written to the table: "},
    {kMsgDecimalWidth, "Decimal value must be at least two less than the width"},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count.
std::span<const win::StringResource> stmtStringTable() { return kStrings; }
