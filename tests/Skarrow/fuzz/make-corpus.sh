#!/usr/bin/env bash
# Remakes the fuzz seed corpus (tests/Skarrow/corpus, checked in): a tiny
# H.264 stream from ffmpeg's test pattern, the same with three-byte start
# codes, and the same behind a header the H.264 probe rejects.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/corpus"
mkdir -p "$out"
/usr/bin/ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=32x32:rate=25 -frames:v 2 \
  -c:v libx264 -threads 1 -bf 0 -pix_fmt yuv420p -bsf:v filter_units=remove_types=6 \
  -fflags +bitexact -flags:v +bitexact -f h264 "$out/stream.h264"
/usr/bin/python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
stream = open(f"{out}/stream.h264", "rb").read()
open(f"{out}/short-start-codes.h264", "wb").write(stream.replace(b"\0\0\0\1", b"\0\0\1"))
open(f"{out}/prefixed.bin", "wb").write(b"XDAV\0\0\0\0\0\0\1\xe0" + bytes(range(1, 64)) + stream)
PY
