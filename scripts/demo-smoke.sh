#!/usr/bin/env bash
# The run command as a user on a machine without a display meets it: builds
# the release tree, starts kamora-sim and the bot without a window, and checks
# that the bot signs in and plays its first cycle; then stops it as Ctrl-C
# would and checks that the bot and the sim are gone and the exit was clean.
set -euo pipefail
# The bots it starts reach only this machine: a service left at a built-in
# address stops them at start.
export KAMORA_LOOPBACK_ONLY=1
cd "$(dirname "$0")/.."

out=$(mktemp)
demo=$(mktemp -d)
cleanup() { rm -rf "$out" "$demo"; }
trap cleanup EXIT

# A session of its own, so that the Ctrl-C below reaches the whole group as a
# terminal's would.
env -u DISPLAY -u WAYLAND_DISPLAY KAMORA_DEMO_DIR="$demo" setsid bash scripts/run.sh >"$out" 2>&1 &
group=$!

fail() {
    echo "demo smoke run: $1" >&2
    cat "$out" >&2
    kill -KILL -- -"$group" 2>/dev/null || true
    exit 1
}

wait_for() {  # wait_for PATTERN SECONDS
    local deadline=$((SECONDS + $2))
    until grep -q -- "$1" "$out"; do
        kill -0 "$group" 2>/dev/null || fail "ended before \"$1\""
        [ "$SECONDS" -lt "$deadline" ] || fail "no \"$1\" within $2 s"
        sleep 1
    done
}

wait_for '^Working folder: ' 1800  # the release build comes first
wait_for '^Вход выполнен ' 120
wait_for '^Следующий цикл: [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$' 120

kill -INT -- -"$group"
status=0
wait "$group" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status after Ctrl-C"
sleep 1
if pgrep -g "$group" >/dev/null; then
    fail "processes left after Ctrl-C: $(pgrep -a -g "$group")"
fi

for line in 'Выполнили задание на зоне.' 'Собрали подогревы.' 'Кинули подогревы друзьям.'; do
    grep -q -- "$line" "$out" || fail "no \"$line\" on standard output"
    cat "$demo"/log/log*.txt | iconv -f cp1251 -t utf-8 | grep -q -- "$line" ||
        fail "no \"$line\" in the log file"
done
if cat "$demo"/log/log*.txt | iconv -f cp1251 -t utf-8 | grep -q 'Следующий цикл'; then
    fail "the next cycle's time reached the log file"
fi

echo "demo smoke run: signed in, played the first cycle, stopped cleanly. Its output:"
cat "$out"
