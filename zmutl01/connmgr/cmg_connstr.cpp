// Connection-string items, read one after the other (see cmg_connstr.h).
#include "zmutl01/connmgr/cmg_connstr.h"

#include <cstring>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"

const char* cmgItemEnd(const char* p) {
  while (*p != '\0' && *p != ';') {
    const char c = *p++;
    const char close = c == '{' ? '}' : (c == '\'' || c == '"' || c == '`') ? c : '\0';
    if (close == '\0') continue;
    while (*p != '\0' && *p != close) ++p;
    if (*p != '\0') ++p;
  }
  return p;
}

namespace {

// Splits the item that begins at p into key and value; false when it has no "=".
bool splitItem(const char* p, CmgItem* item) {
  while (utlIsBlank(*p)) ++p;
  item->start = p;
  item->end = cmgItemEnd(p);
  const char* eq = p;
  while (eq < item->end && *eq != '=') ++eq;
  if (eq == item->end) return false;
  item->value = eq + 1;
  return true;
}

std::string_view keyOf(const CmgItem& item) {
  const char* k = item.start;
  const char* e = item.value - 1;
  while (e > k && utlIsBlank(e[-1])) --e;
  return {k, static_cast<size_t>(e - k)};
}

// Password keys, compared without case. In an error text other words may stand before the key
// ("... not found: PWD=x"), so only the last word before the "=" counts.
bool isSecretKey(std::string_view key) {
  while (!key.empty() && utlIsBlank(key.back())) key.remove_suffix(1);
  size_t word = key.size();
  while (word > 0 && win::IsCharAlpha(key[word - 1])) --word;
  key.remove_prefix(word);
  char upper[16];
  if (key.size() >= sizeof upper) return false;
  for (size_t i = 0; i < key.size(); ++i) upper[i] = win::AnsiUpperChar(key[i]);
  const std::string_view k(upper, key.size());
  return k == "PWD" || k == "PASSWORD" || k == "PASSWD" || k == "PASS" || k == "DBPWD";
}

}  // namespace

bool cmgFindItem(const char* text, const char* key, CmgItem* item) {
  if (text == nullptr) return false;
  const std::string_view wanted(key);
  for (const char* p = text; *p != '\0';) {
    CmgItem candidate;
    if (splitItem(p, &candidate) && keyOf(candidate) == wanted) {
      *item = candidate;
      return true;
    }
    p = cmgItemEnd(p);
    if (*p == ';') ++p;
  }
  return false;
}

void cmgRemoveItem(char* text, const CmgItem& item, bool skipBlanks) {
  char* from = text + (item.start - text);
  const char* to = item.end;
  if (*to == ';') ++to;
  if (skipBlanks)
    while (*to == ';' || utlIsBlank(*to)) ++to;
  std::memmove(from, to, std::strlen(to) + 1);
}

uint16_t cmgItemToken(const CmgItem& item, uint16_t tokenizerFlags, char* token) {
  const char* position = item.value;
  const auto flags = static_cast<uint16_t>(tokenizerFlags | kTokReturnErrorsFlag);
  return tokNextToken(token, &position, flags);
}

void cmgItemValue(const CmgItem& item, char* buffer, uint16_t size) {
  const char* b = item.value;
  const char* e = item.end;
  while (b < e && utlIsBlank(*b)) ++b;
  while (e > b && utlIsBlank(e[-1])) --e;
  size_t n = static_cast<size_t>(e - b);
  if (n >= size) n = size - 1u;
  std::memcpy(buffer, b, n);
  buffer[n] = '\0';
}

namespace {

// The start of the first value in [p, end) whose key, the word before its "=", is a password key;
// null when there is none.
const char* secretValue(const char* p, const char* end) {
  for (const char* eq = p; eq < end; ++eq) {
    if (*eq == '=' && isSecretKey(std::string_view(p, static_cast<size_t>(eq - p)))) return eq + 1;
  }
  return nullptr;
}

// One masking pass: items split at every ";" (quoteAware false) or as the tokenizer reads them;
// an item's secret value is masked to the item's end.
void maskPass(const char* text, char* out, bool quoteAware) {
  static constexpr char kMask[] = "****";
  char* w = out;
  for (const char* p = text; *p != '\0';) {
    const char* end = quoteAware ? cmgItemEnd(p) : p + std::strcspn(p, ";");
    const char* value = secretValue(p, end);
    const char* kept = value != nullptr ? value : end;
    std::memcpy(w, p, static_cast<size_t>(kept - p));
    w += kept - p;
    if (value != nullptr) {
      std::memcpy(w, kMask, sizeof kMask - 1);
      w += sizeof kMask - 1;
    }
    p = end;
    if (*p == ';') *w++ = *p++;
  }
  *w = '\0';
}

}  // namespace

char* cmgMaskSecrets(MemPool pool, const char* text) {
  // A masked text is never longer than the text plus one mask per item.
  size_t items = 1;
  for (const char* p = text; *p != '\0'; ++p) items += *p == ';';
  const size_t capacity = std::strlen(text) + items * 4 + 1;
  char* first = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(capacity)));
  char* out = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(capacity * 2)));
  if (first == nullptr || out == nullptr) {
    MEMFREE(pool, first);
    MEMFREE(pool, out);
    return nullptr;
  }
  // Quoted values first, then every ";" (a quote left open must not hide a password).
  maskPass(text, first, true);
  maskPass(first, out, false);
  MEMFREE(pool, first);
  return out;
}
