#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: ctest runs every test program
# through Wine (the build's CMAKE_CROSSCOMPILING_EMULATOR), with the Qt and
# mingw DLLs on Wine's search path.
# Usage: test-under-wine.sh BUILD_DIR QT_PREFIX [CTEST_OPTION...], e.g. -R e2e
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="$1"
QT_PREFIX="$2"
source scripts/windows/wine-env.sh
trap wine_cleanup EXIT

wine_session "$PWD/$BUILD/wine-tests"
export WINEPATH="$(winpath "$QT_PREFIX/bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH="$(winpath "$QT_PREFIX/plugins")"
# A TLS server of another make than schannel, on the Linux side, for the
# client test of tests/net/outside_tls_server_test.cpp.
tls="$PWD/$BUILD/wine-tests/tls"
mkdir -p "$tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$tls/key.pem" -out "$tls/cert.pem" 2>/dev/null
/usr/bin/python3 scripts/windows/tls-server.py "$tls/cert.pem" "$tls/key.pem" \
    >"$tls/server.out" 2>"$tls/server.err" </dev/null &
WINE_PIDS+=($!)
for _ in $(seq 100); do grep -q '^ACCEPT' "$tls/server.out" && break; sleep 0.1; done
export KAMORA_TLS_URL="https://127.0.0.1:$(sed -n 's/^ACCEPT .*:\([0-9]*\)$/\1/p' "$tls/server.out")/"
export KAMORA_TLS_CA="$(winpath "$tls/cert.pem")"
ctest --test-dir "$BUILD" --output-on-failure --timeout 900 "${@:3}"
