#!/usr/bin/env bash
# zbsql --csv of every row and column of the 1,000,000-row table of the peers' benchmark frame
# (../shared/fixtures/peers/bench_1m.sh makes people.dbf and ref.sqlite, the same rows loaded
# into SQLite) beside `sqlite3 -csv` of the same query. Best of three runs each, output to
# /dev/null; the target is zbsql no slower than sqlite3.
# usage: tools/bench-zbsql.sh [WORK_DIR] [ROWS] [SEED]   (WORK_DIR defaults to $TMPDIR/zbbench_sql)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-${TMPDIR:-/tmp}/zbbench_sql}
rows=${2:-1000000}
seed=${3:-1}
peers="$top/../shared/fixtures/peers/bench_1m.sh"
[ -f "$peers" ] || { echo "no peers' benchmark frame at $peers" >&2; exit 1; }

cmake --build "$top/build" --target zbsql zbdbf01 > /dev/null
zbsql="$top/build/bin/zbsql"
mkdir -p "$work/win"
bash "$peers" "$work" "$rows" "$seed" > "$work/peers.txt"
export ZB_WINDIR=$work/win

best() {  # seconds of the fastest of three runs of the command
  for _ in 1 2 3; do
    s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); echo "$e - $s" | bc
  done | sort -n | head -1
}
query="SELECT * FROM people"
ours=$(best "$zbsql" -d "$work" --csv "$query")
theirs=$(best sqlite3 -csv "$work/ref.sqlite" "$query;")
lines_ours=$("$zbsql" -d "$work" --csv "$query" | wc -l)
lines_theirs=$(sqlite3 -csv "$work/ref.sqlite" "$query;" | wc -l)
peak=$( { /usr/bin/time -f "%M" "$zbsql" -d "$work" --csv "$query" > /dev/null; } 2>&1 | tail -1)

printf '%-28s %8s %10s\n' "" seconds lines
printf '%-28s %8.3f %10s\n' "zbsql --csv" "$ours" "$lines_ours"
printf '%-28s %8.3f %10s\n' "sqlite3 -csv (native rows)" "$theirs" "$lines_theirs"
printf 'sqlite3/zbsql: %s (target >= 1: zbsql no slower); zbsql peak memory %.1f MB\n' \
  "$(echo "scale=2; $theirs / $ours" | bc)" "$(echo "scale=1; $peak / 1024" | bc)"
