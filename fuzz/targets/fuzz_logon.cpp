// Fuzz target: "ZBX.INI" and connection strings through CMGINIT2 and CMGLOGON, with the real dBASE
// driver loaded by name from the folder of ZMUTL01. An input is
//
//   byte      options: 0x01 pass the source name, 0x02 register the NoLogon sources, 0x04 the DLL
//             prefix "ZM", 0x08 logoff closes kept file sources, 0x10 reuse a connection (logon
//             twice), 0x20 allow dialogs
//   text NUL  "ZBX.INI"
//   text NUL  the connection string
//   text      the source name (with option 0x01)
//
// Checked besides crashes and leaks: no error text shows the value of a password item. The
// marker "s3cr3t" stands for a password: when it occurs in the input only as (the start of) the
// value of a password item, it must not occur in any error text.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

constexpr char kMarker[] = "s3cr3t";
constexpr const char* kPasswordKeys[] = {"PWD", "PASSWORD", "PASSWD", "PASS", "DBPWD"};

bool isKeyCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True when the marker at `at` starts the value of a password item: "KEY=" with blanks, quotes or a
// brace between, the key standing at the start of the text or of an item.
bool startsPassword(std::string_view text, size_t at) {
  size_t p = at;
  while (p > 0 && std::strchr(" \t'\"`{", text[p - 1]) != nullptr) --p;
  if (p == 0 || text[p - 1] != '=') return false;
  --p;
  while (p > 0 && text[p - 1] == ' ') --p;
  size_t k = p;
  while (k > 0 && isKeyCharacter(text[k - 1])) --k;
  if (k > 0 && text[k - 1] != ';' && text[k - 1] != ' ') return false;
  std::string key(text.substr(k, p - k));
  for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (const char* password : kPasswordKeys) {
    if (key == password) return true;
  }
  return false;
}

// True when every marker of the connection string is a password and no other part holds one.
bool markerIsSecret(std::string_view ini, std::string_view connect, std::string_view source) {
  if (ini.find(kMarker) != std::string_view::npos || source.find(kMarker) != std::string_view::npos) return false;
  size_t at = connect.find(kMarker);
  if (at == std::string_view::npos) return false;
  for (; at != std::string_view::npos; at = connect.find(kMarker, at + 1)) {
    if (!startsPassword(connect, at)) return false;
  }
  return true;
}

void checkErrorText(const CmgContext* ctx, bool secret) {
  if (secret && ctx->errorText != nullptr && std::strstr(ctx->errorText, kMarker) != nullptr) {
    zbfuzz::fail("a password in an error text", ctx->errorText);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const uint8_t options = in.byte();
  const std::string_view ini = in.part();
  const std::vector<char> connect = zbfuzz::terminated(in.part());
  const std::vector<char> source = zbfuzz::terminated(in.part());
  zbfuzz::writeFile(zbfuzz::windowsDirectory() + "/ZBX.INI", ini);
  const bool secret = markerIsSecret(ini, connect.data(), source.data());

  const uint16_t contextFlags = (options & 0x08) != 0 ? kCtxLogoffCloses : 0;
  CmgContext* ctx = CMGINIT2(contextFlags, (options & 0x04) != 0 ? "ZM" : nullptr, (options & 0x02) != 0 ? 1 : 0,
                             nullptr, nullptr);
  if (ctx == nullptr) return 0;
  const uint16_t logonFlags = ((options & 0x10) != 0 ? kLogonReuse : 0) | ((options & 0x20) != 0 ? kLogonDialogs : 0);
  const char* name = (options & 0x01) != 0 ? source.data() : nullptr;
  CmgConnection* conn = CMGLOGON(ctx, name, connect.data(), logonFlags);
  checkErrorText(ctx, secret);
  if (conn != nullptr && (options & 0x10) != 0) {
    CmgConnection* again = CMGLOGON(ctx, name, connect.data(), logonFlags);
    checkErrorText(ctx, secret);
    if (again != nullptr) CMGLOGOFF(again);
  }
  if (conn != nullptr) CMGLOGOFF(conn);
  CMGTERM(ctx);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zbfuzz::windowsDirectory();
  zbfuzz::keepLibraryLoaded(ZB_LIB_DIR "/libzbdbf01.so");
  return 0;
}
