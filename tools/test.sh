#!/usr/bin/env bash
# Installs what is missing, builds the normal configuration (build/, gcc) and runs every test in it,
# then builds the checked configuration (build/sanitize/: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer) and runs every test and every fuzz target (once over
# its seed corpus and its regression inputs) in it. Beside these it compiles every library and
# program source on its own (tools/check-alone.sh; ZB_CHECK_ALONE=0 leaves it out). Exits non-zero
# on any failure, and prints at its end how long each stage took, so that a growing stage is seen.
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
# The compile-alone check still running in the background when a stage fails is stopped with it.
alone_pid=
trap '[ -z "$alone_pid" ] || kill -- "-$alone_pid" 2> /dev/null; report' EXIT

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

# Every source of the libraries and programs compiles without the batch it is built in. The check
# runs beside the builds and tests at the lowest priority, in the time they leave idle (tests wait
# for locks, syncs and child processes), and is waited for at the end.
if [ "${ZB_CHECK_ALONE:-1}" = 1 ]; then
  mkdir -p build
  setsid nice -n 19 "$top/tools/check-alone.sh" > build/alone.log 2>&1 &
  alone_pid=$!
fi
wait_alone() {
  local pid=$alone_pid
  alone_pid=
  wait "$pid" || { cat build/alone.log; return 1; }
  tail -1 build/alone.log
}

# The normal build's shared libraries are what users load: build/lib.
stage "normal: configure" zb_configure_normal
stage "normal: build" build build
stage "normal: test" run_tests build

# The checked build: every test under the sanitizers (pool poisoning on), and the fuzz targets over
# their seeds and regressions (not a timed campaign: tools/fuzz.sh is for those). Line tables are
# enough for the sanitizers' reports; -O1 saves more running the sanitized tests than it costs to
# compile. The libraries carry no coverage counters here: replaying inputs does not need them, and
# the tests run faster without (tools/fuzz.sh builds its own configuration with them). Where clang
# cannot link libFuzzer, gcc builds the sanitizer configuration without the fuzz targets.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
checked=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1")
if "$top/tools/fuzz.sh" --check; then
  CC=clang CXX=clang++ stage "checked: configure" zb_configure build/sanitize "${checked[@]}" -DZB_FUZZ=ON \
    -DZB_FUZZ_COVERAGE=OFF
else
  echo "fuzz targets skipped: clang cannot link libFuzzer here"
  stage "checked: configure" zb_configure build/sanitize "${checked[@]}" -DZB_SANITIZE=ON
fi
stage "checked: build" build build/sanitize
stage "checked: test" run_tests build/sanitize
if [ -n "$alone_pid" ]; then stage "alone: compile check (rest)" wait_alone; fi
