// DBSETOPTION and DBGETOPTION options (see dbf_options.h).
#include "zbdbf01/sql/options/dbf_options.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/profile.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/sql/statement/dbf_current_row.h"
#include "zbdbf01/sql/statement/dbf_from_text.h"
#include "zbdbf01/sql/options/dbf_options_index.h"
#include "zbdbf01/sql/statement/dbf_restriction.h"
#include "zbdbf01/sql/options/dbf_row_options.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/sql/change/change_compile_internal.h"
#include "zbdbf01/sql/select/sel_date_escape.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_range.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_global_block.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_number.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_driver.h"

namespace {

// Sets and answers the numbered options of a connection and its statements. dbfSetOption reads its
// value as a number or as a pointer to a record, depending on the option, and passes it to a
// helper; dbfGetOption answers plain numbers. Connection settings live in flags, modeFlags and
// newFileFormat, and statements and table uses made later copy some of those flags. Options that
// change which records are selected, or their order, finish with dbfResetStatement, which drops
// positions, ranges and results so that nothing read under the old setting is delivered.
constexpr const char* kProfileName = "ZBX.INI";
constexpr uint16_t kSqlTypeDecimal = 3;
constexpr uint16_t kSqlTypeNumber = 1000;

// Turns a missing statement into an error, so that the helpers can work with a reference.
DbfStatement& needStatement(DbfStatement* statement) {
  if (statement == nullptr) utlRaise(kMsgInvalidParameter);
  return *statement;
}

// ---- connection settings

uint16_t numberOf(const char* text) {
  // Choices are numbered from 1. Three is the largest of them, and settings with two choices
  // refuse 3 themselves.
  const uint32_t n = utlParseULong(text);
  if (n == 0 || n > 3) utlRaise(kMsgInvalidParameter);
  return static_cast<uint16_t>(n);
}

// A missing array, a null entry and an empty text all count as not given. The index is not
// checked, so the array must have an entry for each index the kind reads.
bool given(const DbfDialogTexts& r, int i) {
  return r.texts != nullptr && r.texts[i] != nullptr && r.texts[i][0] != '\0';
}

void setCharSet(DbfConnection* c, const char* text) {
  const uint16_t n = numberOf(text);
  if (n > 2) utlRaise(kMsgInvalidParameter);
  // Choice 2 turns OEM on and 1 turns it off; in setCompatibility it is choice 1 that sets the
  // flag.
  c->flags = static_cast<uint8_t>(n == 2 ? c->flags | kConnOem : c->flags & ~kConnOem);
}

void setCompatibility(DbfConnection* c, const char* text) {
  const uint16_t n = numberOf(text);
  if (n > 2) utlRaise(kMsgInvalidParameter);
  c->flags = static_cast<uint8_t>(n == 1 ? c->flags | kConnAnsiSql : c->flags & ~kConnAnsiSql);
}

void setFileFormat(DbfConnection* c, const char* text) {
  // The choices 1 to 3 become the format numbers 2 to 4.
  c->newFileFormat = static_cast<uint16_t>(numberOf(text) + 1);
}

void restoreDefaults(DbfConnection* c, uint16_t kind) {
  const uint8_t defaults = dbfLibrary().defaults;
  c->flags &= static_cast<uint8_t>(~(kConnOem | kConnAnsiSql | kConnLiveOnly));
  // The default bits go into the connection's flags unshifted, so the kDefault constants must have
  // the same values as their kConn counterparts.
  c->flags |= static_cast<uint8_t>(defaults & (kDefaultOem | kDefaultAnsiSql));
  // Kind 3 is the one that starts without live-only; its own dialog text can turn it on.
  if (kind != 3) c->flags |= kConnLiveOnly;
  c->newFileFormat = kFormatDbase4;
}

void applyDialogTexts(DbfConnection* c, const DbfDialogTexts& r) {
  // The defaults come first, so a text that is not given leaves its setting at the default instead
  // of at the connection's previous value.
  restoreDefaults(c, r.kind);
  auto text = [&](int i) { return r.texts[i]; };
  switch (r.kind) {
    case 0: {
      if (given(r, 0)) setCharSet(c, text(0));
      if (given(r, 1)) setCompatibility(c, text(1));
      if (!given(r, 2)) break;
      // Works on a copy because utlIsTrueText changes its text to capitals in place.
      std::string setDefault = text(2);
      // Only the settings given in this dialog become defaults.
      if (utlIsTrueText(setDefault.data())) dbfWriteDefaults(c, given(r, 0), given(r, 1));
      break;
    }
    case 1:
      if (given(r, 0)) setCharSet(c, text(0));
      break;
    case 2:
      if (given(r, 0)) setFileFormat(c, text(0));
      if (given(r, 1)) setCharSet(c, text(1));
      break;
    case 3: {
      if (given(r, 0)) setFileFormat(c, text(0));
      if (given(r, 1)) {
        std::string pack = text(1);
        c->flags = static_cast<uint8_t>(utlIsTrueText(pack.data()) ? c->flags | kConnLiveOnly
                                                                   : c->flags & ~kConnLiveOnly);
      }
      if (given(r, 2)) setCharSet(c, text(2));
      break;
    }
    default:
      utlRaise(kMsgInvalidParameter);
  }
}

// Sizes of numeric columns: {SQL type, size, decimals[, new decimals]}, changed in place.
void sizeOption(uint16_t option, uint16_t* r) {
  // Other SQL types are left as they are.
  if (r[0] != kSqlTypeDecimal && r[0] != kSqlTypeNumber) return;
  uint16_t decimals = r[2];
  // Adds the place of the decimal point: size 8 with 2 decimals becomes 9. Option 0x4037 does the
  // reverse, from 9 back to 8.
  if (option == 0x4036) {
    if (decimals != 0) ++r[1];
    return;
  }
  if (option == 0x4037) {
    if (decimals != 0) --r[1];
  } else {
    // With new decimals the size changes only when the point appears or goes: size 8 without
    // decimals becomes 7 with 2, and size 7 with 2 decimals becomes 8 with none.
    decimals = r[3];
    if (r[2] == 0 && decimals != 0) --r[1];
    if (r[2] != 0 && decimals == 0) ++r[1];
  }
  // At least one place must remain besides the decimals: size 3 changed from 0 to 2 decimals drops
  // to 2 and is refused.
  if (r[1] <= decimals) utlRaise(kMsgDecimalWidth);
}

// ---- statement options

void setRecordSelection(DbfStatement& s, uintptr_t value) {
  // 0 selects live records, 1 deleted ones and any other value both. selectionOf maps the flags
  // back to 0, 1 and 2.
  const uint8_t wanted = value == 0 ? kUseWantLive : value == 1 ? kUseWantDeleted
                                                                : kUseWantLive | kUseWantDeleted;
  for (DbfTableUse* use = s.tableUses; use != nullptr; use = use->next) {
    use->selectFlags = static_cast<uint8_t>((use->selectFlags & ~(kUseWantLive | kUseWantDeleted)) | wanted);
  }
  dbfResetStatement(&s);
}

void setOrder(DbfStatement& s, const char* text) {
  // Cleared first, so a failed allocation leaves the statement without an order. A null text just
  // removes the order.
  s.orderText = nullptr;
  if (text != nullptr) {
    const size_t n = std::strlen(text) + 1;
    s.orderText = static_cast<char*>(MEMALLOC(s.pool, static_cast<uint32_t>(n)));
    if (s.orderText == nullptr) utlRaise(kMsgNotEnoughMemory);
    std::memcpy(s.orderText, text, n);
  }
  dbfResetStatement(&s);
}

void answerReadOnly(DbfStatement& s, DrvColumnAnswerRecord* r) {
  // The column counts as read-only until proven otherwise: it must exist, have no code of its own
  // and belong to a table that is open for writing. Column numbers start at 1.
  r->answer = 1;
  if (r->column == 0 || r->column > s.columnCount) return;
  const DbfColumn& c = s.columns[r->column - 1];
  if (c.code == nullptr && c.tableUse != nullptr && !(c.tableUse->table->flags & kTableReadOnly)) r->answer = 0;
}

// Uses are numbered from 1 in list order; 0 or a number past the end raises, so callers get a use
// in any case.
DbfTableUse* nthUse(DbfStatement& s, uint16_t n) {
  DbfTableUse* use = s.tableUses;
  for (uint16_t i = 1; use != nullptr && i < n; ++i) use = use->next;
  if (n == 0 || use == nullptr) utlRaise(kMsgInvalidParameter);
  return use;
}

// The field names of the n-th table use, NUL-separated with one more NUL behind, in a block.
void fieldNames(DbfStatement& s, DrvColumnNamesRecord* r) {
  const DbfTableUse* use = nthUse(s, r->tableNumber);
  const DbfTable* t = use->table;
  std::string names;
  for (uint16_t f = 0; f < t->fieldCount; ++f) {
    std::string name = t->fields[f].name;
    // The conversion maps byte to byte, so the name keeps its length and can be converted in
    // place.
    if (use->selectFlags & kUseOem) win::OemToAnsi(name.c_str(), name.data());
    names.append(name).push_back('\0');
  }
  // Two fields A and B give A, NUL, B, NUL, NUL; a table without fields gives a single NUL.
  names.push_back('\0');
  auto* block = static_cast<char*>(dbfGlobalAlloc(static_cast<uint32_t>(names.size())));
  std::memcpy(block, names.data(), names.size());
  *r->text = block;
}

void setCountKept(DbfStatement& s, uintptr_t value) {
  DbfTableUse* use = nthUse(s, 1);
  if (value != 0) {
    dbfWriteCount(use->table);
    return;
  }
  // Zero starts the count afresh and marks the statement as a counted scan, the same flag that
  // executePack sets on its inner statement.
  use->table->recordCount = 0;
  s.flags |= kStmtCountedScan;
}

// Reads every table of the statement and its UNION members afresh: what other programs wrote,
// and their record counts. Reset first, so that a failed open leaves the statement pending.
void refresh(DbfStatement& s) {
  dbfResetStatement(&s);
  for (DbfStatement* part = &s; part != nullptr; part = part->nextPart) {
    for (DbfTableUse* use = part->tableUses; use != nullptr; use = use->next) {
      dbfReopenTable(use->table);
      dbfReadCount(use);
    }
  }
}

void toggleDistinct(DbfStatement& s) {
  for (DbfStatement* part = &s; part != nullptr; part = part->nextPart) {
    // Flips the flag, so a second call brings back the first state.
    part->flags ^= kStmtDistinct;
    part->flags |= kStmtExecutePending;
    // A member that is now distinct, or that is grouped, keeps its counters. For the others the
    // known row count and the progress of delivery no longer hold and start again.
    if ((part->flags & kStmtDistinct) || (part->flags & kStmtGrouped)) continue;
    part->rowCount = -1;
    part->currentRow = 0;
    part->rowsDelivered = part->mapRowsConsumed = part->mapRowsKnown = part->mapRowsStored = 0;
  }
}

void releaseReadLocks(DbfStatement& s) {
  for (DbfTableUse* use = s.tableUses; use != nullptr; use = use->next) {
    // Uses without record locking are passed over, so their locks stay as they are.
    if (use->stateFlags & kStateRecordLocking) lockReleaseStatement(use, kLockRead);
  }
}

void translateInPlace(char* text) {
  if (text == nullptr) return;
  const std::string translated = selTranslateDateEscapes(text);
  // The translation is never longer than the escape it replaces.
  std::memcpy(text, translated.c_str(), translated.size() + 1);
}

// 0: a CREATE TABLE statement makes its table under the work name (X.D$F); 1: the work copy of
// the statement's first table takes the place of its target.
void workCopy(DbfConnection* c, DbfStatement& s, uintptr_t value) {
  if (value == 1) return dbfSwapWorkCopy(c, &s);
  // The renaming must come between compiling and running, because executeCreateTable makes the
  // file under whatever name the change record holds by then.
  if (s.kind != kStmtCreateTable || s.change == nullptr) utlRaise(kMsgInvalidParameter);
  char* name = s.change->tableName;
  const size_t n = std::strlen(name);
  if (n >= 2) name[n - 2] = '$';
}

// 0x4016: the operation in the low word, the entry count of a new list in the high word.
void deleteListOption(DbfStatement& s, uintptr_t value) {
  const auto operation = static_cast<uint16_t>(value & 0xFFFF);
  DbfTableUse* use = s.tableUses;
  // Operation 0 clears the deleted state of the first use before the list is worked on, unless
  // deleted records are wanted too.
  if (operation == 0 && use != nullptr && !(use->selectFlags & kUseWantDeleted)) {
    use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  }
  selDeleteList(&s, operation, static_cast<uint32_t>((value >> 16) & 0xFFFF));
  // Inside a transaction the record locks are kept; outside one, operation 0 ends by releasing
  // both the write and the read lock of the first use's record.
  const bool logged = (s.connection->modeFlags & kModeInTransaction) != 0;
  if (operation == 0 && !logged && use != nullptr && (use->stateFlags & kStateRecordLocking)) {
    lockReleaseRecord(use, kLockWrite);
    lockReleaseRecord(use, kLockRead);
  }
}

}  // namespace

// Puts the statement and its UNION members back to the state before reading. The uses are rewound
// first, member by member; the results are then reset once, through the first statement.
void dbfResetStatement(DbfStatement* statement) {
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
    for (DbfTableUse* use = part->tableUses; use != nullptr; use = use->next) {
      use->currentRecord = 0;
      use->recordLimit = 0;
      use->scanPos = 0;
      selRangeFree(use);
      if (use->index == nullptr) continue;
      // An index the range analysis chose goes with the range; one chosen by name stays.
      if (use->indexChosen != 0) {
        // The flag is cleared together with the index, so that an index set by name afterwards is
        // not mistaken for a chosen one.
        idxSetControlling(use, nullptr, 0);
        use->indexChosen = 0;
      } else {
        idxSetControlling(use, use->index, use->indexTag);
      }
    }
  }
  selResetResults(statement);
}

void dbfWriteDefaults(DbfConnection* c, bool charSet, bool compatibility) {
  DbfLibraryState& library = dbfLibrary();
  if (charSet) {
    // The old bit is removed before the connection's setting is put in, so a default can be turned
    // off as well as on.
    library.defaults = static_cast<uint8_t>((library.defaults & ~kDefaultOem) | (c->flags & kConnOem ? kDefaultOem : 0));
  }
  if (compatibility) {
    library.defaults = static_cast<uint8_t>((library.defaults & ~kDefaultAnsiSql) |
                                            (c->flags & kConnAnsiSql ? kDefaultAnsiSql : 0));
  }
  char section[kUtlStringBufferSize];
  utlLoadString(section, kStrSectionName);
  // Both entries are written even when one setting changed; the other gets the library's present
  // default.
  win::WritePrivateProfileString(section, "CharSet", (library.defaults & kDefaultOem) ? "IBMPC" : "ANSI",
                                 kProfileName);
  win::WritePrivateProfileString(section, "Compatibility",
                                 (library.defaults & kDefaultAnsiSql) ? "ANSI" : "DBASE", kProfileName);
}

// Changes the text itself to capitals, so the caller needs a writable copy if the original
// matters. Only the start counts: "1", "true" and "on" are true, while "off" and an empty text are
// false.
uint16_t utlIsTrueText(char* text) {
  win::AnsiUpper(text);
  return text[0] == '1' || text[0] == 'T' || (text[0] == 'O' && text[1] == 'N') ? 1 : 0;
}

void dbfSetOption(DbfConnection* c, DbfStatement* statement, uint16_t option, uintptr_t value) {
  // Meaningful only for options whose value is a pointer; the others read value as a number and
  // leave this unused.
  auto* record = reinterpret_cast<void*>(value);
  switch (option) {
    case 0x4001: {
      DbfStatement& s = needStatement(statement);
      s.flags = static_cast<uint16_t>(value != 0 ? s.flags | kStmtLogicalCodes : s.flags & ~kStmtLogicalCodes);
      break;
    }
    case 0x4002: setRecordSelection(needStatement(statement), value); break;
    case 0x4003:
    case 0x4004: setOrder(needStatement(statement), static_cast<const char*>(record)); break;
    case 0x4005:
    case 0x4006: dbfSetRestriction(&needStatement(statement), static_cast<const char*>(record), option == 0x4006); break;
    case 0x4007: refresh(needStatement(statement)); break;
    case 0x4009: {
      auto* r = static_cast<DrvFromClauseRecord*>(record);
      *r->text = dbfFromTextBlock(&needStatement(statement), r->word != 0);
      break;
    }
    case 0x400C:
    case 0x400D:
    case 0x400E:
    case 0x400F:
    case 0x4010:
    case 0x4021:
    case 0x4022:
    case 0x4023:
    // The statement is passed on unchecked here, so it may be null on arrival.
    case 0x4024: dbfIndexOption(c, statement, option, record); break;
    case 0x4030: dbfLockRow(&needStatement(statement)); break;
    case 0x400A: dbfSetRowField(&needStatement(statement), *static_cast<const DrvColumnValueRecord*>(record)); break;
    case 0x400B: dbfWriteRow(&needStatement(statement)); break;
    case 0x4012: dbfInsertRow(&needStatement(statement), static_cast<int32_t*>(record)); break;
    case 0x4016: deleteListOption(needStatement(statement), value); break;
    case 0x402A: stmtDropTable(c, static_cast<const char*>(record)); break;
    case 0x4013: answerReadOnly(needStatement(statement), static_cast<DrvColumnAnswerRecord*>(record)); break;
    case 0x4014:
      c->flags = static_cast<uint8_t>(value != 0 ? c->flags | kConnReadOnly : c->flags & ~kConnReadOnly);
      break;
    case 0x4015: applyDialogTexts(c, *static_cast<const DbfDialogTexts*>(record)); break;
    case 0x4018: restoreDefaults(c, static_cast<uint16_t>(value)); break;
    case 0x4019: workCopy(c, needStatement(statement), value); break;
    case 0x4026: fieldNames(needStatement(statement), static_cast<DrvColumnNamesRecord*>(record)); break;
    case 0x4029: setCountKept(needStatement(statement), value); break;
    case 0x402B: dbfFlush(nthUse(needStatement(statement), 1)->table); break;
    case 0x4031: translateInPlace(static_cast<char*>(record)); break;
    case 0x4032: c->modeFlags |= kModeTransactions; break;
    case 0x4036:
    case 0x4037:
    case 0x4038: sizeOption(option, static_cast<uint16_t*>(record)); break;
    case 0x4040: toggleDistinct(needStatement(statement)); break;
    case 0x4043: releaseReadLocks(needStatement(statement)); break;
    case 0x4045: dbfSetCurrentRow(&needStatement(statement), static_cast<uint32_t>(value)); break;
    case 0x4044:
      c->modeFlags = static_cast<uint8_t>(value != 0 ? c->modeFlags | kModeEscPolling : c->modeFlags & ~kModeEscPolling);
      break;
    // Unknown options are ignored without an error.
    default:
      break;
  }
}

namespace {

int32_t selectionOf(const DbfStatement* s) {
  if (s == nullptr || s->tableUses == nullptr) return 0;
  // Looks at the first use alone, which is enough after setRecordSelection because it gives all
  // uses of the statement the same selection.
  const uint8_t f = s->tableUses->selectFlags & (kUseWantLive | kUseWantDeleted);
  return f == kUseWantDeleted ? 1 : f == (kUseWantLive | kUseWantDeleted) ? 2 : 0;
}

// The known row count, or the product of the record counts of every use of every member.
int32_t estimateRows(DbfStatement* s) {
  if (s == nullptr) return -1;
  if (s->rowCount >= 0) return s->rowCount;
  uint64_t product = 1;
  // A count that cannot be read, or a product that grows too large, becomes the answer -1 instead
  // of an error for the caller.
  bool failed = utlCatch([&] {
    for (DbfStatement* part = s; part != nullptr; part = part->nextPart) {
      for (DbfTableUse* use = part->tableUses; use != nullptr; use = use->next) {
        const uint32_t n = dbfReadCount(use);
        // An empty table counts as one row, so tables of 100 and 0 records give an estimate of
        // 100.
        product *= n == 0 ? 1 : n;
        // Checked after each factor, so the product never exceeds 31 bits before the next 32-bit
        // count is multiplied in and cannot overflow 64 bits. Two tables of 50000 records give
        // 2500000000, which is over the limit. The raise serves to leave both loops at once.
        if (product > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) utlRaise(kMsgOutOfMemory);
      }
    }
  });
  if (failed) {
    utlClearPendingError();
    return -1;
  }
  return static_cast<int32_t>(product);
}

}  // namespace

// A missing statement does not raise here as it does in dbfSetOption: the row estimate answers -1
// and the other options 0, as does an unknown option.
int32_t dbfGetOption(DbfConnection*, DbfStatement* s, uint16_t option) {
  switch (option) {
    case 0x4002: return selectionOf(s);
    case 0x4008: return estimateRows(s);
    case 0x4020: return s != nullptr && (s->flags & kStmtAnsiSql) ? 1 : 0;
    case 0x4027:
      return s != nullptr && s->tableUses != nullptr && (s->tableUses->stateFlags & kStateDeleted) ? 1 : 0;
    default: return 0;
  }
}
