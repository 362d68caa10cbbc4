#!/usr/bin/env bash
# Makes the sample tables of examples/data: make_data.py writes the tables from a fixed seed,
# then zbsql builds the index ORDCUST.NDX (the orders by customer).
# usage: examples/data/make_data.sh ZBSQL [OUT_DIR]   (OUT_DIR defaults to this folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zbsql=$1
out=${2:-$here}
/usr/bin/python3 "$here/make_data.py" "$out"
rm -f "$out/ORDCUST.NDX"
win=$(mktemp -d "${TMPDIR:-/tmp}/zbdata.XXXXXX")
trap 'rm -rf "$win"' EXIT
ZB_WINDIR=$win "$zbsql" -d "$out" "CREATE INDEX ORDCUST ON ORDERS (CUSTID)" > /dev/null
