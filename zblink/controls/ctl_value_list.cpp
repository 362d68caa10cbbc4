// Value lists of check boxes and radio groups (see ctl_value_list.h).
#include "zblink/controls/ctl_value_list.h"

#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_scan.h"

namespace {

// Compares check box and radio group values with comma lists and translates check states to and
// from QBE text. Lists are cut into tokens by the shared scanner, and tokens keep their quotes
// until vbcUnquoteToken removes them for comparison or output. State 1 is checked, 0 unchecked and
// 2 neither, which is what a null value or an empty QBE text gives. The QBE text that
// vbcCheckBoxQbeList writes is meant to be read back by vbcCheckStateOfQbe.
bool isQuoteVl(char c) { return c == '\'' || c == '"'; }

bool equalNoCaseVl(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (win::AnsiUpperChar(a[i]) != win::AnsiUpperChar(b[i])) return false;
  return true;
}

// One token of text from *position in the scanner's mode, never cut.
std::string scanWholeVl(const char* text, uint16_t* position, uint8_t mode, uint16_t* status) {
  // No token can be longer than the whole text, so a buffer of that size plus a terminator never
  // cuts one. Callers first make sure the text fits the scanner's 16-bit position.
  std::string token(std::strlen(text) + 1, '\0');
  const uint16_t length = vbcScanToken(position, text, token.data(), mode,
                                       static_cast<uint16_t>(token.size() - 1), status);
  token.resize(length);
  return token;
}

}  // namespace

std::string vbcUnquoteToken(std::string_view token) {
  // Text without a matching pair of outer quotes comes back unchanged, including a lone quote
  // character.
  if (token.size() < 2 || !isQuoteVl(token.front()) || token.back() != token.front()) return std::string(token);
  const char quote = token.front();
  std::string text;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    text += token[i];
    // A doubled quote inside stands for one, so 'it''s' gives it's. The bound on i + 2 keeps the
    // closing quote from being taken as the second half of a pair.
    if (token[i] == quote && i + 2 < token.size() && token[i + 1] == quote) ++i;
  }
  return text;
}

std::vector<std::string> vbcSplitCommaList(const char* text) {
  std::vector<std::string> tokens;
  if (!text || text[0] == '\0') return tokens;
  const size_t total = std::strlen(text);
  if (total > 0xFFFF) return tokens;  // no list that long fits a property
  uint16_t position = 0, status = kScanDelimited;
  while (position < total) {
    std::string token = scanWholeVl(text, &position, ',', &status);
    // An empty token ends the list, so anything after it is not returned.
    if (token.empty()) break;
    tokens.push_back(std::move(token));
    if (status != kScanDelimited) break;
  }
  return tokens;
}

bool vbcValueTextsMatch(std::string_view a, std::string_view b) {
  return equalNoCaseVl(vbcUnquoteToken(a), vbcUnquoteToken(b));
}

std::string vbcQbeListItem(std::string_view text) {
  // Commas, parentheses, quotes and blanks at either end would be lost or misread in a list, so
  // such text is quoted, as is empty text. O'Neil becomes 'O''Neil', which vbcUnquoteToken turns
  // back.
  const bool plain = !text.empty() && text.find_first_of(",)'\"") == std::string_view::npos && text.front() != ' ' &&
                     text.back() != ' ';
  if (plain) return std::string(text);
  std::string item = "'";
  for (char c : text) {
    item += c;
    if (c == '\'') item += '\'';
  }
  return item + "'";
}

uint16_t vbcReadQbeListValue(const char* text, bool notAllowed, QbeListValue* out) {
  *out = QbeListValue{};
  if (std::strlen(text) > 0xFFFF) return kMsgInvalidQbeValue;
  uint16_t position = 0, status = kScanDelimited;
  std::string word = scanWholeVl(text, &position, kScanBlank, &status);
  if (equalNoCaseVl(word, "NOT")) {
    // NOT is accepted only where the caller allows it, and only when IN follows.
    if (!notAllowed) return kMsgInvalidQbeValue;
    out->negated = true;
    word = scanWholeVl(text, &position, kScanBlank, &status);
  }
  if (equalNoCaseVl(word, "IN")) {
    if (text[position] != '(') return kMsgInvalidQbeValue;
    ++position;
  } else if (out->negated) {
    return kMsgInvalidQbeValue;
  } else {
    // Without IN the first word belongs to the value, so reading starts over from the beginning.
    position = 0;
  }
  // Only the first item is read; the rest of an IN list is neither returned nor checked.
  out->value = vbcUnquoteToken(scanWholeVl(text, &position, kScanCommaOrParen, &status));
  return 0;
}

bool vbcCheckValueMatches(const char* checkValues, std::string_view text) {
  for (const std::string& token : vbcSplitCommaList(checkValues))
    if (vbcValueTextsMatch(token, text)) return true;
  return false;
}

uint8_t vbcCheckStateOfValue(const char* checkValues, const char* value) {
  if (!value) return 2;
  return vbcCheckValueMatches(checkValues, value) ? 1 : 0;
}

std::string vbcCheckBoxValueText(const char* checkValues, const char* unCheckValue, uint8_t state) {
  const std::vector<std::string> tokens = vbcSplitCommaList(checkValues);
  if (tokens.empty()) return {};
  if (state == 1) return vbcUnquoteToken(tokens.front());
  // Any state other than 1 gives the unchecked value, but an empty list of check values has
  // already given empty text for every state.
  return unCheckValue ? vbcUnquoteToken(unCheckValue) : std::string();
}

uint16_t vbcCheckStateOfQbe(const char* checkValues, const char* qbe, uint8_t* state) {
  if (!qbe || qbe[0] == '\0') {
    *state = 2;
    return 0;
  }
  QbeListValue v;
  if (uint16_t rc = vbcReadQbeListValue(qbe, true, &v)) return rc;
  // The state is 1 when exactly one of match and negation holds. With check values Y,J the text Y
  // gives 1, N gives 0, and NOT IN (Y,J) gives 0 because its first item matches.
  const bool matches = vbcCheckValueMatches(checkValues, v.value);
  *state = matches != v.negated ? 1 : 0;
  return 0;
}

std::string vbcCheckBoxQbeList(const char* checkValues, uint8_t state) {
  if (!checkValues || checkValues[0] == '\0' || state == 2) return {};
  // The check values go in exactly as stored, so quotes they carry stay in place for the scanner.
  return std::string(state == 1 ? "IN (" : "NOT IN (") + checkValues + ")";
}
