// Texts of the utility library's messages (ids in utl_messages.h).
#include "zmutl01/foundation/utl_strings.h"

#include "zmutl01/foundation/utl_messages.h"

// Pairs each message id with its text, for registration as a string table. Texts that end in a
// blank, such as "Cannot open file: ", are openings that a detail can follow directly;
// utlDetailSeparator adds nothing after them, but puts a blank after "File not found." and ": "
// after "Not enough memory for this command".
const win::StringResource kUtlStrings[] = {
    {kUtlMsgCannotCreateFile, "Cannot create file: "},
    {kUtlMsgCannotDeleteFile, "Cannot delete file: "},
    {kUtlMsgNotEnoughMemory, "Not enough memory for this command"},
    {kUtlMsgCannotChangeDirectory, "Cannot set current working directory to "},
    {kUtlMsgDiskFull, "Insufficent disk space"},
    {kUtlMsgInvalidHandle, "Invalid file handle."},
    {kUtlMsgAccessDenied, "Access to file denied."},
    {kUtlMsgFileNotFound, "File not found."},
    {kUtlMsgPathNotFound, "Path not found."},
    {kUtlMsgNoSharing,
     "You must run SHARE when locking is enabled or you must set Locking=NONE in your zbx.ini "
     "file. "},
    {kUtlMsgRegionLocked, "Whole or part of the region has already been locked. "},
    {kUtlMsgShareBuffers, "Lock failed!  SHARE buffers have been exceeded."},
    {kUtlMsgNumberOutOfRange, "Number out of range: "},
    {kUtlMsgInvalidCharacter, "Number contains an invalid character: "},
    {kUtlMsgCannotOpenFile, "Cannot open file: "},
    {kUtlMsgIoError, "Error on input or output to a file"},
    {kUtlMsgTooManyFiles, "The maximum number of files are already open"},
    {kUtlMsgReservedName, "Reserved file name cannot be opened: "},
};

std::span<const win::StringResource> utlStringTable() {
  // The count comes from the array itself, so a row added above is included without further
  // change.
  return {kUtlStrings, sizeof kUtlStrings / sizeof kUtlStrings[0]};
}
