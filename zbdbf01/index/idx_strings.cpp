// The texts of the index code's messages, registered with the driver's string table.
#include "zbdbf01/index/idx_strings.h"

#include "platform/kernel/resource.h"
#include "zbdbf01/index/idx_messages.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

// Pairs message ids with their English texts and turns an id into a finished message. Registration
// hands the whole table to the platform's string resources under a module instance; idxMessageText
// then loads a text by id through utlLoadString instead of searching this array, so registration
// has to come first. Several texts end in a blank or a colon because a detail, such as a file or
// tag name, is joined on behind them.
constexpr win::StringResource kIdxStrings[] = {
    {kMsgIdxOutOfDate, "Index file is out of date.  Please rebuild it."},
    {kMsgIdxLengthMismatch, "Index expression lengths don't match. Please rebuild index."},
    {kMsgIdxTypeMismatch, "Index expression data type mismatch.  Please rebuild index."},
    {kMsgIdxParseReadOnly, "Index will be read-only due to an error parsing "},
    {kMsgIdxIn, " in "},
    {kMsgIdxInvalidDbase2, "Not a valid dBASE II index file: "},
    {kMsgIdxInvalidDbase3, "Not a valid dBASE III index file: "},
    {kMsgIdxOtherTable, "MDX file was created for database "},
    {kMsgIdxProcessing, "Index will be read-only due to an error processing "},
    {kMsgIdxKeyNotFound, "Record being deleted not found in index file"},
    {kMsgIdxNotOpen, "Attempt to use an index that hasn't been opened: "},
    {kMsgIdxBadName, "Invalid dBASE index file name: "},
    {kMsgIdxBadExtension, "Invalid file name extension: "},
    {kMsgIdxDeleteOpen, "You cannot delete a file that is already open: "},
    {kMsgIdxTooManyReaders, "Too many readers, could not lock for reading."},
    {kMsgIdxInvalidClipper, "Not a valid Clipper index file:"},
    {kMsgIdxClipperReadOnly, "Write operations to Clipper index files not supported."},
    {4400, "You must save your changes before creating indexes."},
    {kMsgIdxDbase2NoMdx, "dBASE II files cannot have MDX index files."},
    {kMsgIdxNoFile, "Index file does not exist. To create, specify an expression and tag name."},
    {kMsgIdxKeyTooLong, "Index expression result must be less than 101 characters."},
    {kMsgIdxTagNotFound, "Tag name not found in index file."},
    {kMsgIdxNeedTagName, "You must give a tag name for MDX files."},
    {kMsgIdxTagsOnlyMdx, "Only MDX files can contain tags."},
    {kMsgIdxNeedExpression, "You must give an expression to create an index."},
    {kMsgIdxLogicalKey, "The index expression cannot evaluate to a logical."},
    {kMsgIdxMdxFull, "The MDX file is full (47 tags maximum)."},
    {kMsgIdxCreateOpen, "You cannot create an index in a file that is already open: "},
    {kMsgIdxTagFirstLetter, "Tag names must begin with a letter."},
    {kMsgIdxTagCharacters, "Tag names must consist of letters, numbers, and underscores."},
    {kMsgIdxNdxDescending, "NDX files cannot be in descending order."},
    {kMsgIdxReadError, "Error reading index file"},
};

}  // namespace

// The span views the constant array, which has static storage, so it stays valid for the life of
// the program and the caller frees nothing.
std::span<const win::StringResource> idxStringTable() { return kIdxStrings; }

void idxRegisterStrings(win::HINSTANCE instance) { win::RegisterStrings(instance, kIdxStrings); }

// The registered text comes first, then a separator chosen from both the text and the detail, then
// the detail itself. Texts differ in how they end (some in a blank, one in a bare colon), so the
// joint cannot be one fixed string.
std::string idxMessageText(uint16_t id, const char* detail) {
  char text[kUtlStringBufferSize];
  utlLoadString(text, id);
  // A null detail becomes an empty string here, because appending a null pointer to a std::string
  // is undefined.
  const char* tail = detail != nullptr ? detail : "";
  // Starting from a std::string makes the result own its characters, so nothing refers to the
  // local buffer after the return.
  return std::string(text) + utlDetailSeparator(text, tail) + tail;
}
