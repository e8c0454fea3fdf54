#!/usr/bin/env bash
# Builds the box store's frame-reader fuzzer with clang (libFuzzer, ASan, UBSan)
# in its own build folder and runs it for a bounded time. Exits non-zero when
# the fuzzer finds a crash or a broken promise of the reader.
#
#   QM_FUZZ_BUILD_DIR  build folder (default: <repo>/build-fuzz)
#   QM_FUZZ_SECONDS    how long to fuzz (default: 60)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${QM_FUZZ_SECONDS:-60}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQM_BUILD_FUZZERS=ON -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCHMARKS=OFF >/dev/null
ninja -C "$build" -j 4 boxstore_frame_fuzzer

corpus="$build/fuzz-corpus/boxstore"
mkdir -p "$corpus"
# Seeds: one text frame ("ab" -> "{}"), the same followed by a deletion of "ab",
# and an integer-key frame (42 -> "fifty").
printf '\x13\x00\x00\x00\x01\x02ab\x04\x02\x00\x00\x00{}\xa9\xe3\x99\xc5' >"$corpus/seed-frame"
python3 - "$corpus" <<'PY'
import struct, sys, zlib
def seal(body):
    frame = struct.pack('<I', 4 + len(body) + 4) + body
    return frame + struct.pack('<I', zlib.crc32(frame))
text = seal(b'\x01\x02ab\x04' + struct.pack('<I', 2) + b'{}')
open(sys.argv[1] + '/seed-deletion', 'wb').write(text + seal(b'\x01\x02ab'))
open(sys.argv[1] + '/seed-integer', 'wb').write(seal(b'\x00' + struct.pack('<I', 42) + b'\x04' + struct.pack('<I', 5) + b'fifty'))
PY

artifacts="$build/fuzz-artifacts/"
mkdir -p "$artifacts"
"$build/libs/boxstore/boxstore_frame_fuzzer" -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus"
