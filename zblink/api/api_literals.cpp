// Long literals of a statement (see api_literals.h). The scan passes over bracketed stretches
// ("[...]", the escapes of date and time values) and reads a doubled quote inside a literal as
// part of it.
#include "zblink/api/api_literals.h"

#include <cstring>
#include <string>

#include "zblink/api/api_error.h"
#include "zblink/api/api_messages.h"

namespace {

uint32_t literalLimit(uint16_t dialect) {
  switch (dialect) {
    case kDialectOracle: return 255;
    case kDialectExtendedEdition: return 4000;
    default: return 0;
  }
}

// The closing quote of the literal that opens at `open`, or the terminator when it is not closed.
const char* closingQuote(const char* open) {
  const char* p = open + 1;
  for (; *p != '\0'; ++p) {
    if (*p != '\'') continue;
    if (p[1] != '\'') return p;
    ++p;
  }
  return p;
}

}  // namespace

ApiLongLiterals::ApiLongLiterals(uint16_t slot, uint16_t dialect, const char* sql)
    : slot_(slot), sql_(sql) {
  if (const uint32_t limit = literalLimit(dialect); limit != 0) build(sql, limit);
}

ApiLongLiterals::~ApiLongLiterals() {
  MEMFREE(gApiPrograms[slot_].pool, copy_);
  MEMFREE(gApiPrograms[slot_].pool, literals_);
}

void ApiLongLiterals::build(const char* sql, uint32_t limit) {
  std::string out;
  const char* kept = sql;
  for (const char* p = sql; *p != '\0';) {
    if (*p == '[') {
      const char* end = std::strchr(p, ']');
      p = end != nullptr ? end + 1 : p + std::strlen(p);
      continue;
    }
    if (*p != '\'') {
      ++p;
      continue;
    }
    const char* close = closingQuote(p);
    if (*close == '\0') break;
    if (static_cast<uint32_t>(close - p) > limit && count_ < kMaxLiterals) {
      if (literals_ == nullptr) {
        literals_ = static_cast<Literal*>(
            MEMALLOC(gApiPrograms[slot_].pool, kMaxLiterals * sizeof(Literal)));
        if (literals_ == nullptr) return fail();
      }
      out.append(kept, static_cast<size_t>(p - kept));
      literals_[count_++] = {static_cast<uint32_t>(p - sql), static_cast<uint32_t>(close - sql),
                             static_cast<uint32_t>(out.size())};
      out += '?';
      kept = close + 1;
    }
    p = close + 1;
  }
  if (count_ == 0) return;
  out.append(kept);
  copy_ = static_cast<char*>(MEMALLOC(gApiPrograms[slot_].pool, static_cast<uint32_t>(out.size() + 1)));
  if (copy_ == nullptr) return fail();
  std::memcpy(copy_, out.c_str(), out.size() + 1);
}

void ApiLongLiterals::fail() {
  ok_ = false;
  apiSetError(slot_, kApiNoMemory);
}

bool ApiLongLiterals::bind(SqlCursor* cursor) const {
  for (uint16_t i = 0; i < count_; ++i) {
    const Literal& l = literals_[i];
    std::string value;
    for (uint32_t at = l.open + 1; at < l.close; ++at) {
      value += sql_[at];
      if (sql_[at] == '\'') ++at;  // a doubled quote stands for one
    }
    for (uint16_t k = 0; k < cursor->paramCount; ++k) {
      if (cursor->params[k].markerOffset != l.marker) continue;
      SQLSETPARAM(cursor, nullptr, kSqlParamText, static_cast<uint16_t>(k + 1), nullptr,
                  value.c_str());
      if (apiTakeCmgError(slot_)) return false;
    }
  }
  return true;
}
