// Fuzz target: the cursor engine's clause analysis (SQLPARSE) in every dialect code, and the join
// splitter (SQLJOINEXPRESSIONS) on the WHERE text it gives, against a table list of two tables.
// The connection is one logon to the scriptable test driver whose dialect and capabilities the
// input sets. An input is
//
//   byte   the dialect code, modulo 19
//   byte   bit 0: block comments nest; bit 1: the source has MINUS, EXCEPT and INTERSECT;
//          bit 2: split the WHERE text
//   bytes  the statement text
//
// Checked besides crashes and leaks: every select item of a statement that parses lies inside
// the text as the analysis left it and has text, and the join buffer holds a terminated text.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_logon.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/dos/file.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/include/zb_sql.h"

namespace {

constexpr char kIni[] = "[SQLCONNECT]\r\nTest=ZBTST\r\n[ZBTST]\r\nJournal=0\r\nInfo1=Ingres\r\n";

CmgConnection* connection() { return zbfuzz::testDriverLogon(kIni, 0); }

// EMP E (A, B, K) and DEPT (A, C, K), as a caller of the join splitter lays them out.
JoinTableArray* tables(MemPool pool) {
  auto* array = static_cast<JoinTableArray*>(MEMALLOCZ(pool, sqlJoinTableArraySize(2)));
  if (array == nullptr) return nullptr;
  static char emp[] = "EMP", e[] = "E", dept[] = "DEPT";
  static char empColumns[] = "A\0B\0K\0", deptColumns[] = "A\0C\0K\0";
  array->tableCount = 2;
  array->tables[0] = {emp, e, empColumns};
  array->tables[1] = {dept, nullptr, deptColumns};
  return array;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CmgConnection* conn = connection();
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const uint8_t dialect = static_cast<uint8_t>(in.byte() % 19);
  const uint8_t options = in.byte();
  const std::span<const uint8_t> rest = in.rest();
  std::vector<char> text =
      zbfuzz::terminated(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));

  const char keepProperty = conn->propertyChar;
  const uint32_t keepFlags = conn->flags;
  conn->dialect = dialect;
  conn->propertyChar = static_cast<char>((options & 0x01) != 0 ? (keepProperty | 0x04) : (keepProperty & ~0x04));
  conn->flags = (options & 0x02) != 0 ? (keepFlags | kConnMinus) : (keepFlags & ~kConnMinus);

  MemPool pool = MEMINIT(0);
  if (pool == nullptr) zbfuzz::fail("no pool");
  SqlClauses* clauses = nullptr;
  const uint16_t rc = SQLPARSE(conn, pool, &clauses, text.data());
  if (rc == 0 && clauses != nullptr) {
    const size_t length = std::strlen(text.data());
    const bool plain = (clauses->clauseFlags & kSqlClauseNotSelect) == 0;
    for (uint16_t i = 0; plain && i < clauses->itemCount; ++i) {
      const SqlSelectItem& item = clauses->items[i];
      if (item.length == 0 || size_t{item.offset} + item.length > length)
        zbfuzz::fail("select item outside the text", std::to_string(item.offset) + "+" + std::to_string(item.length));
    }
    if ((options & 0x04) != 0 && clauses->whereText != nullptr) {
      const size_t whereLength = std::strlen(clauses->whereText);
      std::vector<char> joins(whereLength + 1, '\x55');
      char* detail = nullptr;
      if (JoinTableArray* array = tables(pool)) {
        if (SQLJOINEXPRESSIONS(nullptr, conn, pool, clauses->whereText, joins.data(), &detail, array) == 0 &&
            std::memchr(joins.data(), '\0', joins.size()) == nullptr)
          zbfuzz::fail("join buffer not terminated");
      }
    }
  }
  MEMTERM(pool);
  conn->propertyChar = keepProperty;
  conn->flags = keepFlags;
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dos::SetDriveRoot('D', zbfuzz::windowsDirectory().c_str());
  zbfuzz::keepLibraryLoaded(ZB_LIB_DIR "/libzbtst01.so");
  return 0;
}
