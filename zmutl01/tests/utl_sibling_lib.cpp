// A library with one entry, loaded by the sibling loader's test.
#include "platform/kernel/types.h"

ZB_EXPORT int ZBSIBANSWER() noexcept { return 42; }
