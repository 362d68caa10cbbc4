// BCVCHRTO: the entry of reading. It settles the input length, reports the output size, and picks
// the number or the date reader by the mask's first section. Failures are stored as the task's
// last error here or in the readers.
#include <algorithm>
#include <string>

#include "zmutl01/foundation/bcv_parse_read.h"
#include "zmutl01/foundation/beu_slots.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"

int16_t bcvParseFailure(uint16_t id, std::string_view input, bool withInput) {
  if (!withInput) {
    beuSetError(id, nullptr);
    return static_cast<int16_t>(id);
  }
  char message[kUtlStringBufferSize];
  const uint16_t length = utlLoadString(message, id);
  std::string text(message, length);
  constexpr size_t kTextMax = kBeuTextSize - 1;  // characters an error slot's text holds
  text.append(input.substr(0, kTextMax - std::min(text.size(), kTextMax)));
  beuSetError(id, text.c_str());
  return static_cast<int16_t>(id);
}

size_t bcvSkipQuoted(const char* text, size_t at, std::string* content) {
  const char quote = text[at++];
  while (text[at] != '\0') {
    if (text[at] == quote && text[at + 1] != quote) return at + 1;
    if (text[at] == quote) ++at;
    if (content != nullptr) content->push_back(text[at]);
    ++at;
  }
  return at;
}

SectionText bcvCopySection(const BcvMask& mask, int n) {
  SectionText out{};
  const char* begin = mask.sectionTexts + bcvSectionOffset(mask, n);
  std::copy(begin, std::find(begin, mask.sectionTexts + kMaskSectionTextsSize, '\0'), out.text);
  return out;
}

ZB_EXPORT int16_t BCVCHRTO(void* output, int32_t* outputLength, const char* input, int32_t inputLength,
                           const BcvMask* mask) noexcept {
  if (inputLength == kValueLengthNull) return kParseNoValue;
  if (inputLength == kValueLengthPartial) return bcvParseFailure(kMsgParsePartialValue, {}, false);
  *outputLength = BCVMAXLEN(mask->valueType, bcvMaskPrecisionArg(*mask), 0);
  // The low 16 bits count the characters; the text ends at a terminator within them too.
  const size_t count = static_cast<uint16_t>(inputLength & 0xFFFF);
  const std::string_view text(input, input != nullptr ? std::find(input, input + count, '\0') - input : 0);
  const uint16_t flags = mask->sectionFlags[0];
  if (bcvIsDateSection(flags)) return bcvReadDate(output, outputLength, text, *mask, (flags & kSectUs) != 0);
  return bcvReadNumber(output, outputLength, text, *mask, intlSymbols((flags & kSectUs) != 0));
}
