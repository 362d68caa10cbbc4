#!/usr/bin/env bash
# SELECT speed of the dBASE driver beside the tools people use for the same job, on one table in
# one run: the peers' frame (../shared/fixtures/peers/bench_1m.sh: ogrinfo, sqlite3 on the rows
# loaded natively) makes people.dbf and times them; cat of the file gives the floor; then
# bench/bench_sql_select runs each query through the driver's entries, and the ratios and the peak
# memory of each query are printed. Then the executor's targets (bench/bench_sql_query: joins, sorts,
# filters, a subquery) run beside sqlite3 and DuckDB (the npm package @duckdb/node-api, installed
# into WORK_DIR/duckdb when the script runs, in process, one thread, rows loaded into a native
# table; skipped with a message without npm or the network), each target printed with its figure
# and its peers' figures from the same run, with microseconds per row (tools/bench-scale.sh runs
# the scale check itself, at two sizes).
# usage: tools/bench-sql.sh [WORK_DIR] [ROWS] [SEED]   (WORK_DIR defaults to $TMPDIR/zbbench_sql,
#        or $TMPDIR/zbbench_sql_ROWS for another row count)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rows=${2:-1000000}
default_work=${TMPDIR:-/tmp}/zbbench_sql
[ "$rows" = 1000000 ] || default_work=${default_work}_$rows
work=${1:-$default_work}
seed=${3:-1}
# The shared fixtures sit beside the checkout, or two levels up from a worktree of it.
peers="$top/../shared/fixtures/peers/bench_1m.sh"
[ -f "$peers" ] || peers="$top/../../shared/fixtures/peers/bench_1m.sh"
[ -f "$peers" ] || { echo "no peers' benchmark frame at $peers" >&2; exit 1; }

cmake --build "$top/build" --target bench_sql_select bench_sql_query > /dev/null
bench="$top/build/bin/bench_sql_select"
query_bench="$top/build/bin/bench_sql_query"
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
  local filter=$1 binary=${2:-$bench} out
  out=$( { /usr/bin/time -f "peak %M" env ZB_BENCH_PEOPLE="$table" "$binary" \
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

# ---- the executor's targets beside sqlite3 and DuckDB --------------------------------------------
# The peers get the same tables: SMALL the rows of every 1000th ID, MID of every 100th, SUB1 and
# SUB2 the first 190 rows, PEOPLEX people with an index on ID.
sqlite3 "$work/ref.sqlite" "CREATE TABLE IF NOT EXISTS small AS SELECT * FROM people WHERE ID % 1000 = 0;
  CREATE TABLE IF NOT EXISTS mid AS SELECT * FROM people WHERE ID % 100 = 0;
  CREATE TABLE IF NOT EXISTS sub1 AS SELECT * FROM people WHERE ID <= 190;
  CREATE TABLE IF NOT EXISTS sub2 AS SELECT * FROM people WHERE ID <= 190;
  CREATE TABLE IF NOT EXISTS peoplex AS SELECT * FROM people;
  CREATE INDEX IF NOT EXISTS peoplex_id ON peoplex (ID);"

names=(join_big_small join_small_big join_tagged_big_small join_small_tagged_big join_three
  order_every_row order_first_five filtered_scan filter_count filter_one_percent group_by subquery)
benches=(BM_JoinBigThenSmall BM_JoinSmallThenBig BM_JoinTaggedBigThenSmall BM_JoinSmallThenTaggedBig
  BM_JoinThreeTables BM_OrderByNameEveryRow BM_OrderByFirstFive BM_FilteredScanOfTheSort BM_FilterCount
  BM_FilterOnePercent BM_GroupBy BM_SubqueryExistsInCorrelated)
queries=(
  "SELECT P.ID, P.NAME, S.CITY FROM people P, small S WHERE S.ID = P.ID"
  "SELECT P.ID, P.NAME, S.CITY FROM small S, people P WHERE P.ID = S.ID"
  "SELECT P.ID, P.NAME, S.CITY FROM peoplex P, small S WHERE S.ID = P.ID"
  "SELECT P.ID, P.NAME, S.CITY FROM small S, peoplex P WHERE P.ID = S.ID"
  "SELECT P.ID, P.NAME, M.CITY, S.CITY FROM people P, mid M, small S WHERE M.ID = P.ID AND S.ID = M.ID"
  "SELECT * FROM people ORDER BY NAME"
  "SELECT ID, NAME, AMOUNT FROM people WHERE FLAG = 'T' ORDER BY AMOUNT DESC, ID LIMIT 5"
  "SELECT COUNT(*) FROM people WHERE FLAG = 'T'"
  "SELECT COUNT(*) FROM people WHERE CITY = 'DENVER' AND AMOUNT > 500000"
  "SELECT ID, NAME, AMOUNT FROM people WHERE AMOUNT < 5050"
  "SELECT CITY, COUNT(*), SUM(AMOUNT) FROM people GROUP BY CITY ORDER BY CITY"
  "SELECT A.ID FROM sub1 A WHERE A.ID IN (SELECT B.ID FROM sub2 B WHERE B.CITY = A.CITY AND EXISTS (SELECT C.ID FROM sub1 C WHERE C.AMOUNT > 99999999))")

declare -A sqlite_s duck_s ours_s ours_mb
# sqlite3: the best of three runs, every row written out (to /dev/null).
for i in "${!names[@]}"; do
  best=""
  for _ in 1 2 3; do
    s=$(date +%s.%N); sqlite3 "$work/ref.sqlite" "${queries[$i]};" > /dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  sqlite_s[${names[$i]}]=$best
done

# DuckDB in process: the rows of people.csv in native tables, one thread, the best of three runs
# with every row read.
duck_dir="$work/duckdb"
if command -v npm > /dev/null && { [ -d "$duck_dir/node_modules/@duckdb/node-api" ] ||
     npm install --silent --no-audit --no-fund --prefix "$duck_dir" @duckdb/node-api > /dev/null 2>&1; }; then
  printf '%s\n' "${queries[@]}" > "$work/duck_queries.txt"
  cat > "$duck_dir/run.mjs" << 'EOF_JS'
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync } from 'node:fs';
const [csv, queryFile] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const db = await instance.connect();
const columns = "{'ID': 'INTEGER', 'NAME': 'VARCHAR', 'CITY': 'VARCHAR', 'AMOUNT': 'DOUBLE', 'BDATE': 'DATE', 'FLAG': 'VARCHAR'}";
await db.run(`CREATE TABLE people AS SELECT * FROM read_csv('${csv}', header = true, columns = ${columns})`);
await db.run('CREATE TABLE small AS SELECT * FROM people WHERE ID % 1000 = 0');
await db.run('CREATE TABLE mid AS SELECT * FROM people WHERE ID % 100 = 0');
await db.run('CREATE TABLE sub1 AS SELECT * FROM people WHERE ID <= 190');
await db.run('CREATE TABLE sub2 AS SELECT * FROM people WHERE ID <= 190');
await db.run('CREATE TABLE peoplex AS SELECT * FROM people');
await db.run('CREATE INDEX peoplex_id ON peoplex (ID)');
for (const sql of readFileSync(queryFile, 'utf8').split('\n').filter((l) => l.length > 0)) {
  let best = Infinity;
  for (let i = 0; i < 3; ++i) {
    const s = performance.now();
    const reader = await db.runAndReadAll(sql);
    reader.getRows();
    best = Math.min(best, performance.now() - s);
  }
  console.log((best / 1000).toFixed(4));
}
EOF_JS
  mapfile -t duck < <(cd "$duck_dir" && node run.mjs "$work/people.csv" "$work/duck_queries.txt")
  for i in "${!names[@]}"; do duck_s[${names[$i]}]=${duck[$i]:-}; done
else
  echo "(DuckDB skipped: npm or the network is missing)"
fi

for i in "${!names[@]}"; do
  read -r t mb < <(ours "${benches[$i]}" "$query_bench")
  ours_s[${names[$i]}]=$t
  ours_mb[${names[$i]}]=$mb
done

echo
echo "== the executor's targets, $rows rows (seconds; best of 3 for the peers, mean of 3 for ours)"
printf '%-24s %9s %8s %9s %9s  %-34s %s\n' case ours peakMB sqlite3 duckdb target met
seconds() { if [ -n "$1" ]; then printf '%.4f' "$1"; else echo "-"; fi; }
# A target: a bound on ours in seconds, given as an expression of the figures of this run.
target() {
  local name=$1 bound=$2 text=$3 t=${ours_s[$1]}
  local met="-"
  if [ -n "$bound" ] && [ -n "$t" ]; then met=$([ "$(echo "$t < $bound" | bc)" = 1 ] && echo yes || echo NO); fi
  printf '%-24s %9.4f %8s %9s %9s  %-34s %s\n' "$name" "$t" "${ours_mb[$name]}" "$(seconds "${sqlite_s[$name]:-}")" \
    "$(seconds "${duck_s[$name]:-}")" "$text" "$met"
}
duck_bound() { [ -n "${duck_s[$1]:-}" ] && echo "scale=4; 3 * ${duck_s[$1]}" | bc; }
min_bound() {  # the smaller of sqlite3's figure and 3x DuckDB's (sqlite3 alone without DuckDB)
  local a=${sqlite_s[$1]} b; b=$(duck_bound "$1")
  if [ -n "$b" ] && [ "$(echo "$b < $a" | bc)" = 1 ]; then echo "$b"; else echo "$a"; fi
}
sqlite_times() { echo "scale=4; $1 * ${sqlite_s[$2]}" | bc; }
for name in join_big_small join_small_big join_tagged_big_small join_small_tagged_big join_three; do
  target "$name" "$(sqlite_times 1.2 "$name")" "< 1.2x sqlite3"
done
target order_every_row "${sqlite_s[order_every_row]}" "< sqlite3"
target order_first_five "$(sqlite_times 1 order_first_five)" "< sqlite3"
target filtered_scan "" "(the scan the sort above sorts)"
target filter_count "$(min_bound filter_count)" "< sqlite3 and < 3x duckdb"
target filter_one_percent "$(min_bound filter_one_percent)" "< sqlite3 and < 3x duckdb"
target group_by "" "(scale check)"
target subquery 0.05 "< 0.05 s"
echo
echo "microseconds per row (the scale check at two sizes: tools/bench-scale.sh):"
for name in filter_count group_by order_every_row; do
  printf '  %-20s %8.4f us/row  %s MB\n' "$name" "$(echo "scale=6; ${ours_s[$name]} * 1000000 / $rows" | bc)" \
    "${ours_mb[$name]}"
done
