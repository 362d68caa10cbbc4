// Fuzz target: the list cache file through CMGLISTBOXNAMES and CMGMODIFYLISTBOXCACHE, on a
// database source of the scriptable test driver (a catalog of two databases and four tables).
// An input is
//
//   byte      options: 0x01 list the databases first, 0x02 ask for views and system tables too,
//             0x04 the source has databases, 0x08 the source has no owners, 0x10 add a table to
//             the cache between the listings, 0x20 remove one, 0x40 stop the first listing after
//             its first entry (as a client may), 0x80 name quote "`" instead of none
//   text NUL  owner filter (buffer 1), also the owner given to CMGMODIFYLISTBOXCACHE
//   text NUL  name pattern (buffer 2), also the table given to CMGMODIFYLISTBOXCACHE
//   bytes     the cache file
//
// Each input lists twice (the second from the cache it left). Checked besides crashes and leaks:
// an entry never comes back as two empty texts unless the listing has ended.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/dos/file.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

constexpr int kMaxEntries = 5000;
constexpr size_t kTextSize = 129;

std::string iniFor(uint8_t options) {
  std::string ini =
      "[SQLCONNECT]\r\nTest=ZBTST\r\n[ZBTST]\r\nJournal=0\r\nInfo17=srv\r\nInfo22=me\r\nInfo18=DBO\r\n"
      "Info16=master\r\nDatabases=master,tempdb\r\n"
      "Tables=DBO:ORDERS:BASE_TABLE,PUBLIC:PUB:BASE_TABLE,X:ORDER DETAILS:VIEW,:NOOWNER:SYSTEM_TABLE\r\n";
  if ((options & 0x04) != 0) ini += "Cap6.0=0x10\r\n";
  if ((options & 0x08) != 0) ini += "Cap12.30=1\r\n";
  ini += (options & 0x80) != 0 ? "Cap12.4=96\r\n" : "Cap12.4=0\r\n";
  return ini;
}

// One listing: every entry, or only the first with `stopEarly`.
void list(CmgContext* ctx, CmgConnection* conn, uint16_t kind, std::string_view owner, std::string_view pattern,
          bool stopEarly) {
  char text1[kTextSize] = {};
  char text2[kTextSize] = {};
  owner.copy(text1, std::min(owner.size(), kTextSize - 1));
  pattern.copy(text2, std::min(pattern.size(), kTextSize - 1));
  ctx->iteration = nullptr;
  for (int n = 0; n < kMaxEntries; ++n) {
    uint16_t k = kind;
    CMGLISTBOXNAMES(ctx, conn, text1, text2, &k);
    if (text1[0] == '\0' && text2[0] == '\0') {
      if (ctx->iteration != nullptr) zbfuzz::fail("an entry of two empty texts in a running listing");
      return;
    }
    if (strnlen(text1, kTextSize) == kTextSize || strnlen(text2, kTextSize) == kTextSize) {
      zbfuzz::fail("an entry past its buffer");
    }
    if (stopEarly) return;
  }
  zbfuzz::fail("a listing that does not end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const uint8_t options = in.byte();
  const std::string owner(in.part());
  const std::string pattern(in.part());
  zbfuzz::writeFile(zbfuzz::windowsDirectory() + "/ZBX.INI", iniFor(options));
  zbfuzz::writeFile(zbfuzz::windowsDirectory() + "/LBCACHE.TMP", in.rest());

  CmgContext* ctx = CMGINIT2(0, nullptr, 0, nullptr, nullptr);
  if (ctx == nullptr) zbfuzz::fail("no context");
  CMGSETGLOBALINFO(ctx, 1, "D:\\LBCACHE.TMP");
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  if (conn == nullptr) zbfuzz::fail("no logon", ctx->errorText != nullptr ? ctx->errorText : "");
  const auto kind = static_cast<uint16_t>(((options & 0x01) != 0 ? 0x80 : 0) | ((options & 0x02) != 0 ? 0x1F : 0x01));
  list(ctx, conn, kind, owner, pattern, (options & 0x40) != 0);
  if ((options & 0x30) != 0) {
    CMGMODIFYLISTBOXCACHE(conn, (options & 0x20) != 0 ? 1 : 0, "master", owner.c_str(), pattern.c_str());
  }
  list(ctx, conn, kind, owner, pattern, false);
  CMGLOGOFF(conn);
  CMGTERM(ctx);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dos::SetDriveRoot('D', zbfuzz::windowsDirectory().c_str());
  zbfuzz::keepLibraryLoaded(ZB_LIB_DIR "/libzbtst01.so");
  return 0;
}
