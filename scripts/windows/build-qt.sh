#!/usr/bin/env bash
# Cross-builds Qt's base module for 64-bit Windows from Debian's own source
# package of qt6-base, with the host's Qt tools as host tools. Builds once per
# machine into a cache outside the work tree, keyed by the Qt version and the
# options below; a cache without its completion stamp is thrown away and
# rebuilt, never used. Debian's patches (security fixes among them) are
# applied. Prints the install prefix as its last line.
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
