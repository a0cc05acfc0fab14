#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite, then the
# tests labelled "sanitize" (code reading untrusted media) again in an
# AddressSanitizer build (build-asan/) and those labelled "threads" in a
# ThreadSanitizer build (build-tsan/), and fuzzes the remux library's stream
# scans (build-fuzz/; skip with BRENNOW_SKIP_FUZZ=1).
# Extra arguments go to the main ctest run (for example: -LE e2e).
set -euo pipefail
cd "$(dirname "$0")"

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
  (cd build-tsan && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1 \
    ctest --output-on-failure -j "$(nproc)" -L threads) || status=$?
fi
# The stream scans of the remux library under libFuzzer + AddressSanitizer
# for a fixed number of runs (well under a minute), seeded from
# tests/Skarrow/corpus; new inputs go to build-fuzz/corpus.
if [ -z "${BRENNOW_SKIP_FUZZ:-}" ]; then
  if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S tests/Skarrow/fuzz -B build-fuzz -G Ninja -DBRENNOW_FUZZ=ON >/dev/null
  fi
  cmake --build build-fuzz --target skarrow_fuzz
  mkdir -p build-fuzz/corpus
  if ! build-fuzz/bin/skarrow_fuzz -runs=1000000 -seed=1 -print_final_stats=1 \
      build-fuzz/corpus tests/Skarrow/corpus 2>build-fuzz/fuzz.log; then
    tail -n 60 build-fuzz/fuzz.log
    status=1
  fi
fi
exit $status
