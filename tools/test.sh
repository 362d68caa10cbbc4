#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configuration and runs every test
# in both, then builds the fuzz targets (clang with libFuzzer) and runs each once over its seed
# corpus and its regression inputs. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/tools/install-deps.sh"

jobs=$(nproc)
configure() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DZB_WERROR=ON "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
}
run_config() {
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 900)
}

mkdir -p build
# The normal build's shared libraries are what users load: build/lib.
run_config build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_config build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZB_SANITIZE=ON

# The fuzz targets: only their own targets are built, and only the fuzz tests run (not a timed
# campaign: tools/fuzz.sh is for those).
if "$top/tools/fuzz.sh" --check; then
  CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZB_FUZZ=ON
  cmake --build build/fuzz -j "$jobs" --target fuzz_targets
  (cd build/fuzz && ctest -j "$jobs" -L fuzz --output-on-failure --timeout 900)
else
  echo "fuzz targets skipped: clang cannot link libFuzzer here"
fi
