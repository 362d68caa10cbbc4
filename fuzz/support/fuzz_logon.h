// One logon to the scriptable test driver for a whole fuzzing run: ZBX.INI written with the given
// text, the manager started with the given flags, and both ended when the process ends.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "fuzz/support/fuzz_support.h"
#include "zmutl01/include/zb_cmg.h"

namespace zbfuzz {

inline CmgConnection* testDriverLogon(const char* ini, uint16_t managerFlags) {
  static CmgContext* context = nullptr;
  static CmgConnection* connection = nullptr;
  if (connection != nullptr) return connection;
  writeFile(windowsDirectory() + "/ZBX.INI", ini);
  context = CMGINIT2(managerFlags, nullptr, 0, nullptr, nullptr);
  if (context == nullptr) fail("no context");
  connection = CMGLOGON(context, "Test", nullptr, 0);
  if (connection == nullptr) fail("no logon", context->errorText != nullptr ? context->errorText : "");
  std::atexit([] {
    CMGLOGOFF(connection);
    CMGTERM(context);
  });
  return connection;
}

}  // namespace zbfuzz
