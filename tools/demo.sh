#!/usr/bin/env bash
# The demo: installs what is missing, builds the SQL shell (build/demo, a normal configuration
# of its own) and runs it on a copy of the sample tables of examples/data: the tables and their
# columns, a join, a GROUP BY, an UPDATE and a query through an index. The committed tables are
# never changed. Exits non-zero when a step fails.
# usage: tools/demo.sh        (JOBS=N limits the build's parallel jobs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/tools/install-deps.sh"

build=$top/build/demo
mkdir -p "$build"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
echo "== building zbsql in $build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZB_BENCH=OFF "${launcher[@]}" \
  > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target zbsql zbdbf01 > "$build.build.log" 2>&1 ||
  { tail -50 "$build.build.log"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zbdemo.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/win"
cp examples/data/*.DBF examples/data/*.DBT examples/data/*.NDX "$work/data/"
export ZB_WINDIR=$work/win   # zbsql writes its ZBX.INI here

sql() {
  printf '\n$ zbsql %s\n' "$*"
  "$build/bin/zbsql" -d "$work/data" "$@"
}

sql -l
sql -c CUSTOMER
echo; echo "# a join: the first orders with their customers"
sql "SELECT O.ORDERID, C.NAME, C.CITY, O.ITEM, O.QTY FROM ORDERS O, CUSTOMER C
     WHERE O.CUSTID = C.CUSTID AND O.ORDERID <= 1005 ORDER BY O.ORDERID"
echo "# GROUP BY: orders and revenue per state"
sql "SELECT STATE, COUNT(*), SUM(QTY * PRICE) FROM CUSTOMER C, ORDERS O
     WHERE C.CUSTID = O.CUSTID GROUP BY STATE ORDER BY STATE"
echo "# an UPDATE (on the copy), then the changed rows through the index ORDCUST.NDX"
sql "UPDATE ORDERS (ORDCUST.NDX) SET QTY = QTY * 2 WHERE CUSTID = 42"
sql "SELECT ORDERID, CUSTID, ITEM, QTY, ODATE FROM ORDERS (ORDCUST.NDX) WHERE CUSTID = 42"
echo "# a memo column and the code page: customer names and notes"
sql "SELECT CUSTID, NAME, NOTES FROM CUSTOMER WHERE CUSTID <= 3"
echo "demo finished: zbsql is $build/bin/zbsql (zbsql -d DIR, .help inside)"
