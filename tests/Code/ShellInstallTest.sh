#!/usr/bin/env bash
# An installed tree: the program finds its libraries through its relative
# RPATH, its resources in share/brennow, and the desktop accepts its menu
# entry and icon. Usage: ShellInstallTest.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

test -x "$prefix/bin/Brennow"
readelf -d "$prefix/bin/Brennow" | grep -q 'R.*PATH.*\$ORIGIN/../lib' || { echo "no relative RPATH"; exit 1; }
if ldd "$prefix/bin/Brennow" | grep -q "not found"; then
  ldd "$prefix/bin/Brennow" | grep "not found"
  exit 1
fi
# Read whole first: grep -q stops reading early, and pipefail would count ldd's SIGPIPE.
needed=$(ldd "$prefix/bin/Brennow")
grep -qF "$prefix/bin/../lib/libBrennowStart.so" <<<"$needed" || { echo "libraries not from the prefix"; exit 1; }
test -f "$prefix/lib/libBrennowCode.so"
test -f "$prefix/share/brennow/Info.plist"
desktop-file-validate "$prefix/share/applications/brennow.desktop"
for size in 16 32 48 64 128 256; do
  test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/brennow.png"
done
test -s "$prefix/share/icons/hicolor/scalable/apps/brennow.svg"

# The installed program starts on a private X server: the guide paints, then
# the application library comes from the prefix. Without that library it
# says so, and a SIGTERM ends it with 1 instead of 0.
here=$(cd "$(dirname "$0")" && pwd)
start_until_logged() { # home, log text awaited; prints the exit code after SIGTERM
  local home=$1
  mkdir -p "$home/run" && chmod 700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
    XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/run \
    "$here/../support/x11-run.sh" bash -c '
      "$0" >/dev/null 2>&1 & pid=$!
      for _ in $(seq 600); do
        grep -qF "$1" "$2" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -TERM "$pid" 2>/dev/null
      wait "$pid" && echo 0 || echo $?' \
    "$prefix/bin/Brennow" "$2" "$home/state/Orvantic/Logs/Brennow.txt"
}
log_of() { cat "$1/state/Orvantic/Logs/Brennow.txt" 2>/dev/null; }

code=$(start_until_logged "$prefix/home-ok" "Loaded $prefix/lib/libBrennowCode.so")
log_of "$prefix/home-ok" | grep -qF "Loaded $prefix/lib/libBrennowCode.so" || { log_of "$prefix/home-ok"; exit 1; }
test "$code" = 0 || { echo "installed program ended with $code"; exit 1; }

rm "$prefix/lib/libBrennowCode.so"
code=$(start_until_logged "$prefix/home-broken" "Cannot load $prefix/lib/libBrennowCode.so")
log_of "$prefix/home-broken" | grep -qF "Cannot load $prefix/lib/libBrennowCode.so" || { log_of "$prefix/home-broken"; exit 1; }
test "$code" = 1 || { echo "a tree without its application library ended with $code"; exit 1; }
echo "installed tree complete (started: 0; without its library: $code)"
