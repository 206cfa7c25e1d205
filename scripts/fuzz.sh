#!/usr/bin/env bash
# Builds the recording-reader fuzzer with clang and runs it for N seconds
# (default 60) from a seed corpus of small generated recordings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZET_FUZZ=ON \
  -DZET_BUILD_GUI=OFF -DZET_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_load_recording zet_seed_corpus >/dev/null
mkdir -p build-fuzz/corpus
build-fuzz/tests/zet_seed_corpus build-fuzz/corpus
build-fuzz/fuzz/fuzz_load_recording -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 \
  -print_final_stats=1 build-fuzz/corpus 2>&1 | tail -n 12
