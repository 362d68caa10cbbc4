// The libraries' exit handlers that are registered and neither run nor dropped yet: the test
// program stands between every library and the C library's __cxa_atexit and __cxa_finalize and
// counts, once asked to, the handlers registered since, less those a library's unloading dropped.
#pragma once

#include <cstddef>

namespace exithandlers {

// Starts counting from none (in a child process: the count stays there).
void startCounting();
// The handlers registered since counting started and still waiting for the exit.
size_t waiting();

}  // namespace exithandlers
