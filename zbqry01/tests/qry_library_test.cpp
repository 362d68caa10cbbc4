// The library as a client loads it: by its DOS name, its window procedures found by name, its
// string table under its own instance.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"

namespace {

TEST(QryLibrary, LoadsByNameWithItsProceduresAndStrings) {
  char dosPath[512];
  const std::string linuxPath = std::string(ZB_LIB_DIR) + "/libzbqry01.so";
  ASSERT_TRUE(dos::UnmapPath(linuxPath.c_str(), dosPath, sizeof dosPath));
  std::string dll = dosPath;
  dll = dll.substr(0, dll.rfind('\\') + 1) + "ZBQRY01.DLL";
  const win::HINSTANCE library = win::LoadLibrary(dll.c_str());
  ASSERT_TRUE(win::IsValidInstance(library)) << dll;
  // The builder's entry is also asked for as "ZBSQLBld" (by the connection manager).
  for (const char* name : {"MCLISTWNDPROC", "MCLISTRECSWNDPROC", "McListWndProc", "ZBSQLBLD", "ZBSQLBld",
                           "ZBSQLBLDWNDPROC", "HELPHOOK1", "HELPHOOK", "PARMDLGPROC", "MAINDLGPROC",
                           "FILEDLGPROC", "JOINDLGPROC", "RECTWNDPROC", "SELECTDLGPROC", "GROUPBYDLGPROC",
                           "ORDERBYDLGPROC", "TOOLSWNDPROC", "DLGTOOLSWNDPROC", "STATUSWNDPROC",
                           "SQLEDITTEXTDLGPROC", "EDITWNDPROC", "FINDDLGPROC", "REPDLGPROC", "CBFINDEDT", "CBEDTPROC",
                           "WHEREDLGPROC", "HAVINGDLGPROC", "FUNCDLGPROC"}) {
    SCOPED_TRACE(name);
    const win::FARPROC proc = win::GetProcAddress(library, name);
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(win::ModuleOfAddress(reinterpret_cast<const void*>(proc)), library);
  }
  char text[80];
  EXPECT_GT(win::LoadString(library, 9006, text, sizeof text), 0);
  EXPECT_STREQ(text, "Unable to complete operation -- out of memory!!");
  win::FreeLibrary(library);
}

}  // namespace
