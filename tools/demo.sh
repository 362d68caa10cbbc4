#!/usr/bin/env bash
# The demo: installs what is missing, builds the SQL shell (in build/, the tests' normal build) and
# runs it on a copy of the sample tables of examples/data: the tables and their columns, a join, a
# GROUP BY, an UPDATE and a query through an index. The committed tables are never changed. Exits
# non-zero when a step fails.
# usage: tools/demo.sh        (JOBS=N limits the build's parallel jobs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/tools/install-deps.sh"

# The demo's targets are built in the normal build (build/), configured as tools/test.sh configures
# it, so that the tests afterwards compile nothing twice.
# shellcheck source=tools/build-lib.sh
source "$top/tools/build-lib.sh"
build=$top/$zb_normal_build
echo "== building zbsql in $build"
zb_configure_normal
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target zbsql zbdbf01 > "$build.demo-build.log" 2>&1 ||
  { tail -50 "$build.demo-build.log"; exit 1; }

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
