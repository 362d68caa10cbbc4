// The library names files by DOS paths; the shell turns Linux paths into them at its edge.
#pragma once

#include <string>

namespace zbsql {

// The DOS form of a Linux path (relative ones from the current folder), each existing long
// name by its 8.3 alias: /tmp/Long_Name/x.log is C:\TMP\LONG_N~1\X.LOG. Empty when the path has
// no DOS form.
std::string dosPathOf(const std::string& path);

}  // namespace zbsql
