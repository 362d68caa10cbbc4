// Texts of the tokenizer's messages (ids in tok_token.h).
#include "zmutl01/foundation/tok_strings.h"

#include "zmutl01/foundation/tok_token.h"

namespace {

const win::StringResource kTokStrings[] = {
    {kTokMsgTooBig, "Token too big: "},
    {kTokMsgUnmatchedQuote, "Unmatched quote character: "},
    {kTokMsgNoMemory, "Not enough memory for this command"},
};

}  // namespace

std::span<const win::StringResource> tokStringTable() { return kTokStrings; }
