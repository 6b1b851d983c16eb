#!/usr/bin/env bash
# The demo: builds the program, starts kamora-sim (our substitute for the
# social networks, the game servers and the publisher) on loopback, and opens
# the window in a working folder of its own, signed in as the demo player by
# itself. Without a display the same bot runs without a window, its log lines
# on standard output, until Ctrl-C. Stopping the program stops the sim.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

BUILD=${KAMORA_RUN_BUILD_DIR:-build-release}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKAMORA_BUILD_TESTS=OFF -DKAMORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target kamora-bot kamora-bot-nox kamora-sim

DEMO=${KAMORA_DEMO_DIR:-$PWD/demo}
mkdir -p "$DEMO"
BOT="$PWD/$BUILD/app/kamora-bot"
SIM="$PWD/$BUILD/sim/kamora-sim"

rm -f "$DEMO/kamora.ini"
"$SIM" --write-ini "$DEMO/kamora.ini" --print-accounts &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    [ -s "$DEMO/kamora.ini" ] && break
    sleep 0.1
done
[ -s "$DEMO/kamora.ini" ] || { echo "kamora-sim did not start" >&2; exit 1; }

DEMO_LOGIN="demo@kamora.test"
DEMO_PASSWORD="demo-password"
if [ ! -e "$DEMO/options.ini" ]; then
    # A first start is signed in with one press of "Автоматическая авторизация".
    # The clear password is what older settings files hold; the program
    # rewrites it in protected form at the first sign-in.
    printf '[user]\r\nportal=0\r\nlogin=%s\r\npass=%s\r\n[Options]\r\nsCheckBox28=1\r\n' \
        "$DEMO_LOGIN" "$DEMO_PASSWORD" > "$DEMO/options.ini"
fi

echo
echo "Demo player of kamora-sim: login $DEMO_LOGIN, password $DEMO_PASSWORD (network: ВКонтакте)."
echo "Working folder: $DEMO (options.ini, log/)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display here, so the bot runs without a window (kamora-bot --headless);"
    echo "its log lines follow. Ctrl-C stops it and the sim."
    echo
    # The password comes from the environment: a password the window saved in
    # a desktop keyring cannot be read where there is no desktop session.
    cd "$DEMO" && KAMORA_PASSWORD="$DEMO_PASSWORD" "$BOT" --headless --config kamora.ini
    exit
fi

echo "The window signs in by itself and plays; close it to stop the demo (and the sim)."
cd "$DEMO" && "$BOT" --config kamora.ini --sign-in
