// Inserting an item into a separated list inside an edit text ("a, b, c"), as the design-time
// dialogs' Add buttons do: separators (the separator and a blank) go in before and after the item
// only where the neighbouring text does not already end or start with one.
#pragma once

#include <cstddef>
#include <cstdint>

// Inserts item at position into text, a terminated text in a buffer of capacity bytes. Returns
// the caret position behind the inserted text, or -1 with the text unchanged when the result
// would not fit the buffer or the position lies past the text.
int32_t vbcInsertListItemText(char* text, size_t capacity, uint16_t position, const char* item, char separator);
