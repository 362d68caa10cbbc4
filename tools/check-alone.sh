#!/usr/bin/env bash
# Compiles every source file of the libraries and programs alone (syntax only), as a build without
# unity batches would: the tests' builds put sixteen files in one translation unit, where a file
# that lacks an include still compiles because an earlier file of its batch had it. clang compiles
# them, the most used standard headers coming from one precompiled header, which changes nothing
# about the project's own includes. Tests, benchmarks and fuzz targets are not checked (they are
# only ever built by tools/test.sh).
# usage: tools/check-alone.sh        (JOBS=N limits the parallel compilers)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/build-lib.sh
source "$top/tools/build-lib.sh"
dir=$top/build/alone
CC=clang CXX=clang++ zb_configure "$dir" -DZB_WERROR=OFF -DCMAKE_UNITY_BUILD=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DZB_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

# The precompiled standard headers (never the project's: those are what is checked): only the ones
# nearly every file uses, since loading a larger header costs each file more than it saves.
pch=$dir/std_headers.h
printf '#include <%s>\n' algorithm cstdint cstring functional memory string vector > "$pch"
clang++ -std=c++20 -x c++-header "$pch" -o "$pch.pch"

# One line per source: the folder to compile in, then the command, made syntax-only, with the
# precompiled header (made without the targets' own definitions, which it does not depend on).
/usr/bin/python3 - "$dir/compile_commands.json" "$top" "$pch" > "$dir/commands.txt" <<'PY'
import json, shlex, sys
entries, top, pch = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
skip = ('/tests/', '/bench/', '/fuzz/', '/testlib/', '/build/')
for e in entries:
    f = e['file']
    if any(s in f[len(top):] for s in skip):
        continue
    words, out, drop = shlex.split(e['command']), [], False
    for w in words:
        if drop: drop = False; continue
        if w == '-o': drop = True; continue
        if w in ('-c', '-g', '-fPIC', '-fPIE') or w.startswith('-O'): continue
        out.append(w)
    extra = ['-fsyntax-only'] + (['-include-pch', pch + '.pch', '-Xclang', '-fno-validate-pch']
                                 if f.endswith('.cpp') else [])
    out[1:1] = extra
    print(e['directory'] + '\t' + shlex.join(out))
PY

failed=$dir/failed.txt
: > "$failed"
count=$(wc -l < "$dir/commands.txt")
# Each line: cd to its folder and compile; a failing file's name and messages go to failed.txt.
tr '\n' '\0' < "$dir/commands.txt" |
  xargs -0 -P "${JOBS:-$(nproc)}" -I{} bash -c '
    line=$1; folder=${line%%$'"'"'\t'"'"'*}; command=${line#*$'"'"'\t'"'"'}
    if ! out=$(cd "$folder" && eval "$command" 2>&1); then printf "%s\n" "$out" >> "$2"; fi' _ {} "$failed"
if [ -s "$failed" ]; then
  cat "$failed"
  echo "check-alone: files that do not compile on their own (see above)"
  exit 1
fi
echo "check-alone: $count files compile on their own"
