// Connection strings: items KEY=value separated by ";". The string is read item by item, so a key
// is found only where an item begins (a "DRV=" inside another item's value, such as a password, is
// part of that value and changes nothing). Keys compare exactly, in upper case. A value runs to
// the next ";" outside quotes (' " `) and braces, as the SQL tokenizer reads it.
#pragma once

#include <cstdint>

#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/include/zb_mem.h"

struct CmgItem {
  const char* start;   // first character of the key (blanks before it skipped)
  const char* value;   // first character after "="
  const char* end;     // the ";" that ends the item, or the terminator
};

// The end of the item that begins at p: the next ";" outside quotes and braces, or the end.
const char* cmgItemEnd(const char* p);
// The first item whose key is `key` (without "="); false when there is none.
bool cmgFindItem(const char* text, const char* key, CmgItem* item);
// Removes an item from a modifiable string: from its key through the ";" that ends it, and with
// skipBlanks also the blanks and ";" that follow.
void cmgRemoveItem(char* text, const CmgItem& item, bool skipBlanks);
// Reads the item's value with the SQL tokenizer (errors always returned) into a TokenBuffer. 0, or
// the tokenizer's message id.
uint16_t cmgItemToken(const CmgItem& item, uint16_t tokenizerFlags, char* token);
// The value text of an item, blanks trimmed, copied into a buffer of `size` bytes (cut to fit).
void cmgItemValue(const CmgItem& item, char* buffer, uint16_t size);
// A copy of the string in `pool` with the value of every password item replaced by "****", for
// error texts. Null when memory runs out.
char* cmgMaskSecrets(MemPool pool, const char* text);
