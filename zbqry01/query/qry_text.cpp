// Text helpers of the query logic.
#include "zbqry01/query/qry_text.h"

#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/tok_token.h"

// Helpers that trim, recase, compare and quote names as ANSI text, plus a wrapper that adds
// positions to the shared tokenizer. The whitespace and quoting helpers take their quote
// characters from the connection and accept a null one. No state is kept between calls: a caller
// reading tokens holds the position pointer and passes it back to qryNextToken until the token is
// empty or an id is returned.
size_t qryLastNamePart(std::string_view text) {
  const size_t at = text.find_last_of(":\\.");
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string_view qryTrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.remove_suffix(1);
  return text;
}

std::string_view qryTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) text.remove_prefix(1);
  return qryTrimRight(text);
}

std::string qryUpper(std::string_view text) {
  std::string out(text);
  if (!out.empty()) win::AnsiUpperBuff(out.data(), static_cast<win::UINT>(out.size()));
  return out;
}

std::string qryLower(std::string_view text) {
  std::string out(text);
  if (!out.empty()) win::AnsiLowerBuff(out.data(), static_cast<win::UINT>(out.size()));
  return out;
}

bool qryEqualI(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (win::AnsiUpperChar(a[i]) != win::AnsiUpperChar(b[i])) return false;
  return true;
}

void qryFlattenWhitespace(const CmgConnection* connection, std::string& text) {
  const char quotes[3] = {connection ? connection->literalQuote : '\'',
                          connection ? connection->identifierQuote : '"',
                          connection ? connection->nameQuote : '\0'};
  // Each quote kind has its own flag. A doubled quote inside a quoted text switches the flag off
  // and on again, so the text after it still counts as quoted.
  bool inside[3] = {false, false, false};
  for (char& c : text) {
    for (int q = 0; q < 3; ++q)
      if (quotes[q] != '\0' && c == quotes[q]) inside[q] = !inside[q];
    // One character replaces one, so the length and all offsets into the text stay valid.
    if ((c == '\t' || c == '\n' || c == '\r') && !inside[0] && !inside[1] && !inside[2]) c = ' ';
  }
}

namespace {

// Words the clause analysis reads as the start of a clause or a set operation that the manager's
// reserved words leave out: a name spelled so is read back only when quoted ("INTO.A").
bool clauseWord(const char* name) { return qryEqualI(name, "INTO") || qryEqualI(name, "EXCEPT"); }

}  // namespace

std::string qryQuoteName(CmgConnection* connection, const char* name) {
  // The null test must come first, because the later tests use the connection.
  if (connection == nullptr || connection->nameQuote == '\0' ||
      (CMGISVALIDNAME(connection, name) != 0 && !clauseWord(name)))
    return name;
  // A quote character inside the name is written twice, as the tokenizer reads it back.
  const char quote = connection->nameQuote;
  std::string out(1, quote);
  for (const char* p = name; *p != '\0'; ++p) {
    out += *p;
    if (*p == quote) out += quote;
  }
  return out + quote;
}

bool QryToken::Is(const char* word) const { return qryEqualI(text, word); }

uint16_t qryNextToken(const char* base, const char** position, uint16_t flags, QryToken& token) {
  while (**position == ' ' || (**position >= '\t' && **position <= '\r')) ++*position;
  token.start = static_cast<size_t>(*position - base);
  const uint16_t rc = tokNextToken(token.text, position, flags);
  // Only an adjacent character is joined: "^=" becomes one token, while "^ =" stays two.
  if (rc == 0 && token.text[0] == '^' && token.text[1] == '\0' &&
      (**position == '=' || **position == '<' || **position == '>')) {
    token.text[1] = **position;
    token.text[2] = '\0';
    ++*position;
  }
  // Taken after the join, so Raw covers both characters of a joined operator.
  token.end = static_cast<size_t>(*position - base);
  return rc;
}
