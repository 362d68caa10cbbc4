// The DOS environment of the program: the process's own environment strings.
#include <unistd.h>

#include "platform/dos/file.h"

namespace dos {

char* const* Environment() { return environ; }

}  // namespace dos
