// Statements: executing SQL on a connection handle, the fetch options, binding columns to the
// caller's buffers, fetching by direction or record number, counting, and ending. A statement is
// a cursor of the cursor engine with the API's header in front of it; the API counts records
// itself (the current record) and asks the cursor for that row.
#include <algorithm>
#include <cstring>

#include "zblink/api/api_catalog.h"
#include "zblink/api/api_error.h"
#include "zblink/api/api_literals.h"
#include "zblink/api/api_messages.h"
#include "zblink/api/api_statement.h"
#include "zblink/include/zblink.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Without this bit fetchChecks refuses the previous and random directions, so a new statement,
// whose options are 0, runs forwards.
constexpr uint32_t kOptionRandom = 0x01;
constexpr uint32_t kOptionLog = 0x02;

// The first word of the text, after blanks, is SELECT (in any case).
bool isSelect(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  // Seven places, so that a seventh letter is still counted: SELECTED stops at n = 7 and fails the
  // test for 6. Clearing bit 0x20 makes ASCII letters upper case, as 's' (0x73) becomes 'S'
  // (0x53). A text that opens with a bracket gives n = 0 and is taken as no SELECT, so execute may
  // drain pending results before it.
  char word[7] = {};
  size_t n = 0;
  while (n < 7 && ((*text >= 'A' && *text <= 'Z') || (*text >= 'a' && *text <= 'z')))
    word[n++] = static_cast<char>(*text++ & ~0x20);
  return n == 6 && !((*text >= 'A' && *text <= 'Z') || (*text >= 'a' && *text <= 'z')) &&
         std::memcmp(word, "SELECT", 6) == 0;
}

// Takes over the cursor: it either belongs to the returned handle or, when the table is full, is
// closed here. The caller must not touch it after a return of 0.
int16_t newStatement(uint16_t slot, int16_t hdbc, SqlCursor* cursor, int32_t count) {
  const int16_t handle = apiAllocHandle(slot, kApiStatement);
  if (handle == 0) {
    apiSetError(slot, kMsgHandleTableFull);
    SQLCLOSE(cursor);
    return 0;
  }
  ApiHandle& h = gApiHandles[handle];
  h.cursor = cursor;
  h.connection = cursor->conn;
  // A new statement has no current record yet. While kApiNotFetched stands, ZBBINDCOL and
  // ZBFETCHSETOPTIONS are still allowed; fetchChecks takes it away.
  h.flags |= kApiNoCurrent | kApiNotFetched;
  // The header lies in the extra area that execute asked SQLOPEN for. It is cleared here before
  // use, which sets the current record, the column counter and the fetch options to 0.
  ApiStmtHeader* header = apiHeader(cursor);
  *header = ApiStmtHeader{};
  // apiCloseStatements finds the statements of a connection by this number.
  header->hdbc = static_cast<uint16_t>(hdbc);
  header->lastLength = -1;
  // A statement with result columns has modified nothing, so the count from SQLEXECUTE is kept
  // just for the others.
  header->modifiedCount = cursor->columnCount > 0 ? 0 : static_cast<uint32_t>(count);
  return handle;
}

// Returns the new handle, or 0 with the error in the slot. Each way out after SQLOPEN closes the
// cursor or passes it to newStatement. The literals object must live until the cursor is bound,
// because text() may point into its copy and bind() reads its list.
int16_t execute(uint16_t slot, int16_t hdbc, const char* sql) {
  CmgConnection* conn = gApiHandles[hdbc].connection;
  ApiLongLiterals literals(slot, conn->dialect, sql);
  if (!literals.ok()) return 0;
  const char* text = literals.text();
  // A connection with this flag has its open results read to the end before any statement; one
  // limited to a single result set needs that just for statements other than SELECT. The flush
  // returns the slot's error code, which apiCheckHandle cleared at the start of the call, so an
  // old error cannot stop the statement here.
  if ((conn->flags & kConnDrainBeforeStmt) != 0 && apiFlushPendingResults(slot, hdbc) != 0) return 0;
  if (apiOneResultSet(conn) && !isSelect(text) && apiFlushPendingResults(slot, hdbc) != 0) return 0;
  // A driver's warning (an index the table names that is not there) lets the statement run: the
  // program reads it with zbErr after the handle is given.
  SqlCursor* cursor = SQLOPEN(conn, 0, text, kSqlOpenParse, sizeof(ApiStmtHeader),
                              sizeof(ApiColumnHeader));
  // The order of the tests matters: bind runs only with a cursor that opened without failure. A
  // null cursor that left no error is recorded as -3, so that the caller never gets 0 without a
  // reason.
  if (apiTakeCmgFailure(slot) || cursor == nullptr || !literals.bind(cursor)) {
    if (gApiPrograms[slot].errorCode == 0) apiSetError(slot, kApiNoMemory);
    if (cursor != nullptr) SQLCLOSE(cursor);
    return 0;
  }
  // Matches the fetch options of 0 that newStatement sets; ZBFETCHSETOPTIONS changes both
  // together.
  SQLLOGOPTIONS(cursor, kSqlLogOff);
  const int32_t count = SQLEXECUTE(cursor);
  if (apiTakeCmgFailure(slot)) {
    SQLCLOSE(cursor);
    return 0;
  }
  return newStatement(slot, hdbc, cursor, count);
}

// Copies the current row into the bound buffers.
void copyBound(SqlCursor* c) {
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    const ApiColumnHeader* bound = apiColumnHeader(c, i);
    const SqlColumn* col = c->columns[i];
    // Types 1, 2 and 8 get a terminator. ZBBINDCOL tests the same three when it takes one byte off
    // the size, so the two lists must stay alike or the terminator would land past the buffer.
    const bool text = col->type == 1 || col->type == 2 || col->type == 8;
    auto* buffer = static_cast<char*>(bound->buffer);
    int32_t reported = 0;
    int32_t copied = 0;
    // Nothing is copied for a null, so a text buffer becomes the empty string while the length
    // tells null from empty.
    if (col->length == kSqlLengthNull) {
      reported = kSqlLengthNull;
    } else if (buffer == nullptr) {
      reported = col->length > 0 ? -1 : 0;  // bound to nothing: the value never fits
    } else if ((col->type == 1 || col->type == 2) && col->displaySize > kSqlShortValueMax) {
      // The cursor takes the room as 16 bits, so one fetch delivers at most 65535 bytes of a long
      // value. The call changes room to the number of bytes it delivered, which is where the
      // terminator goes.
      auto room = static_cast<uint16_t>(std::min<int32_t>(bound->size, 0xFFFF));
      const int16_t rc = SQLGETSOMEMEMO(c, static_cast<uint16_t>(i + 1), buffer, &room, 0);
      copied = room;
      reported = rc != 0 ? rc : room;
    } else {
      // With a caller's buffer of 10 bytes, size is 9: a text of 12 copies 9 bytes, reports -1 and
      // puts the terminator at index 9. A text of 9 fits and reports 9.
      copied = std::min(col->length, bound->size);
      reported = col->length > bound->size ? -1 : col->length;
      std::memcpy(buffer, col->data, static_cast<size_t>(copied));
    }
    if (text && buffer != nullptr) buffer[copied] = '\0';
    if (bound->length != nullptr) *bound->length = reported;
  }
}

// The record a fetch wants, or 0 when it ends with -5 before asking the cursor.
uint32_t wantedRecord(const ApiHandle& h, const ApiStmtHeader* header, uint16_t mode, int32_t record) {
  // From record 5, next wants 6 and previous wants 4; a pending new record makes next stay at 5,
  // and a deletion makes previous stay at 5. Before the first fetch the current record is 0, so
  // next wants 1 and previous ends at once. From record 1 previous also gives 0.
  const uint32_t current = header->currentRecord;
  switch (mode) {
    case kApiFetchNext: return (h.flags2 & kApiNewPending) != 0 ? current : current + 1;
    case kApiFetchRandom: return record > 0 ? static_cast<uint32_t>(record) : 0;
    default:
      if (current == 0) return 0;
      return (h.flags2 & kApiJustDeleted) != 0 ? current : current - 1;
  }
}

// Returns a message id, or 0 when the fetch may go on. Passing also ends the time for binding and
// options, even if no row is found afterwards; a refused call leaves the flag, so the program can
// still bind the missing columns and try again.
int16_t fetchChecks(ApiHandle& h, const SqlCursor* c, const ApiStmtHeader* header, uint16_t mode) {
  if (c->columnCount == 0) return kMsgNotSelect;
  if ((mode == kApiFetchPrev || mode == kApiFetchRandom) && (header->fetchOptions & kOptionRandom) == 0)
    return kMsgNotRandom;
  if ((h.flags & kApiNotFetched) != 0) {
    // Before the first fetch the column counter counts bindings. A program that binds must reach
    // the last column; one that binds nothing passes.
    if ((h.flags & kApiBound) != 0 && header->columnCounter != c->columnCount) return kMsgNotAllBound;
    h.flags &= static_cast<uint8_t>(~kApiNotFetched);
  }
  return 0;
}

int16_t fetchRecord(uint16_t slot, int16_t handle, uint16_t mode, int32_t record) {
  ApiHandle& h = gApiHandles[handle];
  SqlCursor* c = apiCursor(handle);
  ApiStmtHeader* header = apiHeader(c);
  int16_t rc = fetchChecks(h, c, header, mode);
  if (rc == 0) {
    const uint32_t wanted = wantedRecord(h, header, mode, record);
    // A random fetch of record 0 or below sets the count back to the start, so the next forward
    // fetch asks for record 1.
    if (wanted == 0) {
      // Stepping back before the first record leaves the statement where it was.
      if (mode != kApiFetchPrev) header->currentRecord = 0;
      rc = kApiNoRecord;
    } else {
      header->currentRecord = wanted;
      SQLFETCH(c, wanted);
      if (apiTakeCmgError(slot)) {
        rc = gApiPrograms[slot].errorCode;
      } else if (c->currentRow != wanted) {
        header->currentRecord = c->currentRow;
        rc = kApiNoRecord;
      } else {
        // From here on the counter means the last column read of this row, no longer the bindings.
        // Both values must start again, or a partial read of the previous row would go on in the
        // new one.
        header->columnCounter = 0;
        header->partialOffset = 0;
        if ((h.flags & kApiBound) != 0) copyBound(c);
        apiKeepOldKeys(c);
      }
    }
  }
  if (rc != 0) {
    // An error taken from the manager is already in the slot and is left as it was recorded; just
    // the codes found here still have to be set.
    if (gApiPrograms[slot].errorCode != rc) apiSetError(slot, rc);
    h.flags |= kApiNoCurrent;
  }
  return rc;
}

int16_t fetchEntry(int16_t handle, uint16_t mode, int32_t record) {
  const uint16_t slot = apiCheckHandle(handle, kApiStatement);
  if (slot == 0) return apiCurrentError();
  if (apiIsCatalog(handle)) return apiCatalogFetch(slot, handle, mode, record);
  ApiHandle& h = gApiHandles[handle];
  // Cleared in advance; fetchRecord sets it again on any failure.
  h.flags &= static_cast<uint8_t>(~kApiNoCurrent);
  apiTraceFetch(slot, handle, mode, record);
  fetchRecord(slot, handle, mode, record);
  // Must follow fetchRecord, since wantedRecord reads both states. They count for one fetch,
  // whether it succeeds or not.
  h.flags2 &= static_cast<uint8_t>(~(kApiJustDeleted | kApiNewPending));
  apiTraceReturn(slot, "zbFetch");
  return gApiPrograms[slot].errorCode;
}

}  // namespace

// Keeps the key values of the row as fetched: four bytes of length, then the data, cut to the
// column's width. A key column marked as changed is passed over, so its earlier copy stays. A
// length of 0 or less is stored without data.
void apiKeepOldKeys(SqlCursor* c) {
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if ((col->flags & (kSqlColKey | kSqlColChanged)) != kSqlColKey || col->oldValue == nullptr) continue;
    std::memcpy(col->oldValue, &col->length, sizeof col->length);
    if (col->length > 0)
      std::memcpy(col->oldValue + 4, col->data, static_cast<size_t>(std::min<int32_t>(col->length, col->width)));
  }
}

void apiTraceFetch(uint16_t slot, int16_t handle, uint16_t mode, int32_t record) {
  switch (mode) {
    case kApiFetchNext: apiTrace(slot, "zbFetchNext (%i)", handle); break;
    case kApiFetchPrev: apiTrace(slot, "zbFetchPrev (%i)", handle); break;
    default: apiTrace(slot, "zbFetchRandom (%i, %li)", handle, record); break;
  }
}

// Reads each open result on the connection to its end, then returns its cursor to the row it was
// on, or to row 1 if none was fetched. Catalogs are skipped because their cursor field holds
// another type. A failing statement does not stop the loop; the result is the slot's error code at
// the end, so callers must come in with it cleared.
int16_t apiFlushPendingResults(uint16_t slot, int16_t hdbc) {
  const CmgConnection* conn = gApiHandles[hdbc].connection;
  for (const ApiHandle& h : gApiHandles) {
    if ((h.flags & (kApiValid | kApiStatement | kApiCatalog)) != (kApiValid | kApiStatement)) continue;
    auto* c = static_cast<SqlCursor*>(h.cursor);
    // A known row count means that the result was already read to the end.
    if (c->conn != conn || c->columnCount == 0 || c->rowCount != kSqlRowUnknown) continue;
    SQLFETCH(c, kSqlRowUnknown);
    if (apiTakeCmgError(slot)) continue;
    const uint32_t current = apiHeader(c)->currentRecord;
    SQLFETCH(c, current != 0 ? current : 1);
    apiTakeCmgError(slot);
  }
  return gApiPrograms[slot].errorCode;
}

// A catalog has no cursor for these functions to work on.
uint16_t apiCheckCursor(int16_t handle) {
  const uint16_t slot = apiCheckHandle(handle, kApiStatement);
  if (slot != 0 && apiIsCatalog(handle)) {
    apiSetError(slot, kMsgNotSelect);
    return 0;
  }
  return slot;
}

ZB_EXPORT int16_t ZBEXECSQL(int16_t hdbc, const char* sql) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return 0;
  if (sql == nullptr || sql[0] == '\0') {
    apiSetError(slot, kMsgNoSql);
    return 0;
  }
  apiTrace(slot, "zbExecSQL (%i, %s)", hdbc, sql);
  // A handle other than 0 can still come with a driver's warning in the slot, so success is judged
  // by the handle and not by the error code.
  const int16_t handle = execute(slot, hdbc, sql);
  apiTrace(slot, "zbExecSQL returns (%d)", handle);
  if (handle == 0) apiTraceDBErr(slot, "zbExecSQL");
  return handle;
}

ZB_EXPORT int16_t ZBFETCHSETOPTIONS(int16_t hstmt, int32_t options) noexcept {
  const uint16_t slot = apiCheckCursor(hstmt);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, "zbFetchSetOptions (%i, %li)", hstmt, options);
  ApiHandle& h = gApiHandles[hstmt];
  // Options are fixed by the first binding or the first fetch, whichever comes first.
  if ((h.flags & kApiBound) != 0 || (h.flags & kApiNotFetched) == 0) {
    apiSetError(slot, kMsgOptionsFirst);
  } else {
    const auto word = static_cast<uint32_t>(options);
    // The random bit outranks the log bit: options 3 and 1 both give kSqlLogUnlessScrolling, 2
    // gives kSqlLogOn and 0 gives kSqlLogOff.
    const uint16_t mode = (word & kOptionRandom) != 0 ? kSqlLogUnlessScrolling
                          : (word & kOptionLog) != 0  ? kSqlLogOn
                                                      : kSqlLogOff;
    SqlCursor* c = apiCursor(hstmt);
    SQLLOGOPTIONS(c, mode);
    // Stored only once the cursor has accepted the mode, so fetchChecks does not allow scrolling
    // that was refused. The whole word is kept, and ZBFETCHGETOPTIONS returns it unchanged.
    if (!apiTakeCmgError(slot)) apiHeader(c)->fetchOptions = word;
  }
  apiTraceReturn(slot, "zbFetchSetOptions");
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int32_t ZBFETCHGETOPTIONS(int16_t hstmt) noexcept {
  const uint16_t slot = apiCheckCursor(hstmt);
  if (slot == 0) return -1;
  const auto options = static_cast<int32_t>(apiHeader(apiCursor(hstmt))->fetchOptions);
  apiTrace(slot, "zbFetchGetOptions (%i)", hstmt);
  apiTrace(slot, "zbFetchGetOptions returns (%ld)", options);
  return options;
}

ZB_EXPORT int16_t ZBBINDCOL(int16_t hstmt, int16_t column, void* buffer,
                            int32_t* length) noexcept {
  uint16_t slot = apiCheckColumn(hstmt, column);
  // apiCheckColumn accepts catalogs too, so this second check turns them away with 4127. A column
  // out of range is reported first.
  if (slot != 0 && apiIsCatalog(hstmt)) slot = apiCheckCursor(hstmt);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, "zbBindCol (%i, %i, %lu, %li)", hstmt, column,
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)),
           static_cast<int32_t>(reinterpret_cast<uintptr_t>(length)));
  ApiHandle& h = gApiHandles[hstmt];
  SqlCursor* c = apiCursor(hstmt);
  ApiStmtHeader* header = apiHeader(c);
  if ((h.flags & kApiNotFetched) == 0) {
    apiSetError(slot, kMsgBindAfterFetch);
  } else if (++header->columnCounter != static_cast<uint16_t>(column)) {
    apiSetError(slot, kMsgColumnOrder);
  } else {
    const uint16_t index = static_cast<uint16_t>(column - 1);
    const uint16_t type = c->columns[index]->type;
    ApiColumnHeader* bound = apiColumnHeader(c, index);
    const bool text = type == 1 || type == 2 || type == 8;
    const int32_t given = length != nullptr ? *length : 0;
    int32_t size = given;
    // The caller's variable is changed as well: a text buffer of 80 bytes comes back as 79. Other
    // types keep their size.
    if (text && size > 0) *length = --size;  // room for the terminator
    // A text buffer without room for even its terminator binds nothing: no fetch writes to it.
    const bool usable = buffer != nullptr && length != nullptr && size >= 0 && (!text || given > 0);
    // An unusable buffer is no error here: the column counts as bound, and copyBound reports -1
    // for a value that is not empty. Both pointers are kept and written through at later fetches,
    // so the caller must keep them valid until the statement ends.
    bound->buffer = usable ? buffer : nullptr;
    bound->length = length;
    bound->size = usable ? size : 0;
    h.flags |= kApiBound;
  }
  apiTraceReturn(slot, "zbBindCol");
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int16_t ZBFETCHNEXT(int16_t hstmt) noexcept { return fetchEntry(hstmt, kApiFetchNext, 0); }
ZB_EXPORT int16_t ZBFETCHPREV(int16_t hstmt) noexcept { return fetchEntry(hstmt, kApiFetchPrev, 0); }
ZB_EXPORT int16_t ZBFETCHRANDOM(int16_t hstmt, int32_t record) noexcept {
  return fetchEntry(hstmt, kApiFetchRandom, record);
}

ZB_EXPORT int32_t ZBFETCHNUMRECS(int16_t hstmt) noexcept {
  const uint16_t slot = apiCheckCursor(hstmt);
  if (slot == 0) return -1;
  apiTrace(slot, "zbFetchNumRecs (%i)", hstmt);
  ApiHandle& h = gApiHandles[hstmt];
  SqlCursor* c = apiCursor(hstmt);
  ApiStmtHeader* header = apiHeader(c);
  int32_t count = -1;
  // The fetch options are not asked: a forwards-only statement is counted too, and its next
  // fetch asks the cursor for the record after the current one as always.
  if (const int16_t rc = fetchChecks(h, c, header, kApiFetchNext); rc != 0) {
    apiSetError(slot, rc);
  } else {
    // Asking for the unknown row makes the cursor run to the end, after which rowCount holds the
    // total.
    SQLFETCH(c, kSqlRowUnknown);
    if (!apiTakeCmgError(slot)) {
      count = static_cast<int32_t>(c->rowCount);
      // The current record does not move: the cursor goes back to it.
      if (header->currentRecord != 0 && (h.flags & kApiNoCurrent) == 0) {
        SQLFETCH(c, header->currentRecord);
        if (apiTakeCmgError(slot)) count = -1;
      }
    }
  }
  apiTrace(slot, "zbFetchNumRecs returns (%li)", count);
  return count;
}

namespace {

// A number the statement keeps, traced with its call and its result.
int32_t headerNumber(int16_t hstmt, int32_t failure, uint32_t ApiStmtHeader::*field,
                     const char* entry, const char* result) {
  // The failure value differs by caller: ZBCURRECNUM gives 0, the same as before a first fetch,
  // and ZBNUMMODRECS gives -1, so that 0 can mean that nothing was modified.
  const uint16_t slot = apiCheckCursor(hstmt);
  if (slot == 0) return failure;
  const auto value = static_cast<int32_t>(apiHeader(apiCursor(hstmt))->*field);
  apiTrace(slot, entry, hstmt);
  apiTrace(slot, result, value);
  return value;
}

}  // namespace

ZB_EXPORT int32_t ZBCURRECNUM(int16_t hstmt) noexcept {
  return headerNumber(hstmt, 0, &ApiStmtHeader::currentRecord, "zbCurRecNum (%i)",
                      "zbCurRecNum returns (%li)");
}

ZB_EXPORT int32_t ZBNUMMODRECS(int16_t hstmt) noexcept {
  return headerNumber(hstmt, -1, &ApiStmtHeader::modifiedCount, "zbNumModRecs (%i)",
                      "zbNumModRecs returns (%li)");
}

ZB_EXPORT int16_t ZBFETCHLOGCLOSE(int16_t hstmt) noexcept {
  const uint16_t slot = apiCheckCursor(hstmt);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, "zbFetchLogClose (%i)", hstmt);
  apiTraceReturn(slot, "zbFetchLogClose");
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int16_t ZBENDSQL(int16_t hstmt) noexcept {
  const uint16_t slot = apiCheckHandle(hstmt, kApiStatement);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, "zbEndSQL (%i)", hstmt);
  ApiHandle& h = gApiHandles[hstmt];
  if (apiIsCatalog(hstmt)) {
    apiCatalogFree(slot, static_cast<ApiCatalog*>(h.cursor));
  } else {
    // An error while closing is returned, yet the handle is freed all the same and must not be
    // used again.
    SQLCLOSE(apiCursor(hstmt));
    apiTakeCmgError(slot);
  }
  // Comes after the cursor or catalog is released, because it wipes the entry that holds the
  // pointer.
  apiFreeHandle(hstmt);
  apiTraceReturn(slot, "zbEndSQL");
  return gApiPrograms[slot].errorCode;
}
