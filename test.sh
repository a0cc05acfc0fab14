#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite, then the
# tests labelled "sanitize" (code reading untrusted media) again in an
# AddressSanitizer build (build-asan/) and those labelled "threads" in a
# ThreadSanitizer build (build-tsan/), and fuzzes the remux library's stream
# scans (build-fuzz/) and the property-list and keyed-archive readers
# (build-fuzz-plist/); skip the fuzzing with BRENNOW_SKIP_FUZZ=1.
# Extra arguments go to the main ctest run (for example: -LE e2e).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps.sh
./scripts/build.sh

status=0
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@") || status=$?

if [ -z "${BRENNOW_SKIP_ASAN:-}" ]; then
  if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENNOW_SANITIZE=address >/dev/null
  fi
  cmake --build build-asan -j "$(nproc)" --target sanitize-tests
  (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -L sanitize) || status=$?
fi

if [ -z "${BRENNOW_SKIP_TSAN:-}" ]; then
  if [ ! -f build-tsan/build.ninja ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRENNOW_SANITIZE=thread >/dev/null
  fi
  cmake --build build-tsan -j "$(nproc)" --target thread-tests
  (cd build-tsan && QT_QPA_PLATFORM=offscreen \
    TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
    ctest --output-on-failure -j "$(nproc)" -L threads) || status=$?
fi
# The fuzz targets under libFuzzer + AddressSanitizer, each for a fixed
# number of runs (well under a minute apiece); new inputs go to
# <build>/corpus. The remux library's stream scans are seeded from
# tests/Skarrow/corpus; the property-list and keyed-archive readers from
# documents our writer makes at build time, with inputs of up to 4 MiB so
# that the depth and size limits are reached.
# fuzz <source folder> <build folder> <target> <runs> <seed folder> [libFuzzer options]
fuzz() {
  local source=$1 build=$2 target=$3 runs=$4 seeds=$5
  shift 5
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$source" -B "$build" -G Ninja -DBRENNOW_FUZZ=ON >/dev/null || return 1
  fi
  cmake --build "$build" --target "$target" || return 1
  mkdir -p "$build/corpus"
  if ! "$build/bin/$target" -runs="$runs" -seed=1 -print_final_stats=1 "$@" \
      "$build/corpus" "$seeds" 2>"$build/fuzz.log"; then
    tail -n 60 "$build/fuzz.log"
    return 1
  fi
}
if [ -z "${BRENNOW_SKIP_FUZZ:-}" ]; then
  fuzz tests/Skarrow/fuzz build-fuzz skarrow_fuzz 1000000 tests/Skarrow/corpus || status=1
  fuzz tests/Host/fuzz build-fuzz-plist plist_fuzz 40000 build-fuzz-plist/seeds \
    -max_len=4194304 -timeout=30 || status=1
fi
exit $status
