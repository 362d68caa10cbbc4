// The client library's string table. The texts are what programs show their users; they are kept
// exactly, two blanks after a full stop included.
#include "zblink/resources/strings_api.h"

#include "zblink/api/api_messages.h"
#include "zmutl01/foundation/tok_strings.h"
#include "zmutl01/foundation/utl_strings.h"

namespace {

// Each entry pairs a message or string id from the included headers with its text. Neighbouring
// literals are joined by the compiler with nothing between them, so a text split over lines needs
// its blank at the end of the first part: "the number of " and "columns returned" give "the number
// of columns returned". The text of kMsgCannotConnect ends in a colon and a blank, so that more
// can follow it directly. A changed text shows up in callers that compare it, as the test of
// kMsgReadOnlyColumn does.
constexpr win::StringResource kApiStrings[] = {
    {kMsgHandleTableFull,
     "You have exceeded the limit on the number of connection and statement handles."},
    {kMsgBadHandle, "The connection or statement handle you provided is not valid."},
    {kMsgBadColumn,
     "You provided an invalid column number.  Column numbers must be between 1 and the number of "
     "columns returned by the SELECT statement."},
    {kMsgNotRelevant,
     "The information you requested for a column is not relevant given its data type."},
    {kMsgProgramLimit,
     "You have exceeded the limit on the number of active programs that can use ZBLIB"},
    {kMsgColumnOrder,
     "You must retrieve the values for columns in increasing column number order, e.g. column 1, "
     "then 2, then 3, etc.  You cannot retrieve the value for a column more than once."},
    {kMsgMaxlenNotChar,
     "The last parameter to zbValChar or zbValCharBuf must be zero if the underlying data type is "
     "not a character string."},
    {kMsgBindAfterFetch,
     "You cannot call zbBindCol after you have called zbFetchNext, zbFetchPrev, zbFetchRandom, or "
     "zbFetchNumRecs."},
    {kMsgNotAllBound, "You did not call zbBindCol for every column in the Select statement."},
    {kMsgCannotConnect, "You are not able to connect with the connection string: "},
    {kMsgNoTransaction,
     "You must call zbBeginTran to begin a transaction before you can call zbCommit or "
     "zbRollback."},
    {kMsgTransactionOpen,
     "You already have an active transaction.  Call zbCommit or zbRollback to end the active "
     "transaction."},
    {kMsgNoSql, "You have not given an SQL statement to be executed."},
    {kMsgTraceOn, "Tracing has already been turned on."},
    {kMsgTraceName, "The trace file name is not valid."},
    {kMsgTraceOff, "Tracing is not turned on."},
    {kMsgOptionsFirst,
     "You must call zbFetchSetOptions before calling zbBindCol or a zbFetch function."},
    {kMsgNotRandom,
     "You cannot use zbFetchPrev, zbFetchRandom, or zbFetchNumRecs without first calling "
     "zbFetchSetOptions to enable random fetching."},
    {kMsgNotSelect, "You can only call this function if the current statement is a Select statement."},
    {kMsgReadOnlyColumn, "You cannot change this column's value."},
    {kMsgConnectTooLong, "The connection string is too long."},
    {kStrHelpFile, "ZBLINK.HLP"},
};

}  // namespace

// The vector is built anew on each call, but its spans own nothing: the first views kApiStrings,
// which lives as long as the module, and the other two are passed on as their libraries return
// them.
std::vector<std::span<const win::StringResource>> apiStringTables() {
  return {std::span<const win::StringResource>(kApiStrings), utlStringTable(), tokStringTable()};
}

// Makes one registration call per table, all under the same instance, in the order apiStringTables
// lists them; a table added there is registered here without further change. The temporary vector
// lives until the loop ends.
void apiRegisterStrings(win::HINSTANCE instance) {
  for (std::span<const win::StringResource> table : apiStringTables()) {
    win::RegisterStrings(instance, table);
  }
}
