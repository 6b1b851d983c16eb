#!/usr/bin/env bash
# Cross-builds Qt's base module for 64-bit Windows from Debian's own source
# package of qt6-base, with the host's Qt tools as host tools. Builds once per
# machine into a cache outside the work tree, keyed by the Qt version and the
# options below; a cache without its completion stamp is thrown away and
# rebuilt, never used. Debian's patches (security fixes among them) are
# applied. Prints the install prefix as its last line.
#
# KAMORA_QT_SEEDS may name a folder of packed prefixes (CI machines keep one):
# a pack named for this exact key, listed with its checksum in the folder's
# SHA256SUMS, is unpacked instead of building. Any other pack, or one whose
# checksum does not match, is ignored and Qt is built as before.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

QT_VERSION=6.4.2
CACHE_ROOT="${KAMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kamora}"
JOBS="${KAMORA_JOBS:-$(nproc)}"

QT_OPTIONS=(
    -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_schannel=ON -DINPUT_openssl=no
    -DFEATURE_system_zlib=ON -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    # Without these Qt finds the build machine's own copies while cross-compiling.
    -DCMAKE_DISABLE_FIND_PACKAGE_Libb2=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_WrapSystemDoubleConversion=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_WrapSystemMd4c=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_WrapZSTD=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_WrapSystemPCRE2=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_WrapSystemHarfbuzz=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_WrapSystemFreetype=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_WrapSystemPNG=ON
)

key="$( (echo "$QT_VERSION"; printf '%s\n' "${QT_OPTIONS[@]}"; cat "$here/mingw-toolchain.cmake") | sha256sum | cut -c1-12)"
prefix="$CACHE_ROOT/qt-$QT_VERSION-mingw64-$key"
stamp="$prefix/.kamora-complete"

complete() {
    [ -f "$stamp" ] || return 1
    local f
    for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Network.dll bin/Qt6Test.dll \
        plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll \
        plugins/styles/qwindowsvistastyle.dll plugins/tls/qschannelbackend.dll \
        lib/cmake/Qt6/Qt6Config.cmake; do
        [ -s "$prefix/$f" ] || return 1
    done
}

if complete; then
    echo "Qt $QT_VERSION for Windows: reusing $prefix" >&2
    echo "$prefix"
    exit 0
fi

# unpack_seed: 0 when a seed for this key was checked, unpacked and complete.
unpack_seed() {
    local seeds="${KAMORA_QT_SEEDS:-}" pack sum
    [ -n "$seeds" ] || return 1
    pack="$(basename "$prefix").tar.xz"
    [ -f "$seeds/$pack" ] && [ -f "$seeds/SHA256SUMS" ] || return 1
    sum="$(awk -v f="$pack" '$2 == f || $2 == "*" f { print $1 }' "$seeds/SHA256SUMS")"
    if [ -z "$sum" ]; then
        echo "Qt seed $pack is not in $seeds/SHA256SUMS: ignored" >&2
        return 1
    fi
    if ! echo "$sum  $seeds/$pack" | sha256sum --quiet -c - >&2; then
        echo "Qt seed $pack does not match its checksum: ignored" >&2
        return 1
    fi
    local unpack="$CACHE_ROOT/.seed-$key.$$"
    rm -rf "$unpack" "$prefix"
    mkdir -p "$unpack"
    tar -xJf "$seeds/$pack" -C "$unpack" || { rm -rf "$unpack"; return 1; }
    # Whatever the pack holds, only the prefix of this key is taken.
    if [ -d "$unpack/$(basename "$prefix")" ]; then
        mv "$unpack/$(basename "$prefix")" "$prefix"
    fi
    rm -rf "$unpack"
    complete || { rm -rf "$prefix"; echo "Qt seed $pack is incomplete: ignored" >&2; return 1; }
}

mkdir -p "$CACHE_ROOT"
seed_started=$SECONDS
if unpack_seed; then
    echo "Qt $QT_VERSION for Windows: unpacked the checked seed into $prefix in $((SECONDS - seed_started)) s" >&2
    echo "$prefix"
    exit 0
fi

echo "Qt $QT_VERSION for Windows: building into $prefix ($JOBS jobs)" >&2
rm -rf "$prefix"
work="$CACHE_ROOT/qt-$QT_VERSION-work-$key"
rm -rf "$work"
mkdir -p "$work"
started=$(date +%s)

(cd "$work" && apt-get source -qq --download-only qt6-base >&2 && dpkg-source -x qt6-base_*.dsc src >&2) \
    || { echo "could not fetch Debian's qt6-base source (is there a deb-src entry?)" >&2; exit 1; }
src="$work/src"
got="$(sed -n 's/^qt6-base (\([0-9.]*\).*/\1/p' "$src/debian/changelog" | head -1)"
if [ "$got" != "$QT_VERSION" ]; then
    echo "Debian's qt6-base is $got, not $QT_VERSION" >&2
    exit 1
fi

cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${QT_OPTIONS[@]}" >&2
nice -n 10 cmake --build "$work/build" --parallel "$JOBS" >&2
cmake --install "$work/build" >&2

touch "$stamp"
complete || { echo "Qt install is missing files" >&2; exit 1; }
rm -rf "$work"
echo "Qt $QT_VERSION for Windows: built in $(( $(date +%s) - started )) s, $(du -sh "$prefix" | cut -f1)" >&2
echo "$prefix"
