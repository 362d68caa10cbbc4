// Texts of the value conversions' messages.
#include "zmutl01/resources/resources.h"

#include "platform/kernel/resource.h"

namespace {

// Pairs message numbers with the overflow texts of four conversion targets; bcvStringTable hands
// them to zmutl01RegisterResources. Number 3513 has no entry.
const win::StringResource kBcvStrings[] = {
    {3510, "Overflow resulted when converting a value to single precision floating point."},
    {3511, "Overflow resulted when converting a value to short integer."},
    {3512, "Overflow resulted when converting a value to decimal format."},
    {3514, "Overflow resulted when converting a value to long integer."},
};


}  // namespace

// The span's length follows the array, so added rows are included.
std::span<const win::StringResource> bcvStringTable() { return kBcvStrings; }
