#!/usr/bin/env bash
# Installs what is missing, builds the normal configuration (build/, gcc) and runs every test in it,
# then builds the checked configuration (build/sanitize/: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage) and runs every test and every fuzz target
# (once over its seed corpus and its regression inputs) in it. Exits non-zero on any failure, and
# prints at its end how long each stage took, so that a growing stage is seen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

jobs=$(nproc)
stage_names=()
stage_seconds=()
report() {
  local status=$?
  if [ ${#stage_names[@]} -gt 0 ]; then
    echo
    echo "stage times:"
    for i in "${!stage_names[@]}"; do
      printf '  %-28s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
    done
  fi
  return $status
}
trap report EXIT

# stage NAME COMMAND...: runs the command and records its time.
stage() {
  local name=$1; shift
  local start=$SECONDS
  "$@"
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
}

configure() {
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
build() { cmake --build "$1" -j "$jobs"; }
run_tests() { (cd "$1" && ctest -j "$jobs" --output-on-failure --timeout 900); }

stage install "$top/tools/install-deps.sh"

# The normal build's shared libraries are what users load: build/lib.
stage "normal: configure" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "normal: build" build build
stage "normal: test" run_tests build

# The checked build: every test under the sanitizers (pool poisoning on), and the fuzz targets over
# their seeds and regressions (not a timed campaign: tools/fuzz.sh is for those). Line tables are
# enough for the sanitizers' reports; -O1 saves more running the sanitized tests than it costs to
# compile. Where clang cannot link libFuzzer, gcc builds the sanitizer
# configuration without the fuzz targets.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
checked=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1")
if "$top/tools/fuzz.sh" --check; then
  CC=clang CXX=clang++ stage "checked: configure" configure build/sanitize "${checked[@]}" -DZB_FUZZ=ON
else
  echo "fuzz targets skipped: clang cannot link libFuzzer here"
  stage "checked: configure" configure build/sanitize "${checked[@]}" -DZB_SANITIZE=ON
fi
stage "checked: build" build build/sanitize
stage "checked: test" run_tests build/sanitize
