// The pButtons text of a radio group: "Label,value,value;Label,value;...". Each entry is a label
// ended by "," and zero or more values separated by ","; entries are separated by ";" (a trailing
// ";" is allowed). Blanks around tokens are ignored; a token in double or single quotes may hold
// "," and ";" (a doubled quote stands for one) and is read back without its quotes. Tokens are
// kept whole, however long.
//
// The parse gives the button table: one entry per token in text order,
//   word 0  bit 15 a label (else a value of the label before it), bit 14 quoted, bits 0-13 the
//           token's offset in the text (a text whose tokens lie past 16383 is refused)
//   word 1  the token's length in the text, quotes included
// and the number of buttons, -1 for an empty or invalid text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RadioButtonEntry {
  uint16_t word0 = 0;
  uint16_t length = 0;
};
enum : uint16_t { kRadioLabel = 0x8000, kRadioQuoted = 0x4000, kRadioOffsetMask = 0x3FFF };

struct RadioButtons {
  std::vector<RadioButtonEntry> table;
  int16_t buttonCount = -1;
};

// 0, or 31096 for an invalid text (no buttons then). An absent or empty text gives no buttons and 0.
uint16_t vbcParseButtonsText(const char* text, RadioButtons* out);

// The caption of button (0-based): 0, or 1 when there is no such button.
int16_t vbcRadioButtonCaption(const char* text, const RadioButtons& buttons, int16_t button, std::string* out);
// Value number (0-based) of button: 0, or 1 when there is no such value.
int16_t vbcRadioButtonValueText(const char* text, const RadioButtons& buttons, int16_t button, int16_t number,
                                std::string* out);
// The button one of whose values equals text (case-blind, quotes removed), or -1.
int16_t vbcFindRadioButtonByValue(const char* text, const RadioButtons& buttons, const char* value);

// The database value of the selected button: its first value, unquoted; empty for none.
std::string vbcRadioGroupValueText(const char* text, const RadioButtons& buttons, int16_t selected);
// The QBE condition of the selection: "IN (" the button's values ")", or empty (no selection, or a
// button without values).
std::string vbcRadioGroupQbeList(const char* text, const RadioButtons& buttons, int16_t selected);
// The button a QBE text stands for (-1 for an empty text or no match): 0 or 31150 (NOT, or IN
// without "(").
uint16_t vbcRadioButtonOfQbe(const char* text, const RadioButtons& buttons, const char* qbe, int16_t* button);
