// Small file services of the driver (see dbf_file_util.h).
#include "zbdbf01/storage/dbf_file_util.h"

#include <cstring>
#include <string>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zbdbf01/storage/dbf_global_block.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_write_back.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_number.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where the file part of a DOS name begins.
size_t filePartStart(const std::string& name) {
  // A backslash decides before a drive letter does: the file part starts at 8 in C:\DATA\X, at 2
  // in C:X and at 0 in X.
  size_t slash = name.rfind('\\');
  if (slash != std::string::npos) return slash + 1;
  if (name.size() >= 2 && name[1] == ':') return 2;
  return 0;
}

}  // namespace

// The buffer at out needs room for a full DOS path and its terminator. A name that grows too long
// comes back as an empty string.
char* dbfBuildFileName(char* out, const char* defaultDirectory, const char* name,
                       const char* defaultExtension) {
  std::string s(name);
  while (!s.empty() && isBlank(s.back())) s.pop_back();
  // A single dot at the end is dropped so that the default extension can follow it: "ORDERS." is
  // treated like "ORDERS". A name ending in two dots keeps both.
  if (!s.empty() && s.back() == '.' && (s.size() == 1 || s[s.size() - 2] != '.')) s.pop_back();
  size_t file = filePartStart(s);
  // The directory is put in front as it stands, so it must bring its own closing backslash. A name
  // with a drive or a path of its own does not get it.
  if (file == 0 && defaultDirectory != nullptr) s.insert(0, defaultDirectory);
  // The start is looked up again because the directory has moved it, and a dot in a directory name
  // must not pass for an extension.
  file = filePartStart(s);
  if (s.find('.', file) == std::string::npos) {
    s += '.';
    s += defaultExtension;
  }
  out[0] = '\0';
  if (s.size() > kUtlPathMax) return out;  // cannot be a DOS path: refused by every open
  std::memcpy(out, s.c_str(), s.size() + 1);
  return utlFullPath(out);
}

// Finds out by trying: it creates a small file in the directory of the name and deletes it again.
// Answers 1 when that worked, otherwise 0.
uint16_t dbfCanWriteDirectory(const char* fullName) {
  std::string probe(fullName);
  size_t slash = probe.rfind('\\');
  probe.erase(slash == std::string::npos ? 0 : slash + 1);
  probe += "$$$zb$$$.$zb";
  win::AnsiToOem(probe.c_str(), probe.data());
  // Mode 1 keeps Windows from showing its critical-error box, for example for an empty drive. The
  // old mode is put back before the result is looked at, so both ways out restore it.
  const win::UINT oldMode = win::SetErrorMode(1);
  dos::Handle handle = 0;
  const uint16_t error = utlDosOpen(probe.c_str(), kUtlDosCreate, kUtlShareDenyNone, &handle);
  win::SetErrorMode(oldMode);
  if (error != 0) return 0;
  utlDosClose(handle);
  dos::Delete(probe.c_str());
  return 1;
}

uint16_t dbfRenameFile(const char* oldName, const char* newName) {
  std::string from(oldName), to(newName);
  // Upper-casing must come before the conversion, because it works on ANSI characters.
  win::AnsiUpper(from.data());
  win::AnsiUpper(to.data());
  win::AnsiToOem(from.c_str(), from.data());
  win::AnsiToOem(to.c_str(), to.data());
  return dos::Rename(from.c_str(), to.c_str()) == 0 ? 0 : kMsgCannotRename;
}

// Writes width characters and a terminator: 42 in a width of 5 gives "   42", or "42   " when left
// is set. Answers the number of digits, which is 0 for a blank zero and for a number too wide,
// shown as asterisks.
uint16_t dbfFormatULong(char* out, uint32_t value, uint16_t width, bool left) {
  std::memset(out, ' ', width);
  out[width] = '\0';
  char digits[11];
  const uint16_t n = value == 0 ? 0 : utlULongToText(digits, value);  // zero stays blank
  if (n > width) {
    std::memset(out, '*', width);
    return 0;
  }
  std::memcpy(left ? out : out + (width - n), digits, n);
  return n;
}

// Makes room for n more bytes behind the position. The growth is a multiple of 512 and larger than
// n: with 500 of 512 bytes used, asking for 100 gives 1024.
void dbfGrowBuffer(char** start, char** position, uint16_t* capacity, uint16_t n) {
  const uint32_t used = *start != nullptr ? static_cast<uint32_t>(*position - *start) : 0;
  if (*start != nullptr && uint32_t{*capacity} - used >= n) return;
  const uint32_t grown = uint32_t{*start != nullptr ? *capacity : 0u} + (n / 512u) * 512u + 512u;
  // The capacity is a 16-bit number. Raising here leaves the caller's block and pointers
  // unchanged.
  if (grown > 0xFFFF) utlRaise(kMsgOutOfMemory);
  char* block = static_cast<char*>(*start != nullptr ? dbfGlobalReAlloc(*start, grown)
                                                     : dbfGlobalAlloc(grown));
  *start = block;
  *position = block + used;
  *capacity = static_cast<uint16_t>(grown);
}

void dbfFlush(DbfTable* table) {
  if (table == nullptr) return;
  // The held records must reach the file first, so that the disk reset and the commit below cover
  // them too.
  dbf::flushHeldRecords(table);
  utlDosResetDisk();
  dbfJournalFilesSynced(table);
  if (table->flags & kTableWritten) {
    utlDosCommit(table->dbfHandle);
    if (table->memoHandle != 0) utlDosCommit(table->memoHandle);
    // With the flag cleared, the next flush skips the commits unless the table has been written
    // again.
    table->flags &= static_cast<uint8_t>(~kTableWritten);
  }
  if (table->flags & kTableIndexWritten) {
    // Index files are committed by the index code once tables carry them.
    table->flags &= static_cast<uint8_t>(~kTableIndexWritten);
  }
}
