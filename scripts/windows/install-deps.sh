#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows cross-build and its Wine tests
# need, and a deb-src entry for the archive apt already uses, so that Qt's own
# Debian source can be fetched. Idempotent. Runs as root or via sudo.
set -euo pipefail

PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    libz-mingw-w64-dev
    cmake ninja-build dpkg-dev xz-utils
    qt6-base-dev qt6-base-dev-tools
    googletest libcpp-httplib-dev
    wine wine64 nsis zip unzip ccache
    xvfb xauth trayer fonts-wine imagemagick x11-utils procps openssl python3
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

SRC_LIST=/etc/apt/sources.list.d/kamora-deb-src.sources
need_update=0
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    # The same archive and suites as the binary entries, for source packages.
    src=/etc/apt/sources.list.d/debian.sources
    if [ -f "$src" ]; then
        sed -e 's/^Types: deb$/Types: deb-src/' "$src" | $SUDO tee "$SRC_LIST" >/dev/null
    else
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee "$SRC_LIST" >/dev/null
    fi
    need_update=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
