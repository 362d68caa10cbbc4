// The pButtons grammar and the button table (see ctl_radio_buttons.h).
#include "zblink/controls/ctl_radio_buttons.h"

#include <cstring>

#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_scan.h"
#include "zblink/controls/ctl_value_list.h"

namespace {

// Turns the button text of a radio group into a table of token positions, and answers caption,
// value and query questions from that table. Parsing scans one token at a time and records where
// it lies; lookups find a button by counting labels and cut its tokens out of the text again. The
// table holds offsets rather than strings, so the lookups must be given the same text that was
// parsed. For the way back, from a database value or query text to a button, the value is compared
// with those of the buttons in order.
bool isBlankRb(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isSeparatorRb(char c) { return c == ',' || c == ';'; }

// One token scanned from pos: its place in the text and what ended it (0 for the end of the text).
struct ScannedTokenRb {
  uint16_t offset = 0, length = 0;
  bool quoted = false;
  char delimiter = 0;
};

// Scans the token that starts at *pos (blanks already skipped); false for an open quote.
bool scanButtonTokenRb(const char* text, uint16_t* pos, ScannedTokenRb* token) {
  const size_t total = std::strlen(text);
  std::string scratch(total + 1, '\0');
  uint16_t status = kScanDelimited;
  token->offset = *pos;
  token->quoted = text[*pos] == '"' || text[*pos] == '\'';
  vbcScanToken(pos, text, scratch.data(), kScanSemicolonOrComma, static_cast<uint16_t>(total), &status);
  if (status == kScanOpenQuote) return false;
  uint16_t end = *pos;
  token->delimiter = status == kScanDelimited ? text[end - 1] : 0;
  if (token->delimiter) --end;
  while (end > token->offset && isBlankRb(text[end - 1])) --end;
  token->length = static_cast<uint16_t>(end - token->offset);
  return true;
}

uint16_t skipBlanksRb(const char* text, uint16_t pos) {
  while (isBlankRb(text[pos])) ++pos;
  return pos;
}

// The entry of the token, or false when its offset does not fit the table's 14 bits.
bool addEntryRb(RadioButtons* out, const ScannedTokenRb& t, bool label) {
  // An offset of 16384 or more would spill into the quoted and label flags, so it is refused
  // before the bits are combined.
  if (t.offset > kRadioOffsetMask) return false;
  const uint16_t bits = (label ? kRadioLabel : 0) | (t.quoted ? kRadioQuoted : 0);
  out->table.push_back({static_cast<uint16_t>(bits | t.offset), t.length});
  return true;
}

// Parses after the checks on the whole text; false for an invalid one.
bool parseEntriesRb(const char* text, RadioButtons* out) {
  uint16_t pos = 0;
  int16_t buttons = 0;
  for (;;) {  // one entry: its label, then its values
    pos = skipBlanksRb(text, pos);
    if (text[pos] == '\0') break;
    ScannedTokenRb t;
    // A label must end with a comma, so "Red" and "Red;1" are refused. The separator test comes
    // first, so an empty token fails before pos moves.
    if (isSeparatorRb(text[pos]) || !scanButtonTokenRb(text, &pos, &t) || t.delimiter != ',' || !addEntryRb(out, t, true))
      return false;
    ++buttons;
    char next = ',';
    while (next == ',') {
      pos = skipBlanksRb(text, pos);
      // The text may stop after a comma, so "Red," gives a button without values; next is still
      // ',' here, which also ends the outer loop.
      if (text[pos] == '\0') break;
      if (isSeparatorRb(text[pos]) || !scanButtonTokenRb(text, &pos, &t) || !addEntryRb(out, t, false)) return false;
      next = t.delimiter;
    }
    if (next != ';') break;
  }
  // The count fits 16 bits: labels start at offset 16383 or lower and take at least two characters
  // each, the comma included.
  out->buttonCount = buttons;
  return true;
}

std::string tokenTextRb(const char* text, const RadioButtonEntry& e) {
  const uint16_t offset = e.word0 & kRadioOffsetMask;
  const std::string_view written(text + offset, e.length);
  return (e.word0 & kRadioQuoted) ? vbcUnquoteToken(written) : std::string(written);
}

// Index in the table of the label of button, or -1.
int labelEntryRb(const RadioButtons& buttons, int16_t button) {
  if (button < 0) return -1;
  // Counts labels only: in a table of label, value, value, label, button 1 is found at index 3.
  int16_t seen = -1;
  for (size_t i = 0; i < buttons.table.size(); ++i)
    if ((buttons.table[i].word0 & kRadioLabel) && ++seen == button) return static_cast<int>(i);
  return -1;
}

// The values of button, unquoted.
std::vector<std::string> valuesOfRb(const char* text, const RadioButtons& buttons, int16_t button) {
  std::vector<std::string> values;
  int i = labelEntryRb(buttons, button);
  if (i < 0) return values;
  for (size_t k = static_cast<size_t>(i) + 1; k < buttons.table.size() && !(buttons.table[k].word0 & kRadioLabel); ++k)
    values.push_back(tokenTextRb(text, buttons.table[k]));
  return values;
}

}  // namespace

uint16_t vbcParseButtonsText(const char* text, RadioButtons* out) {
  *out = RadioButtons{};
  if (!text || text[0] == '\0') return 0;
  // Positions are 16 bits wide, so a longer text is refused before scanning. A parse that fails
  // midway leaves entries behind, hence the reset.
  if (std::strlen(text) > 0xFFFF || !parseEntriesRb(text, out)) {
    *out = RadioButtons{};
    return kMsgBadButtons;
  }
  return 0;
}

int16_t vbcRadioButtonCaption(const char* text, const RadioButtons& buttons, int16_t button, std::string* out) {
  const int i = labelEntryRb(buttons, button);
  if (i < 0) return 1;
  *out = tokenTextRb(text, buttons.table[static_cast<size_t>(i)]);
  return 0;
}

int16_t vbcRadioButtonValueText(const char* text, const RadioButtons& buttons, int16_t button, int16_t number,
                                std::string* out) {
  // A missing button yields an empty list, so it ends in the same result 1 as a number out of
  // range, with *out untouched.
  const std::vector<std::string> values = valuesOfRb(text, buttons, button);
  if (number < 0 || static_cast<size_t>(number) >= values.size()) return 1;
  *out = values[static_cast<size_t>(number)];
  return 0;
}

int16_t vbcFindRadioButtonByValue(const char* text, const RadioButtons& buttons, const char* value) {
  if (!value) return -1;
  // Buttons are tried in text order, so the first one wins when two share a value. A count of -1
  // skips the loop.
  for (int16_t b = 0; b < buttons.buttonCount; ++b)
    for (const std::string& v : valuesOfRb(text, buttons, b))
      if (vbcValueTextsMatch(v, value)) return b;
  return -1;
}

std::string vbcRadioGroupValueText(const char* text, const RadioButtons& buttons, int16_t selected) {
  const std::vector<std::string> values = valuesOfRb(text, buttons, selected);
  return values.empty() ? std::string() : values.front();
}

std::string vbcRadioGroupQbeList(const char* text, const RadioButtons& buttons, int16_t selected) {
  const std::vector<std::string> values = valuesOfRb(text, buttons, selected);
  if (values.empty()) return {};  // IN () would be no condition SQL accepts
  std::string list = "IN (";
  for (const std::string& v : values) list.append(vbcQbeListItem(v)).append(",");
  // Every item was followed by a comma, so the last one becomes the bracket: "IN (x,y," turns into
  // "IN (x,y)".
  list.back() = ')';
  return list;
}

uint16_t vbcRadioButtonOfQbe(const char* text, const RadioButtons& buttons, const char* qbe, int16_t* button) {
  *button = -1;
  if (!qbe || qbe[0] == '\0') return 0;
  QbeListValue v;
  if (uint16_t rc = vbcReadQbeListValue(qbe, false, &v)) return rc;
  *button = vbcFindRadioButtonByValue(text, buttons, v.value.c_str());
  return 0;
}
