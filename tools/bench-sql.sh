#!/usr/bin/env bash
# SELECT speed of the dBASE driver beside the tools people use for the same job, on one table in
# one run: the peers' frame (../shared/fixtures/peers/bench_1m.sh: ogrinfo, sqlite3 on the rows
# loaded natively) makes people.dbf and times them; cat of the file gives the floor; then
# bench/bench_sql_select runs each query through the driver's entries, and the ratios and the peak
# memory of each query are printed.
# usage: tools/bench-sql.sh [WORK_DIR] [ROWS] [SEED]   (WORK_DIR defaults to $TMPDIR/zbbench_sql)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-${TMPDIR:-/tmp}/zbbench_sql}
rows=${2:-1000000}
seed=${3:-1}
peers="$top/../shared/fixtures/peers/bench_1m.sh"
[ -f "$peers" ] || { echo "no peers' benchmark frame at $peers" >&2; exit 1; }

cmake --build "$top/build" --target bench_sql_select > /dev/null
bench="$top/build/bin/bench_sql_select"
mkdir -p "$work"

echo "== peers (bench_1m.sh)"
bash "$peers" "$work" "$rows" "$seed" | tee "$work/peers.txt"
table="$work/people.dbf"

# Seconds of a peer's line ("label   1.23s ...").
peer() { awk -v l="$1" '$1 == l { sub(/s$/, "", $2); print $2 }' "$work/peers.txt"; }

# The best of five reads of the file's bytes.
cat_best=$(for _ in 1 2 3 4 5; do
  s=$(date +%s.%N); cat "$table" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc
done | sort -n | head -1)

# One query of ours in a process of its own: mean seconds of three runs, and peak memory in MB.
ours() {
  local filter=$1 out
  out=$( { /usr/bin/time -f "peak %M" env ZB_BENCH_PEOPLE="$table" "$bench" \
      --benchmark_filter="$filter" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv 2>&1; } )
  local ms mb
  ms=$(echo "$out" | awk -F, '/_mean"?,/ { print $3; exit }')
  mb=$(echo "$out" | awk '/^peak / { printf "%.1f", $2 / 1024 }')
  echo "$(echo "scale=4; $ms / 1000" | bc) $mb"
}

ratio() { if [ -n "$2" ]; then echo "scale=2; $2 / $1" | bc; else echo "-"; fi; }

echo
echo "== ours (bench_sql_select), $rows rows; cat of the file: ${cat_best}s"
printf '%-30s %9s %8s %10s %10s %8s %10s\n' query seconds peakMB ogrinfo/us sqlite/us us/cat target
report() {
  local label=$1 filter=$2 ogr=$3 sql=$4 target=$5
  read -r t mb < <(ours "$filter")
  printf '%-30s %9.3f %8s %10s %10s %8s %10s\n' "$label" "$t" "$mb" "$(ratio "$t" "$ogr")" \
    "$(ratio "$t" "$sql")" "$(echo "scale=2; $t / $cat_best" | bc)" "$target"
}
report "Q1 filter + count" BM_Q1FilterCount "$(peer ogr_sql_Q1)" "$(peer sqlite_Q1)" \
  "ogr>=5 sqlite>=0.67 cat<=3"
report "Q2 GROUP BY COUNT SUM" BM_Q2GroupBy "$(peer ogr_sqlite_Q2)" "$(peer sqlite_Q2)" "ogr>=3"
report "Q3 ORDER BY, first 5 rows" BM_Q3OrderByFirstFive "$(peer ogr_sql_Q3)" "$(peer sqlite_Q3)" "-"
report "SELECT * every row, column" BM_Q4EveryRowAndColumn "" "" "cat<=10"
echo "(ogrinfo/us and sqlite/us: how many times faster ours is; us/cat: ours over cat; peak memory"
echo " under 64 MB for every query)"
