#!/usr/bin/env bash
# The test world's HTTP library for the Windows build: cpp-httplib's single
# header, header-only, from Debian's source package (the Linux build links
# Debian's compiled copy of the same version). Cached outside the work tree;
# prints the folder that holds httplib.h.
set -euo pipefail
CACHE_ROOT="${KAMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kamora}"
version="$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)"
folder="$CACHE_ROOT/httplib-${version//[^A-Za-z0-9.+-]/_}"
if [ -s "$folder/httplib.h" ] && [ -f "$folder/.kamora-complete" ]; then
    echo "$folder"
    exit 0
fi
rm -rf "$folder" "$folder.work"
mkdir -p "$folder.work"
(cd "$folder.work" && apt-get source -qq --download-only "cpp-httplib=$version" >&2 &&
    dpkg-source -x cpp-httplib_*.dsc src >&2)
mkdir -p "$folder"
cp "$folder.work/src/httplib.h" "$folder/httplib.h"
rm -rf "$folder.work"
touch "$folder/.kamora-complete"
echo "$folder"
