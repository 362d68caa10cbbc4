// Separated-list insertion (see design_list_item.h). The buffer's capacity bounds the result: the
// edit texts it serves are as long as their dialogs accept, and an insertion must never write past
// them.
#include "zblink/controls/design/design_list_item.h"

#include <cstring>

#include "zmutl01/foundation/utl_string.h"

namespace {

// A separator before the item: always for an empty item; else when the last non-blank character
// before the position (the first character at position 0) is there and is not the separator.
bool separatorBefore(const char* text, size_t position, bool emptyItem, char separator) {
  if (emptyItem) return true;
  size_t i = position > 0 ? position - 1 : 0;
  while (text[i] != '\0' && utlIsBlank(text[i])) {
    if (i == 0) return false;
    --i;
  }
  return text[i] != '\0' && text[i] != separator;
}

// A separator after the item: the first non-blank character from the position on is there and is
// not the separator.
bool separatorAfter(const char* text, size_t position, char separator) {
  const char* p = text + position;
  while (*p != '\0' && utlIsBlank(*p)) ++p;
  return *p != '\0' && *p != separator;
}

}  // namespace

int32_t vbcInsertListItemText(char* text, size_t capacity, uint16_t position, const char* item, char separator) {
  const size_t length = std::strlen(text);
  if (position > length) return -1;
  const size_t itemLength = item != nullptr ? std::strlen(item) : 0;
  const bool before = separatorBefore(text, position, itemLength == 0, separator);
  const bool after = itemLength > 0 && separatorAfter(text, position, separator);
  const size_t inserted = itemLength + 2 * (static_cast<size_t>(before) + static_cast<size_t>(after));
  if (length + inserted + 1 > capacity) return -1;
  std::memmove(text + position + inserted, text + position, length - position + 1);
  char* out = text + position;
  const char pair[2] = {separator, ' '};
  if (before) out = static_cast<char*>(std::memcpy(out, pair, 2)) + 2;
  if (itemLength > 0) out = static_cast<char*>(std::memcpy(out, item, itemLength)) + itemLength;
  if (after) std::memcpy(out, pair, 2);
  return static_cast<int32_t>(position + inserted);
}
