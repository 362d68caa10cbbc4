#!/usr/bin/env bash
# The install test: installs the build into a temporary prefix, then builds the README's C
# example against that tree through pkg-config and through CMake's find_package, and runs both
# and the installed zbsql on a copy of the sample tables, and opens the query builder through the
# installed manager. Every public header of the installed tree must compile alone as C99 and as
# C++17 there. Nothing of the build tree is on the paths.
# usage: tools/test-install.sh BUILD_DIR [SOURCE_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "${2:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zbinstall.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# The sample tables and a Windows directory that names the dBASE source.
mkdir -p "$work/data" "$work/win"
cp "$top"/examples/data/*.DBF "$top"/examples/data/*.DBT "$top"/examples/data/*.NDX "$work/data/"
printf '[SQLCONNECT]\r\ndBASEFile=ZBDBF\r\n' > "$work/win/ZBX.INI"
export ZB_WINDIR=$work/win
expected=$(sed '/^--- stderr$/,$d' "$top/examples/zbsql/tests/golden/readme_example.out")

check() {  # label, program: runs it in the data folder and compares with the README's output
  local got
  got=$(cd "$work/data" && "$2")
  [ "$got" = "$expected" ] || { echo "$1: got [$got], expected [$expected]" >&2; exit 1; }
  echo "$1: ok"
}

# pkg-config
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$top/examples/readme_example.c" $(pkg-config --cflags --libs zblink) \
  -o "$work/example_pc"
check pkg-config "$work/example_pc"

# find_package
mkdir -p "$work/cm"
cp "$top/examples/readme_example.c" "$work/cm/"
cat > "$work/cm/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(zblink_user C)
find_package(ZBLink 1.0 REQUIRED)
add_executable(example readme_example.c)
set_property(TARGET example PROPERTY C_STANDARD 99)
target_link_libraries(example PRIVATE ZBLink::zblink)
CMAKE
cmake -S "$work/cm" -B "$work/cm/build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/cm.log" 2>&1 ||
  { cat "$work/cm.log"; exit 1; }
cmake --build "$work/cm/build" > "$work/cm-build.log" 2>&1 || { cat "$work/cm-build.log"; exit 1; }
check find_package "$work/cm/build/example"

# The query builder, loaded by name by the installed manager.
cc -std=c99 -Wall -Wextra -Werror "$top/tools/install-test/open_builder.c" -I"$prefix/include/zbx" \
  -L"$prefix/lib/zbx" -lzmutl01 -Wl,-rpath,"$prefix/lib/zbx" -o "$work/open_builder"
(cd "$work/data" && "$work/open_builder" 2> "$work/open_builder.err") ||
  { cat "$work/open_builder.err" >&2; exit 1; }
echo "query builder: ok"

# The installed headers, each alone, in C and in C++.
for h in "$prefix"/include/zbx/zblink.h "$prefix"/include/zbx/zbqry01.h "$prefix"/include/zbx/zmutl01/include/*.h; do
  printf '#include "%s"\nint main(void) { return 0; }\n' "$h" > "$work/alone.c"
  cp "$work/alone.c" "$work/alone.cpp"
  cc -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include/zbx" "$work/alone.c"
  c++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include/zbx" "$work/alone.cpp"
done
echo "headers: ok"

# The installed shell finds its libraries and the driver beside them.
count=$("$prefix/bin/zbsql" -d "$work/data" --csv "SELECT COUNT(*) FROM ORDERS" | tail -1 | tr -d '\r')
[ "$count" = 700 ] || { echo "installed zbsql: got [$count]" >&2; exit 1; }
echo "zbsql: ok"
