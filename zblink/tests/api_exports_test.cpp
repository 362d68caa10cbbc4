// The library's contract with programs: every function of its C API is exported under its
// upper-case name and found by name and ordinal through the module's export table; and literals
// longer than a dialect takes reach the driver as parameter values.
#include <dlfcn.h>

#include "platform/kernel/module.h"
#include "zblink/tests/api_fixture.h"

namespace apitest {
namespace {

constexpr const char* kNames[] = {
    "ZBLIBINIT", "ZBLIBTERM", "ZBSETZBXINFO", "ZBSETDLLPREFIX", "ZBCONNECT", "ZBDISCONNECT",
    "ZBSETDB", "ZBSETCURRENT", "ZBGETCURRENT", "ZBMAKEVALIDNAME", "ZBEXECSQL",
    "ZBFETCHSETOPTIONS", "ZBFETCHGETOPTIONS", "ZBBINDCOL", "ZBFETCHNEXT", "ZBFETCHPREV",
    "ZBFETCHRANDOM", "ZBFETCHNUMRECS", "ZBCURRECNUM", "ZBNUMMODRECS", "ZBFETCHLOGCLOSE",
    "ZBENDSQL", "ZBNUMCOLS", "ZBCOLNAME", "ZBCOLNAMEBUF", "ZBCOLTYPE", "ZBCOLDBTYPE",
    "ZBCOLWIDTH", "ZBCOLPRECISION", "ZBCOLSCALE", "ZBCOLDATESTART", "ZBCOLDATEEND", "ZBVALCHAR",
    "ZBVALCHARBUF", "ZBVALMULTICHAR", "ZBVALMULTICHARBUF", "ZBVALINT", "ZBVALLONG", "ZBVALFLOAT",
    "ZBVALDOUBLE", "ZBVALDECIMAL", "ZBVALDECIMALBUF", "ZBDATALEN", "ZBCHARTOINT", "ZBCHARTOLONG",
    "ZBCHARTOFLOAT", "ZBCHARTODOUBLE", "ZBLONGTOINT", "ZBFLOATTOINT", "ZBDOUBLETOINT",
    "ZBINTTOLONG", "ZBFLOATTOLONG", "ZBDOUBLETOLONG", "ZBINTTOFLOAT", "ZBLONGTOFLOAT",
    "ZBDOUBLETOFLOAT", "ZBINTTODOUBLE", "ZBLONGTODOUBLE", "ZBFLOATTODOUBLE", "ZBDATETOLONG",
    "ZBDATETODOUBLE", "ZBDATETOCHAR", "ZBINTTOCHAR", "ZBLONGTOCHAR", "ZBFLOATTOCHAR",
    "ZBDOUBLETOCHAR", "ZBDECIMALTOCHAR", "ZBDATETOCHARBUF", "ZBINTTOCHARBUF", "ZBLONGTOCHARBUF",
    "ZBFLOATTOCHARBUF", "ZBDOUBLETOCHARBUF", "ZBDECIMALTOCHARBUF", "ZBBINTOHEX", "ZBSETKEY",
    "ZBPUTCHAR", "ZBPUTBINARY", "ZBPUTDECIMAL", "ZBPUTDOUBLE", "ZBPUTFLOAT", "ZBPUTINT",
    "ZBPUTLONG", "ZBPUTNULL", "ZBNEW", "ZBINSERT", "ZBUPDATE", "ZBDELETE", "ZBLOCKREC",
    "ZBBEGINTRAN", "ZBCOMMIT", "ZBROLLBACK", "ZBSOURCES", "ZBTABLES", "ZBCOLUMNS", "ZBERR",
    "ZBDBERR", "ZBERRMSG", "ZBERRMSGBUF", "ZBTRACEON", "ZBTRACEOFF"};

TEST(ApiExports, EveryFunctionByNameAndOrdinal) {
  void* library = dlopen("libzblink.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  win::HMODULE module = win::GetModuleHandle("ZBLINK");
  ASSERT_NE(module, nullptr);
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    void* symbol = dlsym(library, name);
    EXPECT_NE(symbol, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(win::GetProcAddress(module, name)), symbol);
  }
  // Only upper-case names leave the library.
  EXPECT_EQ(dlsym(library, "apiGetProgram"), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(win::GetProcAddress(module, win::MAKEINTRESOURCE(15))),
            dlsym(library, "ZBFETCHNEXT"));
  dlclose(library);
}

class ApiLongLiteral : public ApiTest {};

// A dialect with a limit on literals: a longer one is handed to the cursor as a parameter value
// (quotes doubled inside it stay one character each), and the statement runs.
TEST_F(ApiLongLiteral, ReachesTheDriverAsAValue) {
  ini("ZBTST", "Info1", "Oracle");
  ini("ZBTST", "Result", "A:1:1:10");
  ini("ZBTST", "Rows", "x");
  const int16_t hdbc = connect("LOGN=Test");
  const std::string literal = std::string(150, 'a') + "''" + std::string(150, 'b');
  const std::string sql = "SELECT A FROM T WHERE A = '" + literal + "' OR A = 'short' OR A = [d'x']";
  const int16_t h = ZBEXECSQL(hdbc, sql.c_str());
  ASSERT_NE(h, 0) << ZBERR() << " " << errorText();
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  const std::string journal = readFile(std::filesystem::path(windir()) / "ZBTST.log");
  EXPECT_NE(journal.find("'" + literal + "' OR A = 'short'"), std::string::npos) << journal;
}

}  // namespace
}  // namespace apitest
