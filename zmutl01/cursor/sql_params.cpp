// Parameter markers: making a marker's value text from a client's value, and putting the value
// texts in place of the markers. Substitution replaces the markers at the offsets the parse
// recorded, so a "?" in the select list or inside a quoted name is never taken for one.
#include <charconv>
#include <cstring>
#include <string>

#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/utl_match.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// Offsets recorded by the parse hold for this text when each one still points at a "?".
bool offsetsHold(const SqlCursor* c, const char* text, size_t length) {
  for (uint16_t i = 0; i < c->paramCount; ++i) {
    const uint32_t at = c->params[i].markerOffset;
    if (at >= length || text[at] != '?') return false;
    if (i > 0 && at <= c->params[i - 1].markerOffset) return false;
  }
  return true;
}

// The next marker at or after `from`: the recorded one, or the next unquoted "?" when the text
// is not the one that was parsed.
size_t nextMarker(const SqlCursor* c, const char* text, size_t from, uint16_t i, bool recorded) {
  if (recorded) return c->params[i].markerOffset;
  const CmgConnection* conn = c->conn;
  const char* q = utlFindUnquoted(text + from, '?', conn->literalQuote, '\0', '\0');
  if (q == nullptr) utlRaise(kSqlMsgParamCount);
  return static_cast<size_t>(q - text);
}

char* substitute(SqlCursor* c, const char* text) {
  const size_t length = std::strlen(text);
  const bool recorded = offsetsHold(c, text, length);
  std::string out;
  size_t at = 0;
  for (uint16_t i = 0; i < c->paramCount; ++i) {
    const SqlParam& p = c->params[i];
    const size_t marker = nextMarker(c, text, at, i, recorded);
    out.append(text + at, marker - at);
    at = marker + 1;
    if (p.declaredName != nullptr) {
      const size_t n = std::strlen(p.declaredName);
      if (std::strncmp(text + at, p.declaredName, n) != 0) utlRaise(kSqlMsgParamNames);
      at += n;
    }
    if (p.valueText == nullptr) utlRaise(kSqlMsgParamCount);
    out += p.valueText;
  }
  out.append(text + at);
  return sqlPoolCopyN(c->pool, out.data(), static_cast<uint32_t>(out.size()), kSqlMsgNoMemory);
}

[[noreturn]] void badValue() { utlRaise(kSqlMsgBadParamValue); }

std::string textLiteral(const char* value) {
  std::string out = "'";
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p == '\'') out += '\'';
    out += *p;
  }
  return out + "'";
}

// A number read in the national notation through the format, written back in the notation SQL
// reads whatever the locale: digits, "-" and "." only.
std::string numberLiteral(const char* format, const char* value) {
  bool digit = false;
  for (const char* p = value; *p != '\0'; ++p) digit = digit || (*p >= '0' && *p <= '9');
  if (!digit) badValue();
  BCVINIT();
  BcvMask mask{};
  if (BCVMSKCP(&mask, format, 7, 8, 0, 0, 0) != 0) badValue();
  double number = 0;
  int32_t outLength = 0;
  if (BCVCHRTO(&number, &outLength, value, static_cast<int32_t>(std::strlen(value)), &mask) != 0) badValue();
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (r.ec != std::errc()) badValue();
  return std::string(buffer, r.ptr);
}

std::string dateLiteral(uint16_t kind, const char* format, const char* value) {
  BCVINIT();
  BcvMask mask{};
  if (BCVMSKCP(&mask, format, 8, 26, 0, 0, 0) != 0) badValue();
  char text[64] = {};
  int32_t outLength = 0;
  if (BCVCHRTO(text, &outLength, value, static_cast<int32_t>(std::strlen(value)), &mask) != 0) badValue();
  static const char* const kOpen[] = {"{d'", "{t'", "{dt'"};
  return std::string(kOpen[kind - kSqlParamDate]) + std::string(text, 26) + "'}";
}

std::string logicalLiteral(const char* value) {
  char letters[kUtlStringBufferSize];
  if (utlLoadString(letters, kSqlStrLogicalLetters) == 0) std::strcpy(letters, "FTNY01");
  const char* at = value[0] != '\0' ? std::strchr(letters, value[0]) : nullptr;
  if (at == nullptr) badValue();
  return (at - letters) % 2 == 0 ? "0" : "1";
}

std::string valueText(uint16_t kind, const char* format, const char* value) {
  switch (kind) {
    case kSqlParamText: return textLiteral(value);
    case kSqlParamNumber: return numberLiteral(format, value);
    case kSqlParamDate: case kSqlParamTime: case kSqlParamDateTime: return dateLiteral(kind, format, value);
    case kSqlParamLogical: return logicalLiteral(value);
    default: badValue();
  }
}

void setParam(SqlCursor* c, const char* format, uint16_t kind, uint16_t position, const char* name,
              const char* value) {
  if (value == nullptr) badValue();
  if (position > c->paramCount || (position == 0 && name == nullptr)) utlRaise(kSqlMsgParamCount);
  const std::string made = valueText(kind, format, value);
  char* text = sqlPoolCopy(c->pool, made.c_str(), kSqlMsgNoMemory);
  if (position != 0) name = c->params[position - 1].declaredName;
  if (name == nullptr) {
    SqlParam& p = c->params[position - 1];
    MEMFREE(c->pool, p.valueText);
    p.valueText = text;
    return;
  }
  bool first = true;
  for (uint16_t i = 0; i < c->paramCount; ++i) {
    SqlParam& p = c->params[i];
    if (p.declaredName == nullptr || std::strcmp(p.declaredName, name) != 0) continue;
    if (first) MEMFREE(c->pool, p.valueText);
    first = false;
    p.valueText = text;
  }
  if (first) MEMFREE(c->pool, text);
}

}  // namespace

ZB_EXPORT char* SQLSUBSTITUTE(SqlCursor* cursor, const char* text) noexcept {
  if (cursor == nullptr || text == nullptr) return nullptr;
  char* result = nullptr;
  if (!sqlGuard(sqlManager(cursor), [&] { result = substitute(cursor, text); })) return nullptr;
  return result;
}

ZB_EXPORT void SQLSETPARAM(SqlCursor* cursor, const char* format, uint16_t kind, uint16_t position,
                           const char* name, const char* value) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  sqlGuard(ctx, [&] { setParam(cursor, format, kind, position, name, value); });
}
