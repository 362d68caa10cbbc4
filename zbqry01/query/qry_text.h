// Text helpers of the query logic: names, blanks and case, on ANSI text (cp1252 through the
// platform's tables, never the C locale).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zmutl01/include/zb_cmg.h"

// Offset of the last part of a name: after the last ":", "\" or ".".
size_t qryLastNamePart(std::string_view text);
// Without trailing blanks (space, tab, line breaks).
std::string_view qryTrimRight(std::string_view text);
std::string_view qryTrim(std::string_view text);
std::string qryUpper(std::string_view text);
std::string qryLower(std::string_view text);
// Case-blind equality of ANSI texts.
bool qryEqualI(std::string_view a, std::string_view b);
// Tabs and line breaks outside the connection's quotes become blanks.
void qryFlattenWhitespace(const CmgConnection* connection, std::string& text);
// "ab" -> "\"ab\"" with the connection's name quote when CMGISVALIDNAME refuses the name (a quote
// inside the name doubled).
std::string qryQuoteName(CmgConnection* connection, const char* name);

// Tokenizer flags of the query logic: SQL names with case kept (clauses), upper-cased (options),
// file names (FROM of file sources). Long tokens are cut; errors are returned.
constexpr uint16_t kQryTokSql = 0xB002;
constexpr uint16_t kQryTokUpper = 0xA002;
constexpr uint16_t kQryTokFile = 0xB001;

// A token and where it stands in the text it was read from.
struct QryToken {
  char text[80] = {};
  size_t start = 0;
  size_t end = 0;
  bool Empty() const { return text[0] == '\0'; }
  bool Is(const char* word) const;  // case-blind
  std::string_view Raw(const char* base) const { return {base + start, end - start}; }
};

// The next token of the text at *position (base: the text's start); 0 or a tokenizer id. "^"
// directly followed by "=", "<" or ">" is one operator token.
uint16_t qryNextToken(const char* base, const char** position, uint16_t flags, QryToken& token);
