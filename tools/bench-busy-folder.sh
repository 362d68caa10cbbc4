#!/usr/bin/env bash
# Whether a statement's cost depends on what other programs do in the folders above its data:
# 100,000 literal INSERTs in one transaction into a table of a folder (zbperf) below a parent,
# through the driver (bench/bench_dbf_change, the table named by its DOS path) and through sqlite3
# on the same rows; first with the parent quiet, then while another process creates and deletes a
# file in the parent every millisecond. Target: ours within 3x of sqlite3 in both. Each figure is
# the best of three runs (the machine may be shared).
# usage: tools/bench-busy-folder.sh [WORK_DIR]   (WORK_DIR defaults to $TMPDIR/zbbench_busy)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-${TMPDIR:-/tmp}/zbbench_busy}
rows=100000
cmake --build "$top/build" --target bench_dbf_change > /dev/null
rm -rf "$work"
mkdir -p "$work/parent/zbperf"

# The same statements for sqlite3, in one transaction.
{
  echo "CREATE TABLE INS (ID NUMERIC(9), NAME CHAR(20), AMOUNT NUMERIC(12,2), GRP NUMERIC(2));"
  echo "BEGIN;"
  for ((i = 1; i <= rows; ++i)); do
    echo "INSERT INTO INS VALUES ($i, 'NAME $((i % 997))', $((i % 10000)).25, $((i % 10)));"
  done
  echo "COMMIT;"
} > "$work/inserts.sql"

ours() {
  ZB_BENCH_DATA_DIR="$work/parent/zbperf" "$top/build/bin/bench_dbf_change" \
    --benchmark_filter=BM_InsertsInOneTransactionBelowAFolder --benchmark_format=csv 2> /dev/null |
    awk -F, '/BM_Inserts/ { printf "%.3f", $3 / 1000 }'
}
theirs() {
  rm -f "$work/parent/zbperf/ref.sqlite"
  local s e
  s=$(date +%s.%N); sqlite3 "$work/parent/zbperf/ref.sqlite" < "$work/inserts.sql"; e=$(date +%s.%N)
  echo "scale=3; ($e - $s) / 1" | bc
}

# The smallest of three runs of a figure.
best() { for _ in 1 2 3; do "$1"; echo; done | grep -v "^$" | sort -n | head -1; }

printf '%-14s %10s %10s %8s\n' parent "ours s" "sqlite3 s" ratio
for mode in quiet busy; do
  busy=
  if [ "$mode" = busy ]; then
    /usr/bin/python3 -c '
import os, sys, time
path = os.path.join(sys.argv[1], "busy.tmp")
while True:
    open(path, "w").close()
    os.unlink(path)
    time.sleep(0.001)
' "$work/parent" &
    busy=$!
    sleep 0.2
  fi
  o=$(best ours)
  t=$(best theirs)
  [ -n "$busy" ] && kill "$busy" && wait "$busy" 2> /dev/null || true
  printf '%-14s %10s %10s %8s\n' "$mode" "$o" "$t" "$(echo "scale=2; $o / $t" | bc)"
done
echo "(ratio: ours over sqlite3's; target within 3 with the parent busy)"
rm -rf "$work"
