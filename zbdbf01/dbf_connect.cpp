// The driver's connection: DBCONNECT, DBCLOSE, DBGETINFO, DBGETCAPABILITY and the settings (see
// dbf_connect.h).
#include "zbdbf01/dbf_connect.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "zbdbf01/dbf_error.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/index/idx_library.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/sql/select/sel_file_name.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/txn/transact.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/resources/dialogs_dbf.h"
#include "zbdbf01/resources/strings_dbf.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_driver.h"

namespace {

// Makes and ends the driver's connections and answers questions about its abilities. DBCONNECT
// reads the settings, profile first and connection string second, stores them both in the
// library-wide defaults and in a new connection record, and puts the record's address into the
// caller's connect block. That address is the handle DBCLOSE takes back. The record lives in its
// own memory pool, so ending the pool frees it too and the handle must not be used afterwards. The
// two query functions ignore the handle and answer from constants, tables and the string
// resources.
constexpr const char* kProfileName = "ZBX.INI";
constexpr int kProfileValueSize = 10;  // at most 9 characters of a value count

// An empty or unknown value falls to record locking, so a misspelt one never turns locking off.
uint8_t lockingOf(std::string_view value) {
  if (value == "NONE") return kConnNoLocking;
  if (value == "FILE") return kConnFileLocking;
  return kConnRecordLocking;
}

bool isAnsiName(std::string_view value) { return value == "ANSI" || value == "WINDOWS"; }

// The value after an item name of the connection string: the next token as the SQL tokenizer
// reads it in its SQL-name mode with case kept. A value the tokenizer cannot finish keeps what it
// read, so a bad value selects the default choice and never fails the connect.
std::string_view itemValue(std::string_view text, std::string_view item, bool* found,
                           char (&token)[kTokenBufferSize]) {
  // The search is case-sensitive and the value keeps its case, so only upper-case items and values
  // match. Profile values differ: they are upper-cased before they are compared.
  size_t at = text.find(item);
  *found = at != std::string_view::npos;
  // The caller uses one buffer for several items. Emptying it here keeps the previous item's value
  // from showing through when nothing is read for this one.
  token[0] = '\0';
  if (!*found) return {};
  // The view may end at a given length without a terminating zero, while the tokenizer reads a C
  // string, so the rest is copied. The returned view points into token and outlives this copy.
  const std::string rest(text.substr(at + item.size()));
  const char* position = rest.c_str();
  tokNextToken(token, &position, kTokModeSqlName | kTokKeepCaseFlag | kTokReturnErrorsFlag);
  return token;
}

// The result is a view of the caller's buffer and is valid only until the next read into it;
// dbfReadSettings turns each value into a setting before it reads the next.
std::string_view profileValue(const char* section, const char* key, const char* fallback,
                              char (&buffer)[kProfileValueSize]) {
  win::GetPrivateProfileString(section, key, fallback, buffer, kProfileValueSize, kProfileName);
  win::AnsiUpper(buffer);
  return buffer;
}

// The current folder of the current drive as a Linux path, in the pool; null when it cannot be
// told.
char* dataDirectoryIn(MemPool pool) {
  char directory[4096];
  if (dos::GetCurrentDirectory(0, directory, sizeof directory) != 0) return nullptr;
  // The directory comes without drive and leading backslash, so both are put in front: drive 2
  // with "DATA" gives "C:\DATA", which MapPath then translates.
  const std::string dosPath = std::string(1, static_cast<char>('A' + dos::GetCurrentDrive())) +
                              ":\\" + directory;
  char linuxPath[4096];
  if (!dos::MapPath(dosPath.c_str(), linuxPath, sizeof linuxPath)) return nullptr;
  return MEMALLOCSTR(pool, linuxPath);
}

}  // namespace

// An item found in the string wins even when its value is unknown: with NONE in the profile,
// "LOCKING=XYZ" still gives record locking. An item that is absent leaves the profile's choice. A
// negative length means a zero-terminated string; a null or empty one leaves the profile's
// settings alone.
DbfSettings dbfReadSettings(const char* connectString, int16_t length) {
  char section[kUtlStringBufferSize];
  utlLoadString(section, kStrSectionName);
  DbfSettings s;
  char value[kProfileValueSize];
  // A missing CharSet entry reads as empty text, which is no ANSI name, so the OEM character set
  // is the default here although the struct starts with oem false.
  s.oem = !isAnsiName(profileValue(section, "CharSet", "", value));
  s.ansiSql = profileValue(section, "Compatibility", "ANSI", value) != "DBASE";
  s.locking = lockingOf(profileValue(section, "Locking", "RECORD", value));
  const win::UINT cache = win::GetPrivateProfileInt(section, "FileOpenCache", -1, kProfileName);
  s.fileOpenCache = cache == 0xFFFF ? -1 : cache;

  if (connectString == nullptr || length == 0 || connectString[0] == '\0') return s;
  std::string_view text = length < 0 ? std::string_view(connectString)
                                     : std::string_view(connectString, static_cast<size_t>(length));
  bool found = false;
  char token[kTokenBufferSize];
  std::string_view v = itemValue(text, "CHARSET=", &found, token);
  if (found) s.oem = !isAnsiName(v);
  v = itemValue(text, "COMPATIBILITY=", &found, token);
  if (found) s.ansiSql = v != "DBASE";
  v = itemValue(text, "LOCKING=", &found, token);
  if (found) s.locking = lockingOf(v);
  v = itemValue(text, "FILEOPENCACHE=", &found, token);
  if (found) {
    // Not a number from 0 to 65535: the item is ignored.
    unsigned number = 0;
    // The whole token must be a number: "12x" stops before the end and "70000" is over the limit,
    // so both leave the profile's value in place.
    auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), number);
    if (error == std::errc() && end == v.data() + v.size() && !v.empty() && number <= 0xFFFF) {
      s.fileOpenCache = static_cast<int32_t>(number);
    }
  }
  return s;
}

// The pool goes last because the connection record and its statement array are inside it. The two
// loops take the first entry each time, so they end only because dbfEndStatement and dbfCloseTable
// remove that entry from the connection.
void dbfCloseConnection(DbfConnection* connection) {
  selForgetTables(connection);
  while (connection->statementCount > 0) dbfEndStatement(connection->statements[0]);
  // The work file has no name (utlOpenWorkFile): closing it removes it.
  utlCloseWorkFile(connection->tempHandle);
  // A transaction still open ends without its changes: no log outlives its connection.
  dbfDropLogs(connection);
  while (connection->tables != nullptr) dbfCloseTable(&connection->tables, connection->tables);
  MEMTERM(connection->pool);
}

ZB_EXPORT int16_t DBCONNECT(uint32_t connectBlock, uint16_t /*mode*/, const char* connectString,
                            int16_t length, uint16_t, uint16_t, uint16_t, uint16_t) noexcept {
  // Only the low 16 bits carry the memory handle; the high half is ignored.
  const auto blockHandle = static_cast<win::HGLOBAL>(connectBlock & 0xFFFF);
  if (blockHandle == 0) return kDrvNullHandle;
  auto* block = static_cast<DrvConnectBlock*>(win::GlobalLock(blockHandle));
  if (block == nullptr) return kDrvNullHandle;
  // Releases the lock on every return path below, failures included.
  struct Unlock {
    win::HGLOBAL h;
    ~Unlock() { win::GlobalUnlock(h); }
  } unlock{blockHandle};

  MemPool pool = MEMINIT(0);
  if (pool == nullptr) return kDrvNoMemory;
  auto* connection = static_cast<DbfConnection*>(MEMALLOCZ(pool, sizeof(DbfConnection)));
  if (connection == nullptr) {
    MEMTERM(pool);
    return kDrvNoMemory;
  }

  DbfSettings settings;
  // The function is noexcept, so an error raised while reading the settings has to be caught here.
  // Whatever its cause, the caller gets the out-of-memory code.
  const bool failed = utlCatch([&] { settings = dbfReadSettings(connectString, length); });
  if (failed) {
    utlClearPendingError();
    MEMTERM(pool);
    return kDrvNoMemory;
  }
  DbfLibraryState& library = dbfLibrary();
  // The old character set, SQL and locking bits are cleared first, since OR alone could not switch
  // one off. Other bits stay, and the latest connection decides the defaults.
  library.defaults = static_cast<uint8_t>(
      (library.defaults & ~(kDefaultOem | kDefaultAnsiSql | kConnLockingBits)) |
      (settings.oem ? kDefaultOem : 0) | (settings.ansiSql ? kDefaultAnsiSql : 0) |
      settings.locking);

  connection->pool = pool;
  connection->newFileFormat = kFormatDbase4;
  // Each new connection starts with kConnLiveOnly set; the pack check box of the options dialog
  // can change it later.
  connection->flags = static_cast<uint8_t>((settings.oem ? kConnOem : 0) |
                                           (settings.ansiSql ? kConnAnsiSql : 0) |
                                           settings.locking | kConnLiveOnly);
  connection->modeFlags = kModeEscPolling;
  // The array starts with no entries, yet the check below needs a non-null address from this
  // zero-size request.
  connection->statements = static_cast<DbfStatement**>(MEMALLOC(pool, 0));
  connection->dataDirectory = dataDirectoryIn(pool);
  if (connection->statements == nullptr || connection->dataDirectory == nullptr) {
    MEMTERM(pool);
    return kDrvNoMemory;
  }
  char letters[kUtlStringBufferSize];
  // A text shorter than four letters is not copied, so the library keeps the letters it had.
  if (utlLoadString(letters, kStrLogicalLetters) >= 4) std::memcpy(library.logicalLetters, letters, 4);
  // Only an absent setting becomes 4; an explicit 0 stays 0.
  connection->fileOpenCache =
      settings.fileOpenCache < 0 ? 4 : static_cast<uint16_t>(settings.fileOpenCache);
  // Written last, so the block receives a handle only for a complete connection; on failure it is
  // left as it was.
  block->driverConnection = reinterpret_cast<DrvConnHandle>(connection);
  return kDrvOk;
}

ZB_EXPORT int16_t DBCLOSE(DrvConnHandle handle) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  if (connection == nullptr) return kDrvNullHandle;
  // Closing cannot fail half-way for the caller: errors of the files are dropped.
  if (utlCatch([&] { dbfCloseConnection(connection); })) {
    utlClearPendingError();
    // The error left dbfCloseConnection before its own MEMTERM, so the pool is released here.
    MEMTERM(connection->pool);
  }
  return kDrvOk;
}

// The buffer needs room for five bytes with either known item, and the source kind is written
// without a terminating zero. An unknown item leaves the buffer alone and still succeeds, with
// length 0.
ZB_EXPORT int16_t DBGETINFO(DrvConnHandle, uint16_t item, char* buffer, uint16_t* length) noexcept {
  *length = 0;
  if (item == kInfoSourceKind) {
    std::memcpy(buffer, "DBASE", 5);
    *length = 5;
  } else if (item == kInfoLogicalLetters) {
    char text[kUtlStringBufferSize];
    utlLoadString(text, kStrInfoLetters);
    std::memcpy(buffer, text, 5);
    *length = 4;
  }
  return kDrvOk;
}

namespace {

// Serves both tables below; the flag table's item field is not read.
struct CapabilityRow {
  uint16_t cls;
  uint32_t item;
  uint32_t answer;
};
// Class 12 properties; any other item answers 0.
constexpr CapabilityRow kProperties[] = {
    {12, 1, 0x27}, {12, 2, 0x22}, {12, 3, 0x2E}, {12, 4, 0x60}, {12, 5, 0x7B},
    {12, 6, 0x7D}, {12, 7, 1},    {12, 8, 1},    {12, 9, 0},    {12, 10, 1},
    {12, 11, 1},   {12, 12, 1},   {12, 15, 10},  {12, 26, (kDrvInterfaceVersion << 16) | 1},
};
// Flag classes: the whole set, masked by a non-zero item.
constexpr CapabilityRow kFlagSets[] = {{2, 0, 0x8009}, {3, 0, 0x0080}, {9, 0, 0x003F}};

}  // namespace

// Class 12 needs an exact item. A flag class returns its whole set for item 0, otherwise the asked
// bits it has: class 2 with item 1 gives 0x8009 & 1 = 1, with item 2 it gives 0.
ZB_EXPORT uint32_t DBGETCAPABILITY(DrvConnHandle, uint16_t cls, uint32_t item) noexcept {
  for (const CapabilityRow& row : kProperties) {
    if (row.cls == cls && row.item == item) return row.answer;
  }
  for (const CapabilityRow& row : kFlagSets) {
    if (row.cls == cls) return item == 0 ? row.answer : row.answer & item;
  }
  return 0;
}

void dbfLibraryStart() {
  static bool started = false;
  if (started) return;
  // Set before the work, so a call made during start-up returns at once instead of registering
  // twice.
  started = true;
  dbfRegisterStrings(utlOwnInstance());
  dbfRegisterDialogs(utlOwnInstance());
  idxLibraryStart();
  utlInitCollation();
}
