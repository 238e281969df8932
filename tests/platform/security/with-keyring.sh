#!/bin/sh
# Runs a command on a private session bus (start it under dbus-run-session) with a keyring daemon of its
# own, unlocked with a throw-away password, in a throw-away home: nothing of the user's keyring is touched.
set -eu
home=$(mktemp -d)
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'throw-away' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null || true; rm -rf "$home"' EXIT
# Wait until the daemon owns the Secret Service name, so the test does not start a second, locked one.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && { echo "with-keyring: no keyring daemon" >&2; exit 1; }
    sleep 0.1
done
DV_KEYRING_TEST=1 "$@"
