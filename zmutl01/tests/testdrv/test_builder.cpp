// A stand-in query builder library for the tests of the builder launch: it exports the builder's
// entry, records its arguments in <Windows directory>/builder.log and answers as told by the
// section [TESTBLD] of "ZBX.INI" (Result, and SqlOut: the text it hands back).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/profile.h"
#include "zmutl01/include/zb_cmg.h"

extern "C" __attribute__((visibility("default"))) int16_t ZBSQLBLD(
    CmgConnection* conn, MemPool pool, win::HWND, const char* sql, const void*, char** sqlOut,
    void**, uint16_t flags, uint16_t* options, uint16_t view) noexcept {
  char dir[512];
  win::GetWindowsDirectory(dir, sizeof dir);
  if (std::FILE* f = std::fopen((std::string(dir) + "/builder.log").c_str(), "a")) {
    std::fprintf(f, "ZBSQLBLD conn=%s sql=%s flags=%u options=%u view=%u\n",
                 conn != nullptr && conn->sourceName != nullptr ? conn->sourceName : "(none)",
                 sql != nullptr ? sql : "(null)", flags, options ? *options : 0u, view);
    std::fclose(f);
  }
  char out[256];
  win::GetPrivateProfileString("TESTBLD", "SqlOut", "", out, sizeof out, "ZBX.INI");
  const int16_t result =
      static_cast<int16_t>(win::GetPrivateProfileInt("TESTBLD", "Result", 0, "ZBX.INI"));
  if (result == 1 && sqlOut != nullptr) *sqlOut = MEMALLOCSTR(pool, out);
  return result;
}
