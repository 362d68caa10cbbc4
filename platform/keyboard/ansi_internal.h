// What the Windows services share of the ANSI text rules. Not for use outside platform/.
#pragma once

#include <string_view>

namespace win::detail {

// Equality of two ANSI texts after upper-casing each character (names of profile sections and
// keys, module entries, resources).
bool sameTextCaseBlind(std::string_view a, std::string_view b);

}  // namespace win::detail
