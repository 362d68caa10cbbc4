// Fuzz target: the cursor engine's clause analysis of SQL text (SQLOPEN with parsing), and, when
// the text opens, the execution that ties the select list to the result columns, on a database
// source of the scriptable test driver. An input is
//
//   byte   bits 0-2: the source's dialect (table below); 0x08 open read-only; 0x10 execute
//   bytes  the statement text
//
// Checked besides crashes and leaks: every clause text of a cursor that opens is read whole, so
// that the sanitizer sees a text that runs past its block.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/dos/file.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_sql.h"

namespace {

constexpr const char* kDialects[] = {"Ingres", "DBASE", "Oracle", "Progress", "Informix", "PARADOX", "Btrieve", "Ingres"};

std::string iniFor(uint8_t options) {
  return std::string("[SQLCONNECT]\r\nTest=ZBTST\r\n[ZBTST]\r\nJournal=0\r\nInfo1=") + kDialects[options & 0x07] +
         "\r\nResult=A:1:1:10,B:4:4,C:1:1:300\r\nRows=x|1|y;z|2|w\r\n";
}

size_t clauseBytes(const SqlCursor* c) {
  size_t n = 0;
  for (const char* t : {c->fromText, c->groupByText, c->havingText, c->restText, c->orderByText, c->computeText,
                        c->optionsText}) {
    if (t != nullptr) n += std::strlen(t);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const uint8_t options = in.byte();
  const std::span<const uint8_t> rest = in.rest();
  const std::vector<char> text =
      zbfuzz::terminated(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
  zbfuzz::writeFile(zbfuzz::windowsDirectory() + "/ZBX.INI", iniFor(options));

  CmgContext* ctx = CMGINIT2(0, nullptr, 0, nullptr, nullptr);
  if (ctx == nullptr) zbfuzz::fail("no context");
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  if (conn == nullptr) zbfuzz::fail("no logon", ctx->errorText != nullptr ? ctx->errorText : "");
  const uint16_t flags = kSqlOpenParse | ((options & 0x08) != 0 ? kSqlOpenReadOnly : 0);
  SqlCursor* c = SQLOPEN(conn, 0, text.data(), flags, 8, 4);
  if (c != nullptr) {
    size_t bytes = clauseBytes(c);
    if ((options & 0x10) != 0) {
      SQLEXECUTE(c);
      bytes += clauseBytes(c);
    }
    if (bytes > 2 * text.size() + 64) zbfuzz::fail("clause texts longer than the statement");
    SQLCLOSE(c);
  }
  CMGLOGOFF(conn);
  CMGTERM(ctx);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dos::SetDriveRoot('D', zbfuzz::windowsDirectory().c_str());
  zbfuzz::keepLibraryLoaded(ZB_LIB_DIR "/libzbtst01.so");
  return 0;
}
