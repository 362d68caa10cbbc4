// Column information and the values of the current record: as text through a format, as numbers,
// as packed decimals, or joined over a range of columns. Columns are read in increasing order
// after each fetch; reading the same column again continues a value that was cut.
#include <algorithm>
#include <cstring>

#include "zblink/api/api_catalog.h"
#include "zblink/api/api_error.h"
#include "zblink/api/api_messages.h"
#include "zblink/api/api_values.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// Answers questions about columns and reads their values, from a statement's cursor or from a
// catalog. The value functions fill an ApiValueRequest for apiGetColumnValue; for a statement that
// leads to readValue, which picks readSame or readConverted. The statement header carries state
// between calls: columnCounter is the column read last, partialOffset how far readSame has got in
// it, and lastLength what ZBDATALEN reports. Results without a caller's buffer lie in the
// program's one scratch block, so a later call that uses the block may overwrite or free them.
constexpr uint16_t kDefaultMaxlen = 1000;
// Two values of full length fit without growth: after 1000 bytes and a separator, 1047 of the 2048
// bytes are left, and the next column needs 1002.
constexpr uint32_t kMultiFirstSize = 2048;
constexpr uint32_t kMultiColumnRoom = kDefaultMaxlen + 2;  // a value, its terminator, a separator
// Must not fall below kMultiColumnRoom, because the buffer grows at most once before each column.
constexpr uint32_t kMultiGrowth = 2000;
constexpr uint32_t kTextWork = 2048;  // holds any formatted value; longer ones are cut to maxlen

// Folds kValueChar2 into kValueChar, so that the readers have a single text type to compare with.
uint16_t valueTypeOf(const SqlColumn* col) { return col->type == kValueChar2 ? kValueChar : col->type; }

// The caller must already have checked the column and ruled out a catalog handle. Columns count
// from 1, the array from 0.
const SqlColumn* columnOf(int16_t handle, int16_t column) {
  return apiCursor(handle)->columns[column - 1];
}

// Same-type read: the bytes of the value from the partial offset, at most maxlen; a long text
// through the cursor, in pieces.
void* readSame(uint16_t slot, SqlCursor* c, ApiStmtHeader* header, int16_t column, char* buffer,
               uint16_t wantedType, uint16_t maxlen) {
  const SqlColumn* col = c->columns[column - 1];
  // Text wider than kSqlShortValueMax is not taken from col->data but fetched piece by piece
  // through the cursor.
  if (valueTypeOf(col) == kValueChar && col->displaySize > kSqlShortValueMax) {
    // Goes in as the most bytes wanted and comes back as the bytes delivered, which move the
    // offset and place the terminator. The buffer therefore needs maxlen + 1 bytes.
    uint16_t length = maxlen;
    const int16_t rc = SQLGETSOMEMEMO(c, static_cast<uint16_t>(column), buffer, &length,
                                      header->partialOffset);
    if (apiTakeCmgError(slot)) return nullptr;
    header->partialOffset += length;
    header->lastLength = length;
    buffer[length] = '\0';
    if (rc == kSqlMemoNull) {
      apiSetError(slot, kApiNullValue);
      return nullptr;
    }
    // Any other nonzero code is recorded, but the piece is still handed over.
    if (rc != 0) apiSetError(slot, rc);
    return buffer;
  }
  // A text of 25 bytes read with maxlen 10 gives 10, 10 and 5 bytes: remaining is 25, 15, then 5,
  // and the first two reads set kApiValueCut.
  const int32_t remaining = std::max<int32_t>(0, col->length - static_cast<int32_t>(header->partialOffset));
  // Only text may be cut. Other types are copied whole, so the buffer must have room for the full
  // value.
  const int32_t room = wantedType == kValueChar ? maxlen : remaining;
  const int32_t n = std::min(remaining, room);
  std::memcpy(buffer, col->data + header->partialOffset, static_cast<size_t>(n));
  header->partialOffset += static_cast<uint32_t>(n);
  header->lastLength = n;
  if (wantedType == kValueChar) buffer[n] = '\0';
  if (remaining > n) apiSetError(slot, kApiValueCut);
  return buffer;
}

bool compileMask(uint16_t slot, BcvMask* mask, const char* text, uint16_t type, uint32_t precision) {
  if (BCVMSKCP(mask, text, type, precision, 0, 0, 0) == 0) return true;
  apiTakeSharedError(slot);
  return false;
}

// Converted read: through a mask when either side is text, else number to number.
void* readConverted(uint16_t slot, const SqlColumn* col, ApiStmtHeader* header, char* buffer,
                    const ApiValueRequest& r) {
  const uint16_t type = valueTypeOf(col);
  const auto precision = static_cast<uint32_t>(col->displaySize);
  BcvMask mask{};
  int16_t rc = 0;
  // From text, the mask describes the wanted type, because col->data is what gets parsed.
  if (type == kValueChar) {
    if (!compileMask(slot, &mask, r.wantedType == kValueDateTime ? r.dateFormat : r.format,
                     r.wantedType, r.wantedPrecision))
      return nullptr;
    int32_t length = 0;
    rc = BCVCHRTO(buffer, &length, col->data, col->length, &mask);
    // Text without a value counts as a null, not as a conversion error.
    if (rc == kParseNoValue) {
      apiSetError(slot, kApiNullValue);
      return nullptr;
    }
  } else if (r.wantedType == kValueChar) {
    // Here the mask describes the column's own type, the side that is not text.
    if (!compileMask(slot, &mask, type == kValueDateTime ? r.dateFormat : r.format, type, precision))
      return nullptr;
    // The full length is known only after formatting, while the caller's buffer need hold no more
    // than maxlen + 1 bytes. partialOffset plays no part, so a repeated read formats the value
    // from its start again.
    char text[kTextWork];
    int32_t length = 0;
    rc = BCVTOCHR(text, &length, col->data, col->length, &mask);
    if (rc == 0) {
      // The limit is 1000 here, since readValue refuses any other for a column that is not text. A
      // length of 1200 copies 1000 bytes and the terminator, sets kApiValueCut and still returns
      // the text.
      const int32_t n = std::clamp<int32_t>(length, 0, r.maxlen);
      std::memcpy(buffer, text, static_cast<size_t>(n));
      buffer[n] = '\0';
      header->lastLength = n;
      if (length > n) apiSetError(slot, kApiValueCut);
      return buffer;
    }
  } else {
    switch (r.wantedType) {
      case kValueDecimal: rc = static_cast<int16_t>(BCVTODEC(buffer, r.wantedPrecision, col->data, col->length, type, precision)); break;
      case kValueLong: rc = static_cast<int16_t>(BCVTOS32(buffer, col->data, col->length, type, precision)); break;
      case kValueShort: rc = static_cast<int16_t>(BCVTOS16(buffer, col->data, col->length, type, precision)); break;
      case kValueSingle: rc = static_cast<int16_t>(BCVTOF32(buffer, col->data, col->length, type, precision)); break;
      default: rc = static_cast<int16_t>(BCVTOF64(buffer, col->data, col->length, type, precision)); break;
    }
  }
  // A failed BCVTOCHR arrives here too, with the caller's buffer still untouched.
  if (rc != 0) {
    apiTakeSharedError(slot);
    return nullptr;
  }
  // Set from the wanted type and precision; the length that BCVCHRTO reports is not used.
  header->lastLength = BCVMAXLEN(r.wantedType, r.wantedPrecision, 1);
  return buffer;
}

void* readValue(uint16_t slot, int16_t handle, const ApiValueRequest& r, void* callerBuffer) {
  SqlCursor* c = apiCursor(handle);
  ApiStmtHeader* header = apiHeader(c);
  const SqlColumn* col = c->columns[r.column - 1];
  if ((gApiHandles[handle].flags & kApiNoCurrent) != 0) {
    apiSetError(slot, kApiNoRecord);
    return nullptr;
  }
  const auto column = static_cast<uint16_t>(r.column);
  // After column 2, column 5 starts at offset 0; reading 5 again keeps partialOffset, and going
  // back to 2 fails. The counter moves before the checks below, so even a read that fails there
  // has passed the earlier columns.
  if (header->columnCounter < column) {
    header->columnCounter = column;
    header->partialOffset = 0;
  } else if (header->columnCounter > column) {
    apiSetError(slot, kMsgColumnOrder);
    return nullptr;
  }
  const uint16_t type = valueTypeOf(col);
  ApiValueRequest req = r;
  // Zero means that no limit was given and suits every type. An explicit limit is refused unless
  // the column itself is text, whatever type is wanted.
  if (req.maxlen == 0) {
    req.maxlen = kDefaultMaxlen;
  } else if (type != kValueChar) {
    apiSetError(slot, kMsgMaxlenNotChar);
    return nullptr;
  }
  auto* buffer = static_cast<char*>(callerBuffer);
  if (buffer == nullptr) {
    // One byte more than the limit, for the terminator.
    if (apiEnsureScratch(slot, static_cast<uint32_t>(req.maxlen) + 1) != 0) return nullptr;
    buffer = gApiPrograms[slot].scratch;
  }
  if (col->length == kSqlLengthNull) {
    // A caller that ignores the code finds an empty text instead of old bytes.
    if (req.wantedType == kValueChar) buffer[0] = '\0';
    apiSetError(slot, kApiNullValue);
    return nullptr;
  }
  // Decimals match only if precision (low 16 bits) and scale (next 8) agree: precision 10 with
  // scale 2 is 0x02000A. Text to text also counts as the same type, so a format has no effect on a
  // text column.
  const bool same = req.wantedType == type &&
                    (type != kValueDecimal ||
                     (req.wantedPrecision & 0xFFFFFFu) == (static_cast<uint32_t>(col->displaySize) & 0xFFFFFFu));
  return same ? readSame(slot, c, header, r.column, buffer, req.wantedType, req.maxlen)
              : readConverted(slot, col, header, buffer, req);
}

// Column information common to the functions that answer one number: -1 on failure.
template <class Fn>
int32_t columnInfo(int16_t handle, int16_t column, Fn fromCursor, int32_t (*fromCatalog)(const ApiCatalogColumn&)) {
  const uint16_t slot = apiCheckColumn(handle, column);
  if (slot == 0) return -1;
  if (apiIsCatalog(handle)) {
    // A null fromCatalog marks a property that is not answered for catalog columns.
    if (fromCatalog != nullptr) return fromCatalog(static_cast<ApiCatalog*>(gApiHandles[handle].cursor)->columns[column - 1]);
    apiSetError(slot, kMsgNotRelevant);
    return -1;
  }
  return fromCursor(slot, columnOf(handle, column));
}

// The decimal and date-time properties: the column must be of that type (4104).
template <uint16_t kType, class Fn>
int16_t typedInfo(int16_t handle, int16_t column, Fn part) {
  // displaySize packs both halves of the property, and part picks out one of them.
  return static_cast<int16_t>(columnInfo(
      handle, column,
      [&](uint16_t slot, const SqlColumn* col) -> int32_t {
        if (col->type != kType) {
          apiSetError(slot, kMsgNotRelevant);
          return -1;
        }
        return part(col->displaySize);
      },
      nullptr));
}

// Failure and a null column both give zero, so a caller needs the error code to tell them from a
// stored zero.
template <class T>
T numberValue(int16_t handle, int16_t column, uint16_t type) {
  const void* p = apiGetColumnValue(handle, nullptr, {type, 0, column, nullptr, nullptr, 0});
  T value{};
  if (p != nullptr) std::memcpy(&value, p, sizeof value);
  return value;
}

// Joins columns first-last as text into out, each followed by the separator but the last. grow
// makes room for one more column; false when there is none.
template <class Grow>
int16_t joinColumns(uint16_t slot, int16_t handle, int16_t first, int16_t last, const char* format,
                    const char* dateFormat, const char* separator, char*& out, uint32_t& used, Grow grow) {
  // Columns "AB" and "C" with separator ";" move used from 0 to 2, 3 and 4 and give "AB;C". Only
  // the first character of the separator is used.
  for (int16_t column = first; column <= last; ++column) {
    // Asked before each read, because the value is written straight to out + used. Growing may
    // move the block, which is why out is a reference.
    if (!grow()) return kApiNoMemory;
    int32_t length = 0;
    apiGetColumnValue(handle, out + used, {kValueChar, 0, column, format, dateFormat, 0}, &length);
    const int16_t code = gApiPrograms[slot].errorCode;
    // Codes from kApiNullValue to 0 let the join go on; any other ends it. A tolerated code is
    // cleared so that it does not become the outcome of the whole call.
    if (code > 0 || code < kApiNullValue) return code;
    apiClearError(slot);
    // A read that returned null reports kApiNullValue as its length, so only a positive length may
    // move used.
    if (length > 0) used += static_cast<uint32_t>(length);
    if (column != last && separator != nullptr) out[used++] = *separator;
  }
  out[used] = '\0';
  return 0;
}

// Checking the last column is enough: with 1 <= first <= last, the others lie below it.
uint16_t checkRange(int16_t handle, int16_t first, int16_t last) {
  const uint16_t slot = apiCheckColumn(handle, last);
  if (slot != 0 && (first < 1 || last < first)) {
    apiSetError(slot, kMsgBadColumn);
    return 0;
  }
  return slot;
}

// After a join this replaces the last column's length by that of the whole text, so ZBDATALEN
// answers for the result the caller got.
void setLastLength(int16_t handle, int32_t length) {
  if (apiIsCatalog(handle)) static_cast<ApiCatalog*>(gApiHandles[handle].cursor)->lastLength = length;
  else apiHeader(apiCursor(handle))->lastLength = length;
}

}  // namespace

// Any null result, not just a null column, leaves kApiNullValue as the length. When the handle or
// column check fails, *length is not written.
void* apiGetColumnValue(int16_t handle, void* buffer, const ApiValueRequest& request, int32_t* length) {
  const uint16_t slot = apiCheckColumn(handle, request.column);
  if (slot == 0) return nullptr;
  void* value = nullptr;
  // Of the request only the column is passed on, so wanted type, formats and maxlen have no effect
  // on a catalog.
  if (apiIsCatalog(handle)) {
    if ((gApiHandles[handle].flags & kApiNoCurrent) != 0) apiSetError(slot, kApiNoRecord);
    else value = apiCatalogValue(slot, handle, request.column, buffer);
    if (value == nullptr) setLastLength(handle, kApiNullValue);
    if (length != nullptr) *length = static_cast<ApiCatalog*>(gApiHandles[handle].cursor)->lastLength;
    return value;
  }
  value = readValue(slot, handle, request, buffer);
  ApiStmtHeader* header = apiHeader(apiCursor(handle));
  if (value == nullptr) header->lastLength = kApiNullValue;
  if (length != nullptr) *length = header->lastLength;
  return value;
}

ZB_EXPORT int16_t ZBNUMCOLS(int16_t hstmt) noexcept {
  if (apiCheckHandle(hstmt, kApiStatement) == 0) return -1;
  return static_cast<int16_t>(apiColumnCount(hstmt));
}

namespace {

const char* columnName(int16_t handle, int16_t column) {
  if (apiIsCatalog(handle)) return static_cast<ApiCatalog*>(gApiHandles[handle].cursor)->columns[column - 1].name;
  // A missing name becomes an empty text, because both callers run strlen on the result.
  const char* name = columnOf(handle, column)->name;
  return name != nullptr ? name : "";
}

}  // namespace

ZB_EXPORT char* ZBCOLNAME(int16_t hstmt, int16_t column) noexcept {
  const uint16_t slot = apiCheckColumn(hstmt, column);
  if (slot == 0) return nullptr;
  const char* name = columnName(hstmt, column);
  // The copy goes into the same scratch block as the values, so a value pointer obtained earlier
  // must no longer be used.
  if (apiCopyToScratch(slot, name, static_cast<uint32_t>(std::strlen(name) + 1)) != 0) return nullptr;
  return gApiPrograms[slot].scratch;
}

ZB_EXPORT int16_t ZBCOLNAMEBUF(int16_t hstmt, char* buffer, int16_t column) noexcept {
  const uint16_t slot = apiCheckColumn(hstmt, column);
  if (slot == 0) return apiCurrentError();
  const char* name = columnName(hstmt, column);
  // The buffer must hold the whole name and its terminator.
  if (buffer != nullptr) std::memcpy(buffer, name, std::strlen(name) + 1);
  return 0;
}

ZB_EXPORT int16_t ZBCOLTYPE(int16_t hstmt, int16_t column) noexcept {
  // Reports the column's type as stored, so kValueChar2 is not folded into kValueChar here.
  return static_cast<int16_t>(columnInfo(
      hstmt, column, [](uint16_t, const SqlColumn* col) -> int32_t { return col->type; },
      [](const ApiCatalogColumn& c) -> int32_t { return c.type; }));
}

ZB_EXPORT int16_t ZBCOLDBTYPE(int16_t hstmt, int16_t column) noexcept {
  return static_cast<int16_t>(columnInfo(
      hstmt, column, [](uint16_t, const SqlColumn* col) -> int32_t { return col->nativeType; },
      [](const ApiCatalogColumn& c) -> int32_t { return c.type; }));
}

ZB_EXPORT int32_t ZBCOLWIDTH(int16_t hstmt, int16_t column) noexcept {
  return columnInfo(
      hstmt, column,
      [](uint16_t, const SqlColumn* col) -> int32_t {
        // Derived from type and size for a cursor column, whereas a catalog column stores its
        // width.
        return BCVMAXLEN(col->type, static_cast<uint32_t>(col->displaySize), 1);
      },
      [](const ApiCatalogColumn& c) -> int32_t { return c.width; });
}

ZB_EXPORT int16_t ZBCOLPRECISION(int16_t hstmt, int16_t column) noexcept {
  return typedInfo<kValueDecimal>(hstmt, column, [](int32_t d) -> int32_t { return sqlDecimalPrecision(d); });
}
ZB_EXPORT int16_t ZBCOLSCALE(int16_t hstmt, int16_t column) noexcept {
  return typedInfo<kValueDecimal>(hstmt, column, [](int32_t d) -> int32_t { return sqlDecimalScale(d); });
}
ZB_EXPORT int16_t ZBCOLDATESTART(int16_t hstmt, int16_t column) noexcept {
  return typedInfo<kValueDateTime>(hstmt, column, [](int32_t d) -> int32_t { return sqlDateTimeStart(d); });
}
ZB_EXPORT int16_t ZBCOLDATEEND(int16_t hstmt, int16_t column) noexcept {
  return typedInfo<kValueDateTime>(hstmt, column, [](int32_t d) -> int32_t { return sqlDateTimeEnd(d); });
}

ZB_EXPORT char* ZBVALCHAR(int16_t hstmt, int16_t column, const char* format, int16_t maxlen) noexcept {
  // The one format serves as both masks, so it also applies when the column is date-time.
  return static_cast<char*>(apiGetColumnValue(
      hstmt, nullptr, {kValueChar, 0, column, format, format, static_cast<uint16_t>(maxlen)}));
}

ZB_EXPORT int16_t ZBVALCHARBUF(int16_t hstmt, char* buffer, int16_t column, const char* format,
                               int16_t maxlen) noexcept {
  // The buffer needs maxlen + 1 bytes, or 1001 when maxlen is 0. A cut text is in the buffer
  // although the returned code is not 0.
  apiGetColumnValue(hstmt, buffer, {kValueChar, 0, column, format, format, static_cast<uint16_t>(maxlen)});
  return apiCurrentError();
}

ZB_EXPORT char* ZBVALMULTICHAR(int16_t hstmt, int16_t first, int16_t last, const char* format,
                               const char* dateFormat, const char* separator) noexcept {
  const uint16_t slot = checkRange(hstmt, first, last);
  if (slot == 0) return nullptr;
  ApiProgram& p = gApiPrograms[slot];
  // The text is built in a block of its own, so a failed join leaves the scratch block and earlier
  // results in it intact.
  auto* out = static_cast<char*>(MEMALLOC(p.pool, kMultiFirstSize));
  if (out == nullptr) {
    apiSetError(slot, kApiNoMemory);
    return nullptr;
  }
  uint32_t used = 0;
  const int16_t code = joinColumns(slot, hstmt, first, last, format, dateFormat, separator, out, used, [&] {
    const uint32_t size = MEMSIZE(p.pool, out);
    // With 1100 of 2048 bytes used, 948 are left, less than the 1002 needed, so the block grows to
    // 4048.
    return size - used >= kMultiColumnRoom || memResize(p.pool, out, size + kMultiGrowth) != 0;
  });
  if (code != 0) {
    MEMFREE(p.pool, out);
    // Needed for kApiNoMemory, which joinColumns returns without recording it.
    apiSetError(slot, code);
    return nullptr;
  }
  setLastLength(hstmt, static_cast<int32_t>(used));
  // The program takes over the new block as its scratch; the caller must not free the returned
  // pointer.
  MEMFREE(p.pool, p.scratch);
  p.scratch = out;
  return out;
}

ZB_EXPORT int16_t ZBVALMULTICHARBUF(int16_t hstmt, char* buffer, int16_t first, int16_t last,
                                    const char* format, const char* dateFormat,
                                    const char* separator) noexcept {
  const uint16_t slot = checkRange(hstmt, first, last);
  if (slot == 0) return apiCurrentError();
  uint32_t used = 0;
  const int16_t code =
      joinColumns(slot, hstmt, first, last, format, dateFormat, separator, buffer, used, [] { return true; });
  if (code != 0) {
    if (gApiPrograms[slot].errorCode != code) apiSetError(slot, code);
    return code;
  }
  setLastLength(hstmt, static_cast<int32_t>(used));
  return 0;
}

ZB_EXPORT int16_t ZBVALINT(int16_t hstmt, int16_t column) noexcept {
  return numberValue<int16_t>(hstmt, column, kValueShort);
}
ZB_EXPORT int32_t ZBVALLONG(int16_t hstmt, int16_t column) noexcept {
  return numberValue<int32_t>(hstmt, column, kValueLong);
}
ZB_EXPORT float ZBVALFLOAT(int16_t hstmt, int16_t column) noexcept {
  return numberValue<float>(hstmt, column, kValueSingle);
}
ZB_EXPORT double ZBVALDOUBLE(int16_t hstmt, int16_t column) noexcept {
  return numberValue<double>(hstmt, column, kValueDouble);
}

ZB_EXPORT void* ZBVALDECIMAL(int16_t hstmt, int16_t column, int16_t precision, int16_t scale) noexcept {
  return apiGetColumnValue(hstmt, nullptr,
                           {kValueDecimal, bcvMakePrecision(static_cast<uint16_t>(precision), static_cast<int8_t>(scale)),
                            column, nullptr, nullptr, 0});
}

ZB_EXPORT int16_t ZBVALDECIMALBUF(int16_t hstmt, void* buffer, int16_t column, int16_t precision,
                                  int16_t scale) noexcept {
  apiGetColumnValue(hstmt, buffer,
                    {kValueDecimal, bcvMakePrecision(static_cast<uint16_t>(precision), static_cast<int8_t>(scale)),
                     column, nullptr, nullptr, 0});
  return apiCurrentError();
}

ZB_EXPORT int32_t ZBDATALEN(int16_t hstmt) noexcept {
  if (apiCheckHandle(hstmt, kApiStatement) == 0) return -1;
  if (apiIsCatalog(hstmt)) return static_cast<ApiCatalog*>(gApiHandles[hstmt].cursor)->lastLength;
  return apiHeader(apiCursor(hstmt))->lastLength;
}
