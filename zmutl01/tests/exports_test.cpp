// The export table of libzmutl01.so: client programs bind by name (exact or case-blind) or by
// ordinal, and must reach the same function either way.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/module.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/resources/resources.h"

namespace {

// The tests load the built library as a client would and look its functions up with
// GetProcAddress, by name and by ordinal. The first test checks the export table itself, and the
// second walks that table against the loaded library. The last two use name lists of their own.
// This helper turns the Linux path of the library into the DOS path that LoadLibrary expects, and
// each caller checks the result with IsValidInstance before using it.
win::HINSTANCE loadLibraryUnderTest() {
  char dosPath[512];
  const std::string linuxPath = std::string(ZB_LIB_DIR) + "/libzmutl01.so";
  if (!dos::UnmapPath(linuxPath.c_str(), dosPath, sizeof dosPath)) return nullptr;
  std::string dll = dosPath;
  // Keeps the directory up to the last backslash and puts the DLL name in place of the .so name.
  // Without a backslash, rfind gives npos, npos + 1 is 0, and the bare DLL name is left.
  dll = dll.substr(0, dll.rfind('\\') + 1) + "ZMUTL01.DLL";
  return win::LoadLibrary(dll.c_str());
}

TEST(Exports, NamesAndOrdinalsAreUnique) {
  std::set<std::string> names;
  std::set<uint16_t> ordinals;
  for (const win::ExportEntry& e : zmutl01Exports()) {
    SCOPED_TRACE(e.name);
    // insert reports false in second when the name is already in the set.
    EXPECT_TRUE(names.insert(e.name).second);
    EXPECT_NE(e.proc, nullptr);
    // Ordinal 0 marks an entry exported by name only, so any number of entries may carry it.
    if (e.ordinal != 0) {
      EXPECT_TRUE(ordinals.insert(e.ordinal).second);
    }
  }
}

TEST(Exports, TheLibraryAnswersByNameCaseBlindAndByOrdinal) {
  const win::HINSTANCE library = loadLibraryUnderTest();
  ASSERT_TRUE(win::IsValidInstance(library));
  for (const win::ExportEntry& e : zmutl01Exports()) {
    SCOPED_TRACE(e.name);
    const win::FARPROC byName = win::GetProcAddress(library, e.name);
    ASSERT_NE(byName, nullptr);
    std::string lower = e.name;
    // Only A to Z are changed, by adding 32; digits and other characters stay as they are.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    EXPECT_EQ(win::GetProcAddress(library, lower.c_str()), byName);
    if (e.ordinal != 0) {
      EXPECT_EQ(win::GetProcAddress(library, win::MAKEINTRESOURCE(e.ordinal)), byName);
    }
  }
  // A pool made through the ordinals works like one made through the names.
  using MemInit = MemPool (*)(uint16_t);
  using MemAllocStr = char* (*)(MemPool, const char*);
  using MemTerm = void (*)(MemPool);
  // The loop only compares the library with its own table. These fixed numbers also tie 21, 24 and
  // 28 to their functions, so renumbering the table fails here. The casts must match the real
  // signatures, since FARPROC carries no types.
  const auto init = reinterpret_cast<MemInit>(win::GetProcAddress(library, win::MAKEINTRESOURCE(21)));
  const auto allocStr = reinterpret_cast<MemAllocStr>(win::GetProcAddress(library, win::MAKEINTRESOURCE(24)));
  const auto term = reinterpret_cast<MemTerm>(win::GetProcAddress(library, win::MAKEINTRESOURCE(28)));
  const MemPool pool = init(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_STREQ(allocStr(pool, "ordinal"), "ordinal");
  // The pool must end before FreeLibrary, while the library that term points into is still loaded.
  term(pool);
  EXPECT_EQ(win::GetProcAddress(library, "NOSUCHEXPORT"), nullptr);
  win::FreeLibrary(library);
}

// The cursor engine's functions are bound by name only: every one of them must be there.
TEST(Exports, TheCursorEngineAnswersByName) {
  const win::HINSTANCE library = loadLibraryUnderTest();
  ASSERT_TRUE(win::IsValidInstance(library));
  // Listed by hand and not taken from zmutl01Exports(), so an entry dropped from the table is
  // noticed.
  for (const char* name : {"SQLOPEN", "SQLALLOCATERECORDBUF", "SQLLOGOPTIONS", "SQLEXECUTE",
                           "SQLSUBSTITUTE", "SQLSETPARAM", "SQLLOGINIT", "SQLFETCH", "SQLGETMEMO",
                           "SQLGETSOMEMEMO", "SQLCLOSE", "SQLPARSE", "SQLJOINEXPRESSIONS",
                           "SQLNAMES"}) {
    // EXPECT carries on after a failure, so one run names every missing function.
    EXPECT_NE(win::GetProcAddress(library, name), nullptr) << name;
  }
  win::FreeLibrary(library);
}

TEST(Exports, RowChangesAndTransactionsAnswerByName) {
  const win::HINSTANCE library = loadLibraryUnderTest();
  ASSERT_TRUE(win::IsValidInstance(library));
  for (const char* name : {"SQLUPDATECOLUMN", "SQLUPDATERECORD", "SQLINSERTRECORD", "SQLOPENSLOT",
                           "SQLDELETERECORD", "CMGSTARTTRANSACTION", "CMGCOMMIT", "CMGROLLBACK",
                           "CMGADDBATCHENTRY", "CMGMAPNUMRECS"}) {
    EXPECT_NE(win::GetProcAddress(library, name), nullptr) << name;
  }
  win::FreeLibrary(library);
}

}  // namespace
