// Fuzz target: the SQL tokenizer in every mode and with every flag. The first byte chooses the
// mode (its low three bits, 7 reading as 0) and the flags (0x08 keep case, 0x10 return errors,
// 0x20 long tokens, 0x40 cut); the rest is the text, read token by token to its end.
// Checked: every call advances or ends the text, a token fits its buffer, a failed call leaves the
// position where it was, and long copies and raised texts are freed (the leak check).
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_mem.h"

namespace {

struct FlagBit {
  uint8_t bit;
  uint16_t flag;
};
constexpr FlagBit kFlagBits[] = {
    {0x08, kTokKeepCaseFlag}, {0x10, kTokReturnErrorsFlag}, {0x20, kTokLongFlag}, {0x40, kTokCutFlag}};

uint16_t flagsOf(uint8_t choice) {
  auto flags = static_cast<uint16_t>((choice & 0x07) % 7);
  for (const FlagBit& f : kFlagBits) {
    if ((choice & f.bit) != 0) flags |= f.flag;
  }
  return flags;
}

// One call; false when it failed (returned or raised), which ends the text.
bool nextToken(char* token, const char** position, uint16_t flags) {
  const char* before = *position;
  uint16_t rc = 0;
  if (utlCatch([&] { rc = tokNextToken(token, position, flags); })) {
    utlClearPendingError();
    rc = 1;
  }
  if (rc != 0 && *position != before) zbfuzz::fail("a failed call moved the position");
  return rc == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const uint16_t flags = flagsOf(in.byte());
  const std::span<const uint8_t> bytes = in.rest();
  const std::vector<char> text =
      zbfuzz::terminated({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  const char* end = text.data() + std::strlen(text.data());
  const char* p = text.data();
  for (size_t calls = 0; calls <= text.size(); ++calls) {
    TokenBuffer token;
    const char* before = p;
    if (!nextToken(token, &p, flags)) return 0;
    if (p < before || p > end) zbfuzz::fail("the position left the text");
    if (char* copy = (flags & kTokLongFlag) != 0 ? tokLongText(token) : nullptr) {
      MEMFREE(nullptr, copy);
    } else if (strnlen(token, kTokenBufferSize) == kTokenBufferSize) {
      zbfuzz::fail("a token without its terminator");
    }
    if (token[0] == '\0') {
      if (std::strspn(before, " \t\n\v\f\r") != static_cast<size_t>(end - before)) {
        zbfuzz::fail("an empty token before the end");
      }
      return 0;
    }
    if (p == before) zbfuzz::fail("a token that consumed nothing");
  }
  zbfuzz::fail("more tokens than characters");
}
