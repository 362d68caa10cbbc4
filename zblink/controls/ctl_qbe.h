// Query by example: the small condition language a user types into a field control in QBE mode,
// turned into SQL text for the column's value type.
//
//   value               LIKE for character columns ("%" appended unless the value holds % or _),
//                       = for every other column
//   op value            op is the leading run of ! < = > (at most 79 characters), taken as typed
//   [NOT] IN (a, b)     membership, one blank between IN and "("; each item a literal of the column
//   BETWEEN ...         refused (31220)
//
// Literals: character text in apostrophes with each apostrophe doubled (nothing else is doubled:
// inside an SQL string literal only the apostrophe ends it); numbers as typed after a check of
// their form; logical columns take 0/1/True/False; dates, times and date-times go through the
// field's format mask into an escape ([dt'...'], [d'...'], [t'...']). The text grows as needed:
// no input, however long, is cut or overflows. A value that cannot become a correct condition
// appends nothing and gives a message id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Translation modes: a whole condition (operator and value) or a bare literal (IN items, field
// references in pWhere).
enum : uint16_t { kQbeLiteral = 0, kQbeCondition = 1 };

// Value types of the columns that QBE knows beyond the C API's 1 to 8.
enum : uint16_t { kQbeTypeLogical = 110, kQbeTypeDate = 111, kQbeTypeTime = 112 };

// What the translation needs to know of a field control's column.
struct QbeColumn {
  uint16_t valueType = 0;
  const char* formatText = nullptr;  // the field's format mask in US notation, null for none
};

// Appends the translation of value (null counts as empty) to out: 0, or 31220, 31150, a date
// conversion id (3500-3526); on failure out is as it was.
uint16_t vbcQbeTranslate(std::string& out, const char* value, const QbeColumn& column, uint16_t mode);

// One field control's condition as the composition of a Query's QBE text writes it: the column
// expression ("UPPER (expr) " when caseBlind, the value then upper-cased) and the translation.
uint16_t vbcQbeFieldCondition(std::string& out, std::string_view expression, const char* value,
                              const QbeColumn& column, bool caseBlind);

// The text with every apostrophe doubled, for use inside an SQL string literal.
std::string vbcQuoteSqlText(std::string_view text);
// The text with each character '0' replaced by falseText and each '1' by trueText.
std::string vbcMapBooleanText(std::string_view text, std::string_view falseText, std::string_view trueText);
