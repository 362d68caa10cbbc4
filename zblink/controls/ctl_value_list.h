// The value lists of check boxes and radio groups: the tokens of pCheckValues, quoted items, the
// items of the QBE texts "IN (...)" and "NOT IN (...)" that these controls write and read back.
//
// A quoted item ('Y' or "a,b") stands for its text without the quotes, wherever it is used: when a
// database value is compared with it, when it is put into a column and when a QBE text holds it.
// So a check value written 'Y' puts Y into a one-character column, and a stored Y (or a stored 'Y'
// of older data) reads back as checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The token without its quotes when it is quoted (a doubled quote inside stands for one), else as
// it stands.
std::string vbcUnquoteToken(std::string_view token);
// The tokens of a comma-separated list (a quoted token may hold commas and keeps its quotes;
// blanks around tokens are dropped); an empty token ends the list.
std::vector<std::string> vbcSplitCommaList(const char* text);
// Equal without regard to case, quotes of either side removed first.
bool vbcValueTextsMatch(std::string_view a, std::string_view b);

// An item as a QBE list holds it: quoted with apostrophes when it holds a delimiter, a quote or
// blanks at its ends, so that reading the list gives it back whole.
std::string vbcQbeListItem(std::string_view text);

// The value a check box's or radio group's QBE text stands for: "[NOT] IN (v, ...)" or a bare
// value; the first item, unquoted. 0, or 31150 for a text that cannot be read (NOT where not
// allowed, IN not followed by "(").
struct QbeListValue {
  bool negated = false;
  std::string value;
};
uint16_t vbcReadQbeListValue(const char* text, bool notAllowed, QbeListValue* out);

// Check boxes ("checked" when the value is one of pCheckValues).
bool vbcCheckValueMatches(const char* checkValues, std::string_view text);
// The check state a fetched value shows: 2 for NULL, 1 when it matches, else 0.
uint8_t vbcCheckStateOfValue(const char* checkValues, const char* value);
// The database value a check state stands for: the first check value (checked) or pUnCheckValue,
// unquoted; empty without pCheckValues.
std::string vbcCheckBoxValueText(const char* checkValues, const char* unCheckValue, uint8_t state);
// The check state that a QBE text stands for (2 for an empty one): 0 or 31150.
uint16_t vbcCheckStateOfQbe(const char* checkValues, const char* qbe, uint8_t* state);
// The QBE condition of a check state: IN / NOT IN the check values, or empty (grayed, no values).
std::string vbcCheckBoxQbeList(const char* checkValues, uint8_t state);
