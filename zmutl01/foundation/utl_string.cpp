// Memory and string routines. Kept as plain loops over unsigned bytes so that every comparison
// and copy has exactly the order and bounds documented in the header; the block comparison is
// memcmp's, which orders unsigned bytes the same way.
#include "zmutl01/foundation/utl_string.h"

#include <cstring>

#include "platform/keyboard/keyboard.h"

namespace {

// Reads one byte unsigned for the copy and compare loops here, so that a character above 0x7F
// sorts after ASCII whatever the signedness of char. The copies and searches are single passes
// with no allocation and no null checks. Comparisons reduce their difference through utlSign, and
// both bounded copies share one template that differs only in the width of its size.
unsigned char byteAt(const void* p, size_t i) { return static_cast<const unsigned char*>(p)[i]; }

template <class Size>
char* copyBounded(char* destination, const char* source, Size size) {
  Size i = 0;
  // Stopping at size - 1 keeps a place for the terminator: size 4 and "ABCDE" give "ABC" with the
  // zero at index 3. Size 0 writes nothing at all.
  for (; i + 1 < size && source[i] != '\0'; ++i) destination[i] = source[i];
  if (size > 0) destination[i] = '\0';
  return destination;
}

}  // namespace

void utlMemMove(void* destination, const void* source, uint16_t count) {
  auto* d = static_cast<unsigned char*>(destination);
  // Going forward, a move of "ABCD" one byte up within one buffer would reread bytes already
  // overwritten and give "AAAAA".
  for (uint16_t i = 0; i < count; ++i) d[i] = byteAt(source, i);
}

void utlMemMoveUp(void* destination, const void* source, uint16_t count) {
  auto* d = static_cast<unsigned char*>(destination);
  // The index is i - 1 because an unsigned counter cannot fall below 0 to end the loop.
  for (uint16_t i = count; i > 0; --i) d[i - 1] = byteAt(source, i - 1);
}

int16_t utlMemCompare(const void* a, const void* b, uint16_t count) {
  // memcmp orders unsigned bytes as the loop did, and sorts call this for every key.
  return count == 0 ? 0 : utlSign(std::memcmp(a, b, count));
}

size_t utlStrLen(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

char* utlStrCpy(char* destination, const char* source) {
  while ((*destination = *source++) != '\0') ++destination;
  return destination;
}

char* utlStrCat(char* destination, const char* source) {
  return utlStrCpy(destination + utlStrLen(destination), source);
}

int16_t utlStrCmp(const char* a, const char* b) {
  size_t i = 0;
  while (a[i] != '\0' && a[i] == b[i]) ++i;
  // When one text is a prefix of the other, its terminator decides: "AB" against "ABC" stops at 2
  // and compares 0 with 'C', giving -1.
  return utlSign(byteAt(a, i) - byteAt(b, i));
}

int16_t utlStrCmpI(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    const auto ca = static_cast<unsigned char>(win::AnsiUpperChar(a[i]));
    const auto cb = static_cast<unsigned char>(win::AnsiUpperChar(b[i]));
    if (ca != cb) return utlSign(ca - cb);
    // Both texts end here, since unequal characters, a lone terminator included, have already
    // returned.
    if (ca == 0) return 0;
  }
}

int16_t utlCharNotEqualI(char a, char b) {
  return win::AnsiUpperChar(a) != win::AnsiUpperChar(b) ? 1 : 0;
}

const char* utlStrChr(const char* text, char c) {
  for (;; ++text) {
    if (*text == c) return text;
    if (*text == '\0') return nullptr;
  }
}

const char* utlStrStr(const char* text, const char* pattern) {
  for (; ; ++text) {
    size_t i = 0;
    while (pattern[i] != '\0' && text[i] == pattern[i]) ++i;
    // Tested before the end of the text, so an empty pattern matches at once, even in an empty
    // text.
    if (pattern[i] == '\0') return text;
    if (*text == '\0') return nullptr;
  }
}

char* utlStrCopyN(char* destination, const char* source, uint16_t size) {
  return copyBounded(destination, source, size);
}

char* utlStrCopyNHuge(char* destination, const char* source, uint32_t size) {
  return copyBounded(destination, source, size);
}

const char* utlDetailSeparator(const char* message, const char* detail) {
  const size_t n = std::strlen(message);
  // The length test must come first: with n at 0, n - 1 would index far outside the message.
  if (n == 0 || detail[0] == '\0' || utlIsBlank(message[n - 1])) return "";
  switch (message[n - 1]) {
    case ':':
    case '.':
    case '!':
    case '?': return " ";
    default: return ": ";
  }
}
