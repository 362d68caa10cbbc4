# Sourced by tools/demo.sh and tools/test.sh: the one definition of the normal build, so that the
# demo builds its targets in build/ exactly as the tests do and the tests then compile nothing twice.
# Callers set `top` (the source folder) first.

# configure DIR [CMAKE_ARGS...]: configures DIR with the project's flags (warnings as errors, unity
# batches) plus the given ones; the log is DIR.configure.log, shown when configuring fails.
zb_configure() {
  local dir=$1; shift
  mkdir -p "$(dirname "$dir")"
  # A folder configured for another compiler starts afresh (CMake keeps the first one it found).
  local cxx
  cxx=$(command -v "${CXX:-c++}")
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$top" -B "$dir" -G Ninja -DZB_WERROR=ON -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
}

# The normal configuration: gcc, optimised, in build/. Line tables are debug information enough
# for a backtrace, and compile faster than full debug information.
zb_normal_build=build
zb_configure_normal() {
  zb_configure "$top/$zb_normal_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo     "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
}
