// The string table of the dBASE driver: its own messages and settings texts, and the texts of its
// copies of the utility library and the tokenizer, registered under the driver's instance when the
// library loads.
#include "zbdbf01/resources/strings_dbf.h"

#include <span>

#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/index/idx_strings.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/resources/strings_sel.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/tok_strings.h"
#include "zmutl01/foundation/utl_strings.h"

namespace {

// Holds the driver's own texts and registers them together with those of the expression, index,
// SELECT, statement, utility and tokenizer parts. dbfStringTables gathers one span per part, and
// dbfRegisterStrings passes these to the platform one by one under the same instance. Since the
// tables share that instance, an id added here must not already be used with another text in any
// of them. Texts that end in a colon and a blank are worded so that a detail can follow.
constexpr win::StringResource kDbfStrings[] = {
    {kMsgInvalidFormat, "Invalid file format: "},
    {kMsgEncrypted, "The database is encrypted and cannot be used"},
    {kMsgUseCountExceeded, "dBASE file use count exceeded."},
    {kMsgCorruptMemo, "Corrupt memo file, read error"},
    {kMsgDbase2FieldLimit, "The limit is 32 fields in dBASE II files"},
    {kMsgBlankOuterJoin, "You cannot update blank fields in an outer join"},
    {kMsgNoOptions, "No options available"},
    {kMsgTableShort,
     "The table's header counts more records than its file holds; only whole records are read "
     "and nothing is written until PACK repairs it: "},
    {kMsgFloatingPoint, "Floating point exception.  Query aborted!"},
    {kMsgRecordLocked, "The record is locked by another user."},
    {kMsgRecordReadError, "Corrupt database file, record read error"},
    {kMsgCannotRename, "Cannot rename file"},
    {kMsgOutOfMemory, "Not enough memory for this command"},
    {kStrLogicalLetters, "FTNY"},
    {kStrTypeCharacter, "Character"},
    {kStrTypeDate, "Date"},
    {kStrTypeNumeric, "Numeric"},
    {kStrTypeMemo, "Memo"},
    {kStrTypeLogical, "Logical"},
    {kStrTypeFloat, "Float"},
    {kStrSectionName, "ZBDBF"},
    {kStrInfoLetters, "FTNY"},
    {kStrHelpFile, "ZBLINK.HLP"},
    {kStrHelpSecond, ""},
};

}  // namespace

// The vector is built anew on each call but holds only spans; kDbfStrings has static storage, so
// its span stays valid after the return.
std::vector<std::span<const win::StringResource>> dbfStringTables() {
  return {std::span<const win::StringResource>(kDbfStrings), exprStringTable(),
          idxStringTable(), selCompileStringTable(), selStringTable(), stmtStringTable(),
          utlStringTable(), tokStringTable()};
}

// Takes its tables from dbfStringTables alone, so a new table has to be added there to be
// registered.
void dbfRegisterStrings(win::HINSTANCE instance) {
  for (std::span<const win::StringResource> table : dbfStringTables()) {
    win::RegisterStrings(instance, table);
  }
}
