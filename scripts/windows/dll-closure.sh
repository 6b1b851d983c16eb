#!/usr/bin/env bash
# Prints, one per line, the DLLs that the given Windows programs and plugins
# load, directly or through each other, found in the given folders (the
# cross-built Qt, the mingw runtime). A DLL found in none of them is Windows'
# own (KERNEL32, USER32, ...) and is not shipped.
# Usage: dll-closure.sh "dir1:dir2:..." file.exe|file.dll ...
set -euo pipefail
IFS=: read -r -a dirs <<<"$1"
shift

imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

locate() {
    local name="$1" d f
    for d in "${dirs[@]}"; do
        # Windows' names are case-blind.
        f="$(find "$d" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)"
        if [ -n "$f" ]; then
            echo "$f"
            return
        fi
    done
}

declare -A seen=()
queue=("$@")
while [ ${#queue[@]} -gt 0 ]; do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    while read -r name; do
        key="${name,,}"
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        found="$(locate "$name")"
        if [ -n "$found" ]; then
            echo "$found"
            queue+=("$found")
        fi
    done < <(imports "$file")
done
