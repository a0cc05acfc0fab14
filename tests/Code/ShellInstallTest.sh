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
ldd "$prefix/bin/Brennow" | grep -q "$prefix/bin/../lib/libBrennowCode.so" || { echo "libraries not from the prefix"; exit 1; }
test -f "$prefix/share/brennow/Info.plist"
desktop-file-validate "$prefix/share/applications/brennow.desktop"
for size in 16 32 48 64 128 256; do
  test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/brennow.png"
done
test -s "$prefix/share/icons/hicolor/scalable/apps/brennow.svg"
echo "installed tree complete"
