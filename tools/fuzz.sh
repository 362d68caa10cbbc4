#!/usr/bin/env bash
# Coverage-guided fuzzing campaigns by hand (tools/test.sh only replays the seeds and regressions).
#
#   tools/fuzz.sh [-j N] TARGET|all [SECONDS]   fuzz one target, or each in turn, SECONDS each
#                                              (600 by default); -j runs N targets side by side
#   tools/fuzz.sh --list                        the targets
#   tools/fuzz.sh --check                       exit 0 when clang can link libFuzzer here
#
# The fuzz configuration is built in build/fuzz (clang; made when missing). Each target fuzzes in
# build/fuzz/fuzz-work/TARGET, which keeps what earlier campaigns found, starting from the seed
# corpus and the regression inputs in fuzz/regressions/TARGET. A crash, leak or other finding is
# written to build/fuzz/fuzz-findings/TARGET/; reduce it (the target with -minimize_crash=1) and
# add it to fuzz/regressions/TARGET with the fix. The log of each run is in build/fuzz/fuzz-logs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/fuzz

# The dictionary of each target that has one (fuzz/dict/NAME.dict).
declare -A dictionaries=([fuzz_token]=sql [fuzz_prepare]=sql [fuzz_clauses]=sql [fuzz_api]=sql [fuzz_mask]=mask
                       [fuzz_logon]=connect [fuzz_form]=form [fuzz_sqlparse]=sql [fuzz_builder_sql]=sql)

can_link_libfuzzer() {
  local probe
  probe=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    > "$probe/probe.cpp"
  local ok=1
  command -v clang++ > /dev/null &&
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2> /dev/null &&
    ok=0
  rm -rf "$probe"
  return $ok
}

targets() { sed -n 's/^zb_fuzz_target(\([a-z_]*\).*/\1/p' "$top/fuzz/CMakeLists.txt"; }

build_targets() {
  if [ ! -f "$build/build.ninja" ]; then
    mkdir -p "$(dirname "$build")"
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZB_FUZZ=ON > "$build.configure.log"
  fi
  cmake --build "$build" --target fuzz_targets > /dev/null
  /usr/bin/python3 "$top/fuzz/make_corpus.py" --fixtures "$top/../shared/fixtures" \
    --out "$build/fuzz-corpus"
}

# Runs one campaign and prints: target, executions, coverage (edges), features, corpus, findings.
campaign() {
  local target=$1 seconds=$2
  local work=$build/fuzz-work/$target findings=$build/fuzz-findings/$target
  local log=$build/fuzz-logs/$target.log
  mkdir -p "$work" "$findings" "$build/fuzz-logs"
  local options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=60 -rss_limit_mb=4096
                 -artifact_prefix="$findings/")
  local dict=${dictionaries[$target]:-}
  [ -n "$dict" ] && options+=(-dict="$top/fuzz/dict/$dict.dict")
  local corpora=("$work" "$build/fuzz-corpus/$target")
  [ -d "$top/fuzz/regressions/$target" ] && corpora+=("$top/fuzz/regressions/$target")
  local status=0
  (cd "$work" && "$build/bin/$target" "${options[@]}" "${corpora[@]}") > "$log" 2>&1 || status=$?
  local runs cov ft corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  read -r cov ft corpus < <(sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/\1 \2 \3/p' "$log" |
                            tail -1)
  printf '%-16s executions %-10s coverage %-6s features %-7s corpus %-6s findings %s%s\n' \
    "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}" "$(ls "$findings" | wc -l)" \
    "$([ $status -ne 0 ] && echo " (stopped: see $log)")"
  return $status
}

jobs=1
case "${1:-}" in
  --check) can_link_libfuzzer; exit ;;
  --list) targets; exit ;;
  -j) jobs=$2; shift 2 ;;
esac
[ $# -ge 1 ] || { sed -n '3,7p' "$0"; exit 2; }
which=$1
seconds=${2:-600}
can_link_libfuzzer || { echo "clang cannot link libFuzzer here (tools/install-deps.sh installs it)"; exit 1; }
build_targets
if [ "$which" = all ]; then
  chosen=$(targets)
else
  targets | grep -qx "$which" || { echo "no fuzz target $which; targets:"; targets; exit 2; }
  chosen=$which
fi
failed=0
running=0
for target in $chosen; do
  campaign "$target" "$seconds" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
