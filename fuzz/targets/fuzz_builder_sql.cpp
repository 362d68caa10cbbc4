// Fuzz target: the query builder's SQL parser and generator, in each dialect the builder speaks,
// on a connection to the scriptable test driver (every table has the columns A, B, C and K; the
// driver completes no table's options, so that the options are the text's own). An input is
//
//   byte   the dialect: an index into kDialects below
//   byte   bits 0-1: the outer-join style (3 counts as 0); bit 2: a file source (the connection
//          has an extension list); bit 3: the builder's flag that keeps markers as text
//   bytes  the statement text
//
// Checked besides crashes and leaks: where the text parses, the SQL generated from it in either
// layout parses again into the same model.
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_logon.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/dos/file.h"
#include "platform/user/script.h"
#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_operators.h"
#include "zbqry01/query/qry_parse.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_mem.h"

namespace {

// Every dialect with an operator list of its own, and one without (0).
constexpr uint16_t kDialects[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

constexpr char kIni[] =
    "[SQLCONNECT]\r\nTest=ZBTST\r\n[ZBTST]\r\nJournal=0\r\nColumns=A:1:10:0:1,B:1:10:0:1,C:3:8:2:1,K:1:4:0:1\r\n"
    "Types=CHARACTER:1:254:1,NUMERIC:3:20:3,DATE:8:26:8\r\nFromText=\r\n";

CmgConnection* connection() { return zbfuzz::testDriverLogon(kIni, 8); }

template <class Each>
void forEach(const LinkedList& list, Each each) {
  for (ListNode* n = list.First(); n != nullptr; n = n->next) {
    each(n->item);
    if (n == list.Last()) break;
  }
}

// Conditions field by field; a join's brackets are not written (nor counted here).
void describeConditions(std::string& out, const char* name, const BlockList& list, bool brackets = true) {
  out += name;
  forEach(list, [&](void* item) {
    const auto* c = static_cast<const ConditionItem*>(item);
    out += "\n  " + std::to_string(c->connector) + " " + (brackets ? std::to_string(c->open) : "-") + " " +
           (brackets ? std::to_string(c->close) : "-") + " " + std::to_string(c->leftLength) + " " +
           std::to_string(c->rightOffset) + " [" + c->text + "]";
  });
  out += "\n";
}

// Everything the generator writes of a model, field by field.
std::string describe(const QueryModel& m) {
  std::string out = m.distinct ? "DISTINCT\n" : "ALL\n";
  out += "TABLES";
  forEach(m.tables, [&](void* item) {
    const auto* t = static_cast<const TableItem*>(item);
    if (!t->inUse) return;
    StrBuf options;
    t->options.Generate(options, false);
    out += std::string("\n  [") + (t->prefix.Data() != nullptr ? t->prefix.Data() : "") + "] [" +
           (t->name.Data() != nullptr ? t->name.Data() : "") + "] [" + (options.Data() != nullptr ? options.Data() : "") +
           "] [" + (t->hasAlias ? t->DisplayName() : "") + "] [" + (t->suffix.Data() != nullptr ? t->suffix.Data() : "") +
           "]";
  });
  out += "\nSELECT";
  forEach(m.select, [&](void* item) { out += std::string("\n  [") + static_cast<const char*>(item) + "]"; });
  out += "\n";
  describeConditions(out, "JOINS", m.joins, false);
  describeConditions(out, "WHERE", m.where);
  out += "GROUP BY";
  forEach(m.groupBy, [&](void* item) { out += std::string("\n  [") + static_cast<const char*>(item) + "]"; });
  out += "\n";
  describeConditions(out, "HAVING", m.having);
  out += "ORDER BY";
  forEach(m.orderBy, [&](void* item) {
    const auto* s = static_cast<const SortItem*>(item);
    out += "\n  " + std::to_string(s->direction) + " [" + s->text + "]";
  });
  out += "\nPARAMETERS";
  forEach(m.params, [&](void* item) {
    const auto* p = static_cast<const ParamItem*>(item);
    if (p->useCount > 0)
      out += std::string("\n  [") + (p->name.Data() != nullptr ? p->name.Data() : "") + "] " + std::to_string(p->useCount);
  });
  return out;
}

void roundTrip(const QueryEnv& env, const std::string& text) {
  auto* first = new QueryModel(&env);
  const ParseResult parsed = qryParseSql(*first, zbfuzz::terminated(text).data(), false);
  if (parsed.parsed) {
    const std::string want = describe(*first);
    for (const SqlLayout layout : {SqlLayout::kOneLine, SqlLayout::kFormatted}) {
      std::string sql;
      if (!qryGenerateSql(*first, layout, sql)) continue;
      auto* again = new QueryModel(&env);
      const ParseResult back = qryParseSql(*again, zbfuzz::terminated(sql).data(), false);
      if (!back.parsed)
        zbfuzz::fail("the generated text does not parse",
                     "error " + std::to_string(back.error) + "\n" + text + "\n->\n" + sql);
      const std::string got = describe(*again);
      if (got != want) zbfuzz::fail("the generated text parses otherwise", text + "\n->\n" + sql + "\n" + want + "\n---\n" + got);
      delete again;
    }
  }
  delete first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CmgConnection* conn = connection();
  static char extensions[] = "TXT";
  const zbfuzz::LeakCheck leaks;
  zbfuzz::InputReader in(data, size);
  const uint16_t dialect = kDialects[in.byte() % std::size(kDialects)];
  const uint8_t options = in.byte();
  const std::span<const uint8_t> rest = in.rest();
  const std::vector<char> text =
      zbfuzz::terminated(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));

  conn->dialect = dialect;
  conn->outerJoinStyle = static_cast<char>((options & 0x03) == 3 ? 0 : options & 0x03);
  conn->extensionList = (options & 0x04) != 0 ? extensions : nullptr;
  MemPool pool = MEMINIT(0);
  if (pool == nullptr || !bldEnterRun(pool)) zbfuzz::fail("no pool");
  {
    OperatorList operators;
    operators.LoadOperators(dialect);
    QueryEnv env;
    env.connection = conn;
    env.operators = &operators;
    env.flags = (options & 0x08) != 0 ? kBldFlagNoParameters : 0;
    roundTrip(env, text.data());
  }
  bldResetLibraryState();
  MEMTERM(pool);
  conn->extensionList = nullptr;
  win::ResetScriptForTesting();
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dos::SetDriveRoot('D', zbfuzz::windowsDirectory().c_str());
  zbfuzz::keepLibraryLoaded(ZB_LIB_DIR "/libzbtst01.so");
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  return 0;
}
