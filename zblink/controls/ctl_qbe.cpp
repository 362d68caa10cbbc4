// Query by example: translation of one value into condition text (see ctl_qbe.h).
#include "zblink/controls/ctl_qbe.h"

#include <cstring>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_messages.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr size_t kMaxOperatorQbe = 79;
// No date, time or date-time text is longer; a longer one is refused before the mask sees it.
constexpr size_t kMaxDateTextQbe = 255;

bool isBlankQbe(char c) { return c == ' '; }
bool isOperatorCharQbe(char c) { return c == '!' || c == '<' || c == '=' || c == '>'; }
bool isDigitQbe(char c) { return c >= '0' && c <= '9'; }

bool equalsNoCaseQbe(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (win::AnsiUpperChar(a[i]) != win::AnsiUpperChar(b[i])) return false;
  return true;
}

std::string_view skipBlanksQbe(std::string_view s) {
  while (!s.empty() && isBlankQbe(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view trimBlanksQbe(std::string_view s) {
  s = skipBlanksQbe(s);
  while (!s.empty() && isBlankQbe(s.back())) s.remove_suffix(1);
  return s;
}
// The first blank-delimited word of s (after its leading blanks); rest gets what follows it.
std::string_view firstWordQbe(std::string_view s, std::string_view* rest) {
  s = skipBlanksQbe(s);
  size_t end = 0;
  while (end < s.size() && !isBlankQbe(s[end])) ++end;
  *rest = s.substr(end);
  return s.substr(0, end);
}

// An optional sign, digits with at most one decimal point (at least one digit), an optional
// exponent with an optional sign and at least one digit.
bool isNumericLiteralQbe(std::string_view s) {
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (isDigitQbe(s[i])) ++digits;
    else if (s[i] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    for (; i < s.size() && isDigitQbe(s[i]); ++i) ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

bool isCharacterTypeQbe(uint16_t type) { return type == 1 || type == 2; }
bool isNumberTypeQbe(uint16_t type) { return (type >= 3 && type <= 7) || type == kQbeTypeLogical; }

// The mask precision and the escape of each date and time type.
struct DateRuleQbe {
  uint16_t type;
  uint32_t precision;
  const char* escape;
};
constexpr DateRuleQbe kDateRulesQbe[] = {
    {kValueDateTime, 25, " [dt'"},
    {kQbeTypeDate, 9, " [d'"},
    {kQbeTypeTime, 25 | (11u << 16), " [t'"},
};
const DateRuleQbe* dateRuleOfQbe(uint16_t type) {
  for (const DateRuleQbe& r : kDateRulesQbe)
    if (r.type == type) return &r;
  return nullptr;
}

// The value conversions keep the text of a failure (the input appended where it helps) as the
// task's last error; this library's table has no texts for their ids, so the report takes it as
// its detail.
uint16_t conversionFailureQbe(uint16_t rc) {
  char text[kVbcMessageBytes] = {};
  uint16_t id = 0;
  BEUERGET(&id, text, sizeof text);
  if (id == rc && text[0] != '\0') vbcSetErrorDetail(text);
  return rc;
}

// The value as the 26-character date-time text through the field's mask: 0 or a message id.
uint16_t convertDateQbe(std::string_view value, const QbeColumn& column, const DateRuleQbe& rule, std::string* text) {
  if (value.size() > kMaxDateTextQbe) return kMsgInvalidQbeValue;
  BcvMask mask{};
  if (uint16_t rc = BCVMSKCP(&mask, column.formatText, kValueDateTime, rule.precision, 0, 0, 0))
    return conversionFailureQbe(rc);
  const std::string input(value);
  char buffer[kDateTimeTextLength + 1] = {};
  int32_t length = 0;
  const int16_t rc = BCVCHRTO(buffer, &length, input.c_str(), static_cast<int32_t>(input.size()), &mask);
  if (rc == kParseNoValue) return kMsgInvalidQbeValue;
  if (rc != 0) return conversionFailureQbe(static_cast<uint16_t>(rc));
  text->assign(buffer, kDateTimeTextLength);
  return 0;
}

// Appends " " op and the literal of value for the column's type; like adds the trailing "%".
uint16_t appendLiteralQbe(std::string& out, std::string_view op, std::string_view value, const QbeColumn& column,
                       bool like) {
  const uint16_t type = column.valueType;
  if (isCharacterTypeQbe(type)) {
    out.append(" ").append(op).append(" '").append(vbcQuoteSqlText(value));
    if (like) out.append("%");
    out.append("'");
    return 0;
  }
  if (isNumberTypeQbe(type)) {
    std::string number(trimBlanksQbe(value));
    if (type == kQbeTypeLogical) {
      number = vbcMapBooleanText(number, "False", "True");
      for (const char* word : {"True", "False"})
        if (equalsNoCaseQbe(number, word)) number = word;
    }
    const bool valid = isNumericLiteralQbe(number) || (type == kQbeTypeLogical && (number == "True" || number == "False"));
    if (!valid) return kMsgInvalidQbeValue;
    out.append(" ").append(op).append(" ").append(number);
    return 0;
  }
  if (const DateRuleQbe* rule = dateRuleOfQbe(type)) {
    std::string text;
    if (uint16_t rc = convertDateQbe(trimBlanksQbe(value), column, *rule, &text)) return rc;
    out.append(" ").append(op).append(rule->escape).append(text).append("']");
    return 0;
  }
  // A type without a rule would leave the condition without a value: broken SQL.
  return kMsgInvalidQbeValue;
}

// One item of an IN list: a quoted item stands for its text without the quotes.
std::string unquoteItemQbe(std::string_view item) {
  if (item.size() < 2 || (item.front() != '\'' && item.front() != '"') || item.back() != item.front())
    return std::string(item);
  const char quote = item.front();
  std::string text;
  for (size_t i = 1; i + 1 < item.size(); ++i) {
    text += item[i];
    if (item[i] == quote && item[i + 1] == quote && i + 2 < item.size()) ++i;
  }
  return text;
}

// Splits the text after "(" into items at "," and ")" outside quotes; false when the list has no
// closing ")" or something other than blanks follows it.
bool splitInListQbe(std::string_view s, std::vector<std::string>* items) {
  std::string item;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      item += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      item += c;
    } else if (c == ',' || c == ')') {
      std::string_view trimmed = trimBlanksQbe(item);
      if (!trimmed.empty()) items->push_back(unquoteItemQbe(trimmed));
      item.clear();
      if (c == ')') return trimBlanksQbe(s.substr(i + 1)).empty();
    } else {
      item += c;
    }
  }
  return false;  // the end came before ")": the last item would be lost
}

uint16_t appendInListQbe(std::string& out, std::string_view list, bool negate, const QbeColumn& column) {
  std::vector<std::string> items;
  if (!splitInListQbe(list, &items) || items.empty()) return kMsgInvalidQbeValue;
  std::string text = negate ? " NOT IN (" : " IN (";
  for (const std::string& item : items) {
    if (uint16_t rc = appendLiteralQbe(text, "", item, column, false)) return rc;
    text += ',';
  }
  text.back() = ')';
  out += text;
  return 0;
}

// When value is "[NOT] IN (...)", the text after "(" and the negation; else false.
bool findInListQbe(std::string_view value, std::string_view* list, bool* negate) {
  std::string_view rest;
  std::string_view word = firstWordQbe(value, &rest);
  *negate = equalsNoCaseQbe(word, "NOT");
  if (*negate) word = firstWordQbe(rest, &rest);
  if (!equalsNoCaseQbe(word, "IN") || rest.empty() || !isBlankQbe(rest.front())) return false;
  std::string_view next = skipBlanksQbe(rest);
  if (next.empty()) return false;
  *list = next;
  return true;
}

uint16_t translateConditionQbe(std::string& out, std::string_view value, const QbeColumn& column) {
  std::string_view rest;
  if (equalsNoCaseQbe(firstWordQbe(value, &rest), "BETWEEN")) return kMsgQbeBetween;
  std::string_view list;
  bool negate = false;
  if (findInListQbe(value, &list, &negate)) {
    if (list.front() != '(') return kMsgInvalidQbeValue;
    return appendInListQbe(out, list.substr(1), negate, column);
  }
  value = skipBlanksQbe(value);
  size_t opLength = 0;
  while (opLength < value.size() && isOperatorCharQbe(value[opLength])) ++opLength;
  if (opLength > kMaxOperatorQbe) return kMsgInvalidQbeValue;
  std::string_view op = value.substr(0, opLength);
  value = skipBlanksQbe(value.substr(opLength));
  bool like = false;
  if (op.empty()) {
    const bool character = isCharacterTypeQbe(column.valueType);
    op = character ? " LIKE " : " = ";
    like = character && value.find_first_of("%_") == std::string_view::npos;
  }
  return appendLiteralQbe(out, op, value, column, like);
}

}  // namespace

std::string vbcQuoteSqlText(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted;
}

std::string vbcMapBooleanText(std::string_view text, std::string_view falseText, std::string_view trueText) {
  std::string mapped;
  for (char c : text) {
    if (c == '0') mapped.append(falseText);
    else if (c == '1') mapped.append(trueText);
    else mapped += c;
  }
  return mapped;
}

uint16_t vbcQbeTranslate(std::string& out, const char* value, const QbeColumn& column, uint16_t mode) {
  std::string_view text = value ? value : "";
  std::string translated;
  const uint16_t rc = mode == kQbeCondition ? translateConditionQbe(translated, text, column)
                                            : appendLiteralQbe(translated, "", skipBlanksQbe(text), column, false);
  if (rc == 0) out += translated;
  return rc;
}

uint16_t vbcQbeFieldCondition(std::string& out, std::string_view expression, const char* value,
                              const QbeColumn& column, bool caseBlind) {
  std::string condition;
  std::string upper;
  if (caseBlind) {
    upper = value ? value : "";
    win::AnsiUpperBuff(upper.data(), static_cast<win::UINT>(upper.size()));
    value = upper.c_str();
    condition.append("UPPER (").append(expression).append(") ");
  } else {
    condition.append(expression);
  }
  if (uint16_t rc = vbcQbeTranslate(condition, value, column, kQbeCondition)) return rc;
  out += condition;
  return 0;
}
