// The query builder's string table: the messages of its classes and boxes and the builder's own.
#include "zbqry01/resources/qry_strings.h"

#include "platform/kernel/module.h"
#include "zbqry01/classes/bld_messages.h"

namespace {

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
};

const int kStringsOwnMarker = 0;

// The table is registered when the code holding it is loaded (the library, or a test program
// linking its objects).
struct RegisterQryStrings {
  RegisterQryStrings() { win::RegisterStrings(win::ModuleOfAddress(&kStringsOwnMarker), kQryStrings); }
} gRegisterQryStrings;

}  // namespace

std::span<const win::StringResource> qryStringTable() { return kQryStrings; }
