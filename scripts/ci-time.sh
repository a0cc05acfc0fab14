#!/usr/bin/env bash
# What CI costs on a 2-core machine: clones the committed HEAD afresh, runs
# ./test.sh there on cores 0 and 1 (leave the others idle) with a private,
# empty compiler cache, and prints the minutes of each phase, the tests run in
# each tree and the total, last `ci-2core-minutes M`; then does the same in a
# second fresh clone with that cache warm: `ci-2core-warm-minutes M`.
# The user's own cache is not touched. BRENNOW_CI_TIME_RUNS=cold stops after
# the first run; BRENNOW_CI_TIME_WARM_FROM=<cache folder> skips it and warms
# a copy of that cache instead (the state CI meets after a developer built
# the same commit: ~/.cache/ccache); BRENNOW_CI_TIME_CORES picks two other
# cores (default 0,1); BRENNOW_CI_TIME_KEEP=1 keeps the clones and logs.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/brennow-ci-time.XXXXXX")
# As a clone anywhere else: tests that rerun as another user load from it.
chmod 755 "$work"
[ -n "${BRENNOW_CI_TIME_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

export CCACHE_DIR=$work/ccache
export CCACHE_MAXSIZE=20G
mkdir -p "$CCACHE_DIR"

minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }

# run <name> <figure>: one fresh clone through test.sh; prints its figures.
run() {
  local name=$1 figure=$2 clone=$work/$1 log=$work/$1.log start rc=0 total
  git clone -q --no-local "$source_root" "$clone"
  ccache -z >/dev/null
  start=$(date +%s)
  (cd "$clone" && taskset -c "${BRENNOW_CI_TIME_CORES:-0,1}" ./test.sh) >"$log" 2>&1 || rc=$?
  total=$(($(date +%s) - start))
  echo "== $name run of $(git -C "$clone" rev-parse --short HEAD) (test.sh exit $rc; log: $log)"
  awk '$1 == "phase-seconds" { printf "  %-8s %6.1f min\n", $2, $3 / 60 }' "$log"
  awk '$1 == "tests-run" { printf "  tests run in %-10s %s\n", $2, $3 }' "$log"
  ccache -s | sed -n 's/^ *\(Hits\|Misses\):/  compiler cache \1:/p' | head -n 2
  if [ $rc -ne 0 ]; then
    grep -E "tests failed|FAILED|Failed|error:" "$log" | tail -n 20 || true
  fi
  echo "$figure $(minutes $total)"
  return $rc
}

status=0
if [ -n "${BRENNOW_CI_TIME_WARM_FROM:-}" ]; then
  cp -a "$BRENNOW_CI_TIME_WARM_FROM/." "$CCACHE_DIR/"
else
  run cold ci-2core-minutes || status=1
fi
if [ "${BRENNOW_CI_TIME_RUNS:-}" != cold ]; then
  run warm ci-2core-warm-minutes || status=1
fi
exit $status
