#!/usr/bin/env bash
# Builds the KLCP receive-path fuzz target with clang (its own configure, beside the main
# g++ build) and runs it; fails when the fuzzer finds anything.
#   TARN_FUZZ_SECONDS  run time, default 30
#   TARN_FUZZ_BUILD    build folder, default build-fuzz
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${TARN_FUZZ_SECONDS:-30}
build=${TARN_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build"

seeds="$build/seeds"
corpus="$build/corpus"
findings="$build/findings"
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$corpus" "$findings"
"$build/klcp_fuzz_corpus" "$seeds"

# New inputs go to the build folder's corpus; the seeds are regenerated on every run. The
# store's console lines (standard output) are closed off; the fuzzer reports on stderr.
"$build/klcp_receive_fuzz" \
  -max_total_time="$seconds" -max_len=400 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$findings/" \
  "$corpus" "$seeds"

if compgen -G "$findings/*" >/dev/null; then
  echo "fuzz: findings in $findings" >&2
  exit 1
fi
echo "fuzz: clean run of ${seconds}s"
