// The query builder's string table: the messages of its classes and boxes and the builder's own.
#include "zbqry01/resources/qry_strings.h"

#include "platform/kernel/module.h"
#include "zbqry01/classes/bld_messages.h"

namespace {

// Holds the query builder's fixed texts as pairs of number and text and registers them from a
// static object's constructor when the module is loaded. The function at the end returns the same
// array directly, so both ways give the same rows. The rows are grouped by the part that uses them
// and not sorted: 9009 comes after 10105. Texts that end in a colon and a space, or in #, are
// beginnings that expect more text after them. The builder's title stands in three rows,
// kStrBuilderCaption, kStrWarningCaption and 10005, which must be changed together.
constexpr win::StringResource kQryStrings[] = {
    {kMsgListLinkOutEmpty, "Attempted linkout from empty list"},
    {kMsgListGetEmpty, "Attempted get from empty list"},
    {kMsgListUpdateEmpty, "Attempted update of empty list"},
    {kMsgListSeekMissing, "Seek to item not on list"},
    {kMsgListNoMemory, "Not enough memory for List"},
    {kStrBuilderCaption, "Zorbel Query Builder"},
    {kMsgOutOfMemory, "Unable to complete operation -- out of memory!!"},
    {kStrWarningCaption, "Zorbel Query Builder"},
    {9030, "Joins only valid with two or more tables"},
    {kStrErrorNumber, "Query Builder error #"},
    {kStrWarningNumber, "Query Builder warning #"},
    {kStrDatabaseErrorNumber, "Database error #"},
    // The query logic: model, generator, parser, parameters and checks.
    {2700, "Token too big: "},
    {2703, "Unmatched quote character: "},
    {4500, "Missing keyword: "},
    {4501, "Unexpected text at end of SQL query: "},
    {4502, "Empty SQL clause found"},
    {4503, "Missing matching */ in comment"},
    {4504, "Improper select list in SELECT statement: "},
    {4505, "You did not give a SQL statement to execute"},
    {9010, "Memory allocation error in Query parser"},
    {9013, "No select list in Query"},
    {9014, "No from clause in Query"},
    {9020, "A wildcard had incorrect format in select list"},
    {9021, "Unmatched parens found in ORDER BY clause"},
    {9022, "Unmatched parens found in BROUP BY clause"},
    {9023, "Format of BETWEEN incorrect in WHERE clause"},
    {9024, "Format of BETWEEN incorrect in HAVING clause"},
    {9025, "No value found after operator in WHERE clause"},
    {9026, "No value found after operator in HAVING clause"},
    {9027, "Unmatched parens found in WHERE clause"},
    {9028, "Unmatched parens found in HAVING clause"},
    {9029, "Warning -- no fields found for: "},
    {9033, "Error -- unmatched quote found in string"},
    {9035, "Missing = after CHARSET, DELIMITER, or PARSE"},
    {9036, "Missing val after headerline"},
    {9037, "Missing = after HEADERLINE"},
    {9038, "Data type syntax error"},
    {9039, "Syntax error in stmt"},
    {9040, "Missing right paren"},
    {9041, "Missing paren or comma"},
    {9042, "Bad parse string"},
    {9043, "Unknown data type"},
    {9044, "Number width invalid"},
    {9045, "Character width invalid"},
    {9046, "Decimal greater than width"},
    {9047, "File options missing paren or too large (> 1024)"},
    {9049, "Parameter markers are only valid in the WHERE and HAVING clauses"},
    {9050, "Parameter name must begin with a letter, be alphanumeric, and have no blanks"},
    {9051, "No fields have been chosen"},
    {9052, "Field aliases are not allowed"},
    {9059, "Queries containing parameters must be validated by executing the statement"},
    {9061, "Unable to parse SQL.  Database currently unknown to query builder"},
    {9090, "Only a SELECT statement can be checked"},
    {9091, "Date format too long"},
    {9092, "This data source cannot check a query without running it"},
    {10029, "Query checked out successfully"},
    {10063, "Loading Field Info for Table: "},
    {10085, "Generating query"},
    {10086, "Parsing query"},
    {10098, "Sending query to database for validation"},
    {30043, "Not enough memory for this command"},
    // End of the query logic's strings.
    // The builder's entry, main window, controller, overview and parameter dialog.
    {9031, "Must specify grouping before you can edit grouping conditions"},
    {9048, "There are currently no parameters to edit"},
    {9053, "Grouping change requires select list to change"},
    {9056, "Parameter name already used."},
    {9057, "Paramater must have a name"},
    {9079, "Query Builder currently active."},
    {10005, "Zorbel Query Builder"},
    {10007, "Query Results Browser"},
    {10030, "View all"},
    {10032, "View results of query -- not yet implemented"},
    {10033, "Edit table list"},
    {10034, "Edit join conditions"},
    {10035, "Edit select list"},
    {10036, "Edit sort order"},
    {10037, "Edit conditions"},
    {10038, "Edit grouping"},
    {10039, "Edit grouping conditions"},
    {10040, "Edit Query Text"},
    {10042, "Check Query for errors"},
    {10051, "Ready"},
    {10052, "Turn on/off database validation of expressions"},
    {10053, "Toggle between large and small toolbar icons"},
    {10054, "Click the left mouse button to edit tables"},
    {10055, "Click the left mouse button to edit joins"},
    {10056, "Click the left mouse button to edit fields"},
    {10057, "Click the left mouse button to edit sorting"},
    {10058, "Click the left mouse button to edit conditions"},
    {10059, "Click the left mouse button to edit grouping"},
    {10060, "Click the left mouse button to edit grouping conditions"},
    {10061, "Turn on/off sample values for conditions"},
    {10062, "Query has changed. Save changes?"},
    {10064, "Adding: "},
    {10065, "Building table list"},
    {10066, "Building table names list"},
    {10067, "Building joins list"},
    {10068, "Building fields list"},
    {10069, "Building sort order list"},
    {10070, "Building grouping list"},
    {10071, "Building conditions list"},
    {10072, "Building grouping conditions list"},
    {10101, "Group By clause removed. Remove Having clause also?"},
    {10105, "ZBLINK.HLP"},
    // The select-list, grouping and sort-order dialogs.
    {9009, "Expression has changed -- save?"},
    {10008, "Fields"},
    {10009, "Group By"},
};

// Gives this file an address to look up. The constant is linked into the same module as the table,
// so the address leads to the library's handle when the code is in the library, and to the
// program's handle when a test program links the object. The value is not read.
const int kStringsOwnMarker = 0;

// The table is registered when the code holding it is loaded (the library, or a test program
// linking its objects).
struct RegisterQryStrings {
  // C++ sets no order between the static objects of different files, so a static initialiser
  // elsewhere must not count on finding these strings registered. The editor's strings are added
  // by a separate call for the module that holds them, with numbers such as 9032 and 10045 that do
  // not occur here. A new row must keep the two sets apart.
  RegisterQryStrings() { win::RegisterStrings(win::ModuleOfAddress(&kStringsOwnMarker), kQryStrings); }
} gRegisterQryStrings;

}  // namespace

// Returns a view of the array without copying it, so the rows stay valid while the module is
// loaded and the caller has nothing to free. It does not go through the registry and therefore
// works even before the registration has run. It covers this table only: 9012, which the editor's
// file registers, is not in it. The array has internal linkage, so other files reach it through
// this function.
std::span<const win::StringResource> qryStringTable() { return kQryStrings; }
