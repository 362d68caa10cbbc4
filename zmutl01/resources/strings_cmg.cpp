// Texts of the connection manager: its messages, captions and the source names of the known
// drivers.
#include "zmutl01/resources/resources.h"

#include <iterator>

#include "platform/kernel/resource.h"

namespace {

// Pairs numbers with the connection manager's texts, which cmgStringTable passes to
// zmutl01RegisterResources for registration under the library's instance. Messages occupy 2100 to
// 2110, captions 21100 to 21105 and source names 21110 to 21127, with no entry for 21122. Several
// messages end in a colon and a space, so a detail appended to them reads on directly; keep that
// ending when editing. Text 21105 contains %s and needs one string argument when formatted.
const win::StringResource kCmgStrings[] = {
    {2100, "You can only logon to this database once"},
    {2101, "Errors detected in the ZBX.INI file.  Would you like them corrected?"},
    {2102, "Unable to connect to database driver: "},
    {2103,
     "The DLL for this source is out of date.  Reinstall the driver or remove the directory "
     "containing the old DLL from your path: "},
    {2104, "You are not allowed to logon to this driver."},
    {2105, "Unable to load dynamic link library: "},
    {2106, "Connnection string must contain a DRV=<driver_name> or LOGN=<logical_name>: "},
    {2107, "You cannot logon to this driver more than once: "},
    {2108, "Transaction processing is not supported for this database driver"},
    {2109, "Source not found in SQLCONNECT section of ZBX.INI: "},
    {2110, "The connection string is too long: "},
    {21100, "Warning"},
    {21101, "File &Name"},
    {21102, "Files"},
    {21103, "Directory"},
    {21104, "Directories"},
    {21105, "%s List"},
    {21110, "dBASEFile"},
    {21111, "TextFile"},
    {21112, "ExcelFile"},
    {21113, "ParadoxFile"},
    {21114, "EEDataMgr"},
    {21115, "SQLServer"},
    {21116, "Oracle"},
    {21117, "DB2"},
    {21118, "NetwareSQL"},
    {21119, "Btrieve"},
    {21120, "Ingres"},
    {21121, "XDB"},
    {21123, "SQLBase"},
    {21124, "Informix"},
    {21125, "Progress"},
    {21126, "Tandem"},
    {21127, "DatabaseManager"},
};


}  // namespace

// Returns a view of the static array, not a copy.
std::span<const win::StringResource> cmgStringTable() { return kCmgStrings; }
