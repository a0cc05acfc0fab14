#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite, then the
# tests labelled "sanitize" (code reading untrusted media) again in an
# AddressSanitizer build (build-asan/) and those labelled "threads" in a
# ThreadSanitizer build (build-tsan/), and fuzzes the remux library's stream
# scans and the property-list and keyed-archive readers (build-fuzz/); skip
# those passes with BRENNOW_SKIP_ASAN=1, BRENNOW_SKIP_TSAN=1 or
# BRENNOW_SKIP_FUZZ=1. Extra arguments go to the main ctest run (for example:
# -LE e2e). Each phase's time and each tree's test count are printed at the end
# (scripts/ci-time.sh reads them).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

summary=()
# phase <name> <command...>: runs the command, notes its time; a failure is
# remembered and the next phases still run.
status=0
phase() {
  local name=$1 start rc=0
  shift
  start=$(date +%s)
  "$@" || rc=$?
  summary+=("phase-seconds $name $(($(date +%s) - start))")
  [ $rc -eq 0 ] || status=1
}

# ctest_in <tree> [ctest arguments]: runs the tree's tests, notes how many ran.
ctest_in() {
  local tree=$1 log rc=0
  shift
  log=$(mktemp)
  (cd "$tree" && ctest --output-on-failure -j "$(nproc)" "$@") 2>&1 | tee "$log" || rc=$?
  summary+=("tests-run $tree $(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)")
  rm -f "$log"
  return $rc
}

# configure <tree> <cmake arguments...>: configures a tree once; again only
# when the arguments change (then from scratch, as for another source folder).
configure() {
  local tree=$1
  shift
  local wanted="$*"
  if [ -f "$tree/build.ninja" ] && [ "$(cat "$tree/.configured-with" 2>/dev/null)" = "$wanted" ]; then
    return 0
  fi
  rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
  cmake -B "$tree" -G Ninja "$@" >/dev/null || return 1
  printf '%s' "$wanted" >"$tree/.configured-with"
}

phase install ./scripts/install-deps.sh
phase build ./scripts/build.sh
if [ $status -ne 0 ]; then
  printf '%s\n' "${summary[@]}"
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
phase tests ctest_in build "$@"

# The sanitized trees build only their tests, take the generated resources
# and the test media from the main tree, and carry line tables only.
sanitized_tree() {
  local tree=$1 sanitizer=$2 target=$3 label=$4
  configure "$tree" -S . -DCMAKE_BUILD_TYPE=Debug -DBRENNOW_SANITIZE="$sanitizer" \
    -DBRENNOW_GENERATED_FROM="$root/build" -DBRENNOW_BUILD_BENCH=OFF || return 1
  cmake --build "$tree" -j "$(nproc)" --target "$target" || return 1
  BRENNOW_FIXTURE_CACHE="$root/build/tests/fixture-cache" ctest_in "$tree" -L "$label"
}
if [ -z "${BRENNOW_SKIP_ASAN:-}" ]; then
  phase asan sanitized_tree build-asan address sanitize-tests sanitize
fi
if [ -z "${BRENNOW_SKIP_TSAN:-}" ]; then
  TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
    phase tsan sanitized_tree build-tsan thread thread-tests threads
fi

# The fuzz targets under libFuzzer + AddressSanitizer, each for a fixed
# number of runs (well under a minute apiece); new inputs go to
# build-fuzz/corpus-<target>. The remux library's stream scans are seeded
# from tests/Skarrow/corpus; the property-list and keyed-archive readers from
# documents our writer makes at build time, with inputs of up to 4 MiB so
# that the depth and size limits are reached.
# fuzz <target> <runs> <seed folder> [libFuzzer options]
fuzz() {
  local target=$1 runs=$2 seeds=$3
  shift 3
  mkdir -p "build-fuzz/corpus-$target"
  if ! "build-fuzz/bin/$target" -runs="$runs" -seed=1 -print_final_stats=1 "$@" \
      "build-fuzz/corpus-$target" "$seeds" 2>"build-fuzz/$target.log"; then
    tail -n 60 "build-fuzz/$target.log"
    return 1
  fi
}
fuzzing() {
  CC=clang CXX=clang++ configure build-fuzz -S tests/fuzz -DBRENNOW_FUZZ=ON || return 1
  cmake --build build-fuzz -j "$(nproc)" --target skarrow_fuzz plist_fuzz || return 1
  local rc=0
  fuzz skarrow_fuzz 1000000 tests/Skarrow/corpus || rc=1
  fuzz plist_fuzz 40000 build-fuzz/plist/seeds -max_len=4194304 -timeout=30 || rc=1
  return $rc
}
if [ -z "${BRENNOW_SKIP_FUZZ:-}" ]; then
  phase fuzz fuzzing
fi

printf '%s\n' "${summary[@]}"
exit $status
