#!/usr/bin/env bash
# Takes the README's pictures of the real window under Xvfb:
#   docs/window.png          the window as it opens (signed out)
#   docs/window-running.png  the running state; signed in against kamora-sim
#                            when it is built, else the running look alone
#   docs/window-signing-in.png  a sign-in that waits for an unreachable network
#   docs/tray-menu.png       the running window with its tray menu open
#   docs/window-sign-in-failed.png  the sign-in page after a wrong password
#   docs/tray-failing.png    the tray icon and its tooltip while the game
#                            server does not answer
#   docs/accounts.png        the accounts window (kamora-accounts) with four
#                            accounts on both networks, one with a wrong password
# Builds kamora-bot (and kamora-sim) if needed; runs them in throwaway folders.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# The pictures are drawn against kamora-sim alone: a program that would ask
# a real service stops instead.
export KAMORA_LOOPBACK_ONLY=1
BUILD=${KAMORA_BUILD_DIR:-build}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" --target kamora-bot kamora-accounts kamora-sim >/dev/null
BOT=$BUILD/app/kamora-bot
ACCOUNTS=$BUILD/app/kamora-accounts
SIM=$BUILD/sim/kamora-sim

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

# A display of our own: Xvfb names the display it took on the given fd.
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
    PIDS+=($!)
    for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    if [ ! -s "$WORK/display" ]; then
        echo "Xvfb did not start." >&2
        exit 1
    fi
    display_number=$(cat "$WORK/display")
    export DISPLAY=":$display_number"
    export QT_QPA_PLATFORM=xcb
else
    echo "Xvfb is not installed; drawing offscreen instead." >&2
    export QT_QPA_PLATFORM=offscreen
fi
# Keep the user's keyring and data folder out of it.
export HOME=$WORK/home XDG_DATA_HOME=$WORK/home/.local/share
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" docs

shoot() {  # folder, output file, extra arguments...
    local folder=$1 out=$2
    shift 2
    mkdir -p "$folder"
    (cd "$folder" && timeout 300 "$BOT" --screenshot "$out" "$@")
    echo "wrote ${out#"$ROOT"/}"
}

# Signed out, the window asks nobody; its services are on loopback where
# nothing listens, so that it may start at all.
mkdir -p "$WORK/signed-out"
{
    echo "[Services]"
    for key in Domen0 Domen1 VkHost VkLoginHost MoiMirHost MoiMirAuthHost VkApiUrl MoiMirApiUrl ProbeUrl; do
        echo "$key=http://127.0.0.1:9"
    done
    echo "ServiceBaseUrl=http://127.0.0.1:9/"
} >"$WORK/signed-out/kamora.ini"
shoot "$WORK/signed-out" "$ROOT/docs/window.png"

if [ -x "$SIM" ]; then
    # Sign in as the sim's demo player and take the picture after the first
    # cycle. The saved password is a clear value, as older settings hold it.
    mkdir -p "$WORK/running"
    (cd "$WORK/running" && exec "$SIM" --write-ini kamora.ini --print-accounts >sim.out 2>&1) &
    PIDS+=($!)
    for _ in $(seq 100); do grep -q '"password"' "$WORK/running/sim.out" 2>/dev/null && break; sleep 0.1; done
    read -r login password < <(python3 - "$WORK/running/sim.out" <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index("accounts:") + len("accounts:")
accounts, _ = json.JSONDecoder().raw_decode(text[start:].lstrip())
first = next(a for a in accounts if a.get("portal", 0) == 0)
print(first["login"], first["password"])
PY
)
    # A sign-in without "Сохранить логин и пароль" erases the saved form, so
    # every run gets a fresh copy.
    printf '[user]\r\nportal=0\r\nlogin=%s\r\npass=%s\r\n' "$login" "$password" >"$WORK/options.ini"
    cp "$WORK/options.ini" "$WORK/running/options.ini"
    shoot "$WORK/running" "$ROOT/docs/window-running.png" --screenshot-when started --time-scale 50
    # The same player again, with the day's log of the first run behind it.
    cp "$WORK/options.ini" "$WORK/running/options.ini"
    shoot "$WORK/running" "$ROOT/docs/tray-menu.png" --screenshot-when tray-menu --time-scale 50
    # The network's site out of reach: the sign-in waits and retries.
    mkdir -p "$WORK/waiting"
    sed 's|^VkHost=.*|VkHost=http://127.0.0.1:1|' "$WORK/running/kamora.ini" >"$WORK/waiting/kamora.ini"
    cp "$WORK/options.ini" "$WORK/waiting/options.ini"
    shoot "$WORK/waiting" "$ROOT/docs/window-signing-in.png" --screenshot-when signing-in
    # A wrong password: the page keeps a line saying when the sign-in failed.
    mkdir -p "$WORK/failed"
    cp "$WORK/running/kamora.ini" "$WORK/failed/kamora.ini"
    printf '[user]\r\nportal=0\r\nlogin=%s\r\npass=%sx\r\n' "$login" "$password" \
        >"$WORK/failed/options.ini"
    shoot "$WORK/failed" "$ROOT/docs/window-sign-in-failed.png" --screenshot-when sign-in-failed \
        --time-scale 50
    # The game server out of reach: the first cycle fails and the icon says so.
    mkdir -p "$WORK/failing"
    sed 's|^Domen0=.*|Domen0=http://127.0.0.1:1|' "$WORK/running/kamora.ini" >"$WORK/failing/kamora.ini"
    cp "$WORK/options.ini" "$WORK/failing/options.ini"
    shoot "$WORK/failing" "$ROOT/docs/tray-failing.png" --screenshot-when tray-failing --time-scale 50
    # The accounts window: a sim of its own with four players, their folders
    # made as its "Добавить…" makes them (the password in the clear here, as
    # older files hold it; the bot saves it protected at its sign-in).
    mkdir -p "$WORK/fleet/root"
    cat >"$WORK/fleet/players.json" <<'JSON'
[{"portal":0,"login":"anna@kamora.test","password":"anna-pass","friends":["11","22"]},
 {"portal":1,"login":"vera@mail.ru","password":"vera-pass","friends":["11","22"]},
 {"portal":0,"login":"boris@kamora.test","password":"boris-pass","friends":["11","22"]},
 {"portal":0,"login":"gleb@kamora.test","password":"gleb-pass","friends":["11","22"]}]
JSON
    (cd "$WORK/fleet" && exec "$SIM" --write-ini kamora.ini --accounts players.json >sim.out 2>&1) &
    PIDS+=($!)
    for _ in $(seq 100); do [ -s "$WORK/fleet/kamora.ini" ] && break; sleep 0.1; done
    account() {  # name, portal, login, password
        mkdir -p "$WORK/fleet/root/$1"
        printf '[user]\r\nportal=%s\r\nlogin=%s\r\npass=%s\r\n[Options]\r\nsCheckBox28=1\r\n' \
            "$2" "$3" "$4" >"$WORK/fleet/root/$1/options.ini"
    }
    account anna 0 anna@kamora.test anna-pass
    account vera 1 vera@mail.ru vera-pass
    account boris 0 boris@kamora.test not-his-password
    account gleb 0 gleb@kamora.test gleb-pass
    timeout 300 "$ACCOUNTS" --folder "$WORK/fleet/root" --config "$WORK/fleet/kamora.ini" \
        --time-scale 20 --screenshot "$ROOT/docs/accounts.png"
    echo "wrote docs/accounts.png"
else
    shoot "$WORK/running" "$ROOT/docs/window-running.png" --screenshot-when running
fi
