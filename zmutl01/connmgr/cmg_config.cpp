// "ZBX.INI" as the connection manager checks and repairs it (CMGVERIFYINI), and the table of the
// drivers it knows by name. The file is changed only after the user agreed, except that the values
// of the "SQLCONNECT" section are always rewritten in upper case.
#include "zmutl01/connmgr/cmg_config.h"

#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "zmutl01/connmgr/cmg_ask.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/connmgr/drv_library.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_cmg.h"

// Checks the "SQLCONNECT" section against the drivers in this table, then fills in an empty
// section or mends an existing one. CMGVERIFYINI runs readSection first; it fills a Marks record
// and returns the key count, which picks the path: zero leads to setUpNew, anything else to
// repair. Marks is indexed by the row order of this table, so all steps share the same positions.
// Both paths return 0 after writing the settings and 3 when they give up, and then the keys
// outside "SQLCONNECT" are untouched.
const CmgKnownDriver kCmgKnownDrivers[kKnownDriverCount] = {
    {"ZBDBF", 21110, "DBF", 0x19}, {"ZBTXT", 21111, "TXT", 0x11}, {"ZBXLS", 21112, "XLS", 0x11},
    {"ZBBTR", 21119, "DTA", 0x01}, {"ZBPDX", 21113, "DB", 0x19},  {"ZBSS", 21115, nullptr, 0},
    {"ZBORA", 21116, nullptr, 0},  {"ZBDBM", 21127, nullptr, 0},  {"ZBDB2", 21117, nullptr, 0},
    {"ZBGUP", 21123, nullptr, 0},  {"ZBINF", 21124, nullptr, 0},  {"ZBING", 21120, nullptr, 0},
    {"ZBPRO", 21125, nullptr, 0},  {"ZBTDM", 21126, nullptr, 0},  {"ZBXDB", 21121, nullptr, 0},
    {"ZBXQL", 21118, nullptr, 0},
};

const CmgKnownDriver* cmgFindKnownDriver(const char* name) {
  for (const CmgKnownDriver& d : kCmgKnownDrivers)
    if (name != nullptr && utlStrCmpI(d.base, name) == 0) return &d;
  return nullptr;
}

namespace {

constexpr const char* kSection = "SQLCONNECT";
constexpr int kListSize = 512;
constexpr int kValueSize = 512;
constexpr int kShortSize = 80;
constexpr size_t kNotedNamesLimit = 1431;
constexpr const char* kDbaseBase = "ZBDBF";

// One slot per row of kCmgKnownDrivers. The found array is filled and read by setUpNew alone;
// listed and sourceName go from readSection to repair, and a sourceName means something only where
// listed is true.
struct Marks {
  bool found[kKnownDriverCount] = {};
  bool listed[kKnownDriverCount] = {};
  char sourceName[kKnownDriverCount][kShortSize] = {};
};

bool isDbase(const CmgKnownDriver& d) { return std::strcmp(d.base, kDbaseBase) == 0; }
bool isFileSource(const CmgKnownDriver& d) { return (d.flags & kKnownFileSource) != 0; }

// An empty value is passed on as null, which makes the profile call delete the key, so no line
// without a value is left behind.
void write(const char* section, const char* key, const char* value) {
  win::WritePrivateProfileString(section, key, value != nullptr && value[0] != '\0' ? value
                                                                                  : nullptr,
                                 kCmgIniFile);
}

void appendName(char* list, const char* name) {
  // The 2 covers the comma and the terminator; list must be a buffer of kValueSize bytes. With 500
  // characters in the list a name of 10 still fits (500 + 10 + 2 = 512), while one of 11 is left
  // out whole instead of being cut.
  if (std::strlen(list) + std::strlen(name) + 2 > kValueSize) return;
  if (list[0] != '\0') std::strcat(list, ",");
  std::strcat(list, name);
}

// Upper-cases every value of the section and notes which known drivers it names. Returns the
// number of keys.
int readSection(Marks& m) {
  char keys[kListSize];
  // A null key asks for the names of the section's keys, each ended by a NUL and the list by an
  // empty name. The loop walks this copy, so rewriting values does not disturb it.
  win::GetPrivateProfileString(kSection, nullptr, "", keys, sizeof keys, kCmgIniFile);
  int count = 0;
  size_t noted = 0;
  for (const char* key = keys; *key != '\0'; key += std::strlen(key) + 1, ++count) {
    char value[kValueSize];
    win::GetPrivateProfileString(kSection, key, "", value, sizeof value, kCmgIniFile);
    // Must come before the comparison below, which is exact while the table's bases are in
    // capitals: "zbdbf" matches only once it has become "ZBDBF".
    win::AnsiUpper(value);
    win::WritePrivateProfileString(kSection, key, value, kCmgIniFile);
    if (noted >= kNotedNamesLimit) continue;
    for (int i = 0; i < kKnownDriverCount; ++i) {
      if (std::strcmp(value, kCmgKnownDrivers[i].base) != 0) continue;
      m.listed[i] = true;
      // When two keys name the same driver, the later key replaces the earlier source name.
      utlStrCopyN(m.sourceName[i], key, kShortSize);
      noted += std::strlen(key);
    }
  }
  return count;
}

// A new installation: lists every driver whose library is present.
int16_t setUpNew(Marks& m, const char* app) {
  bool any = false;
  for (int i = 0; i < kKnownDriverCount; ++i) {
    char base[kCmgBaseNameSize];
    utlStrCopyN(base, kCmgKnownDrivers[i].base, sizeof base);
    if (win::HINSTANCE lib = cmgLoadLibrary(base); lib != nullptr) {
      win::FreeLibrary(lib);
      m.found[i] = any = true;
    }
  }
  // With no library present the user is not asked, since there would be nothing to list.
  if (!any || !cmgAskYesNo(kCmgStrWarning, kCmgMsgIniErrors)) return 3;
  char noLogon[kValueSize] = "";
  for (int i = 0; i < kKnownDriverCount; ++i) {
    if (!m.found[i]) continue;
    const CmgKnownDriver& d = kCmgKnownDrivers[i];
    char name[kUtlStringBufferSize];
    utlLoadString(name, d.sourceNameId);
    write(kSection, name, d.base);
    if (isFileSource(d)) appendName(noLogon, name);
    if (d.extension != nullptr) write(d.base, "Extension", d.extension);
    if (isDbase(d)) write(d.base, "Compatibility", "ANSI");
  }
  write(app, "NoLogon", noLogon);
  write(app, "Connect", nullptr);
  return 0;
}

// True when a token of the NoLogon list equals name; *bad on a tokenizer error.
bool listHas(const char* list, const char* name, bool* bad) {
  const char* p = list;
  while (true) {
    char token[kTokenBufferSize];
    if (tokNextToken(token, &p, kTokModeSqlName | kTokKeepCaseFlag | kTokReturnErrorsFlag) != 0) {
      *bad = true;
      return false;
    }
    // An empty token marks the end of the list, so an empty list gives false without an error.
    if (token[0] == '\0') return false;
    if (utlStrCmpI(token, name) == 0) return true;
  }
}

bool sectionValueEmpty(const char* section, const char* key) {
  char value[kShortSize];
  win::GetPrivateProfileString(section, key, "", value, sizeof value, kCmgIniFile);
  return value[0] == '\0';
}

// An existing installation: the NoLogon list, the Connect source and the drivers' sections.
int16_t repair(Marks& m, const char* app) {
  bool fix = false, fixDrivers = false, bad = false;
  char connect[kShortSize];
  win::GetPrivateProfileString(app, "Connect", "", connect, sizeof connect, kCmgIniFile);
  if (connect[0] != '\0') {
    bool known = false;
    for (int i = 0; i < kKnownDriverCount; ++i)
      known |= m.listed[i] && utlStrCmpI(connect, m.sourceName[i]) == 0;
    // Connect may only name a source that readSection noted for a known driver. Any other name is
    // emptied here, and write then deletes the line.
    if (!known) {
      fix = true;
      connect[0] = '\0';
    }
  }
  char oldList[kShortSize];
  win::GetPrivateProfileString(app, "NoLogon", "", oldList, sizeof oldList, kCmgIniFile);
  char newList[kValueSize] = "";
  for (int i = 0; i < kKnownDriverCount; ++i) {
    const CmgKnownDriver& d = kCmgKnownDrivers[i];
    if (!m.listed[i] || !isFileSource(d)) continue;
    // The new list is built from the section alone, so old names that belong to no listed file
    // source drop out. Only a missing name, not an extra one, sets fix.
    appendName(newList, m.sourceName[i]);
    if (!listHas(oldList, m.sourceName[i], &bad)) fix = true;
    if (bad) return 3;
    if (d.extension != nullptr && sectionValueEmpty(d.base, "Extension")) fixDrivers = true;
    if (isDbase(d) && sectionValueEmpty(d.base, "IndexExtension")) fixDrivers = true;
  }
  if ((fix || fixDrivers) && !cmgAskYesNo(kCmgStrWarning, kCmgMsgIniErrors)) return 3;
  write(app, "NoLogon", newList);
  write(app, "Connect", connect);
  if (!fixDrivers) return 0;
  // One gap is enough to rewrite the sections of all listed file sources: an Extension goes back
  // to the table's default even where another value stood.
  for (int i = 0; i < kKnownDriverCount; ++i) {
    const CmgKnownDriver& d = kCmgKnownDrivers[i];
    if (!m.listed[i] || !isFileSource(d)) continue;
    if (d.extension != nullptr) write(d.base, "Extension", d.extension);
    if (isDbase(d)) {
      write(d.base, "IndexExtension", "NDX,MDX");
      write(d.base, "Compatibility", "ANSI");
    }
  }
  return 0;
}

}  // namespace

ZB_EXPORT int16_t CMGVERIFYINI(const char* appSection) noexcept {
  const char* app = appSection != nullptr && appSection[0] != '\0' ? appSection
                                                                  : kCmgDefaultAppSection;
  Marks marks;
  return readSection(marks) == 0 ? setUpNew(marks, app) : repair(marks, app);
}
