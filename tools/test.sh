#!/usr/bin/env bash
# Installs what is missing, builds the normal configuration (build/, gcc) and runs every test in it
# (with ZB_CHECK_ALONE=1 it also compiles every library source on its own: tools/check-alone.sh),
# then builds the checked configuration (build/sanitize/: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage) and runs every test and every fuzz target
# (once over its seed corpus and its regression inputs) in it. Exits non-zero on any failure, and
# prints at its end how long each stage took, so that a growing stage is seen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# shellcheck source=tools/build-lib.sh
source "$top/tools/build-lib.sh"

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

build() { cmake --build "$1" -j "$jobs"; }
run_tests() { (cd "$1" && ctest -j "$jobs" --output-on-failure --timeout 900); }

stage install "$top/tools/install-deps.sh"

# The normal build's shared libraries are what users load: build/lib.
stage "normal: configure" zb_configure_normal
stage "normal: build" build build
stage "normal: test" run_tests build
# Every source of the libraries and programs compiles without the batch it is built in: on request,
# since it costs as much as the normal build (ZB_CHECK_ALONE=1).
if [ "${ZB_CHECK_ALONE:-0}" = 1 ]; then stage "alone: compile check" "$top/tools/check-alone.sh"; fi

# The checked build: every test under the sanitizers (pool poisoning on), and the fuzz targets over
# their seeds and regressions (not a timed campaign: tools/fuzz.sh is for those). Line tables are
# enough for the sanitizers' reports; -O1 saves more running the sanitized tests than it costs to
# compile. Where clang cannot link libFuzzer, gcc builds the sanitizer
# configuration without the fuzz targets.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
checked=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1")
if "$top/tools/fuzz.sh" --check; then
  CC=clang CXX=clang++ stage "checked: configure" zb_configure build/sanitize "${checked[@]}" -DZB_FUZZ=ON
else
  echo "fuzz targets skipped: clang cannot link libFuzzer here"
  stage "checked: configure" zb_configure build/sanitize "${checked[@]}" -DZB_SANITIZE=ON
fi
stage "checked: build" build build/sanitize
stage "checked: test" run_tests build/sanitize
