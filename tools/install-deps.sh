#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing: the
# compilers (g++ for the build, clang with libFuzzer's runtime for the checked build and the fuzz
# targets) and the mold linker, the test and
# benchmark libraries, the independent dBASE readers the tests check our files with, sqlite3,
# which the SELECT tests compare results with, and for the window system FreeType, fontconfig, the
# DejaVu faces and libpng, with Python's PIL to check pictures against.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev mold libgtest-dev libgmock-dev libbenchmark-dev
          python3 python3-dbfread libdbd-xbase-perl sqlite3
          libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev pkg-config python3-pil
          libedit-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" > /dev/null
fi
