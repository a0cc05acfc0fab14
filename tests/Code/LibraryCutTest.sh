#!/bin/sh
# The start library and the application library share no class: a class
# with members defined in both is split across the cut, and the half in the
# application library is missing until that library is loaded after the
# guide's first paint. Lists every class (or namespace) that defines code in
# both, and every include of an application header in the start library's
# sources (a header-only use links, and breaks the cut all the same).
set -eu
lib=$1
src=$2
classes() {
    # Exported code only (T); inline and template code is weak (W) and may
    # be in both. The qualifier before the name's last "::" is the class.
    nm -DC --defined-only "$1" | awk '$2 == "T" { $1 = ""; $2 = ""; print }' |
        sed -e 's/^ *//' -e 's/^\(non-\)\{0,1\}virtual thunk to //' -e 's/(.*//' | grep '::' | sed -e 's/::[^:]*$//' | sort -u
}
for so in "$lib/libBrennowStart.so" "$lib/libBrennowCode.so"; do
    [ -f "$so" ] || { echo "missing $so" >&2; exit 1; }
done
start=$(mktemp)
code=$(mktemp)
trap 'rm -f "$start" "$code"' EXIT
classes "$lib/libBrennowStart.so" >"$start"
classes "$lib/libBrennowCode.so" >"$code"
[ -s "$start" ] || { echo "no classes read from libBrennowStart.so" >&2; exit 1; }
both=$(comm -12 "$start" "$code")
if [ -n "$both" ]; then
    echo "classes with members in both libBrennowStart.so and libBrennowCode.so:" >&2
    echo "$both" >&2
    exit 1
fi

# The start library's sources as Public/Code/CMakeLists.txt lists them.
cd "$src/Public/Code"
sources=$(sed -n '/^set(BRENNOW_START_SOURCES/,/)/p' CMakeLists.txt | sed -e '1s/^set(BRENNOW_START_SOURCES//' -e 's/)//')
[ -n "$sources" ] || { echo "no start sources read from CMakeLists.txt" >&2; exit 1; }
# shellcheck disable=SC2086
reached=$(grep -n '#include "BrennowCode/' $sources || true)
if [ -n "$reached" ]; then
    echo "the start library includes application headers:" >&2
    echo "$reached" >&2
    exit 1
fi
