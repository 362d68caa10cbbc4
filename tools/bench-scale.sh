#!/usr/bin/env bash
# The scale check of the dBASE driver: the filter and count, the GROUP BY and the ORDER BY of every
# row on the bench_1m.sh table at two sizes (1,000,000 and 16,000,000 rows by default), each query
# run once in a process of its own, the best of three processes taken, and printed as microseconds
# per row with the process's peak memory. Target: time per row flat within 20% (the larger size's
# figure at most 1.2 times the smaller's), memory flat.
# The tables are the ones tools/bench-sql.sh uses ($TMPDIR/zbbench_sql and zbbench_sql_ROWS), made
# here by the peers' frame when missing (needs gdal-bin; see bench-sql.sh).
# usage: tools/bench-scale.sh [SMALL_ROWS] [LARGE_ROWS] [SEED]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
small=${1:-1000000}
large=${2:-16000000}
seed=${3:-1}
peers="$top/../shared/fixtures/peers/bench_1m.sh"
[ -f "$peers" ] || peers="$top/../../shared/fixtures/peers/bench_1m.sh"

cmake --build "$top/build" --target bench_sql_query > /dev/null
bench="$top/build/bin/bench_sql_query"

folder() {
  local base=${TMPDIR:-/tmp}/zbbench_sql
  if [ "$1" = 1000000 ]; then echo "$base"; else echo "${base}_$1"; fi
}
for rows in "$small" "$large"; do
  dir=$(folder "$rows")
  if [ "$(cat "$dir/people.stamp" 2>/dev/null)" != "rows=$rows seed=$seed" ]; then
    [ -f "$peers" ] || { echo "no table at $dir and no peers' frame to make it" >&2; exit 1; }
    bash "$peers" "$dir" "$rows" "$seed" > /dev/null
  fi
done

queries=(FilterCount GroupBy OrderByNameEveryRow)
declare -A best peak
for _ in 1 2 3; do
  for rows in "$small" "$large"; do
    for q in "${queries[@]}"; do
      out=$( { /usr/bin/time -f "peak %M" env ZB_BENCH_PEOPLE="$(folder "$rows")/people.dbf" "$bench" \
          --benchmark_filter="BM_$q/" --benchmark_min_time=0 --benchmark_format=csv 2>&1; } )
      ms=$(echo "$out" | awk -F, '/^"BM_/ { print $3; exit }')
      key="$q@$rows"
      if [ -z "${best[$key]:-}" ] || [ "$(echo "$ms < ${best[$key]}" | bc)" = 1 ]; then best[$key]=$ms; fi
      peak[$key]=$(echo "$out" | awk '/^peak / { printf "%.1f", $2 / 1024 }')
    done
  done
done

printf '%-22s %14s %9s %14s %9s %7s %s\n' query "us/row $small" MB "us/row $large" MB ratio met
for q in "${queries[@]}"; do
  a=$(echo "scale=4; ${best[$q@$small]} * 1000 / $small" | bc)
  b=$(echo "scale=4; ${best[$q@$large]} * 1000 / $large" | bc)
  r=$(echo "scale=2; $b / $a" | bc)
  met=$([ "$(echo "$r <= 1.2" | bc)" = 1 ] && echo yes || echo NO)
  printf '%-22s %14s %9s %14s %9s %7s %s\n' "$q" "$a" "${peak[$q@$small]}" "$b" "${peak[$q@$large]}" "$r" "$met"
done
