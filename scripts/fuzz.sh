#!/usr/bin/env bash
# Builds the fuzz targets with clang (their own configure, beside the main g++ build) and runs
# them one after the other: the KLCP receive path, the settings JSON readers, then the
# request-body readers. Fails when a fuzzer finds anything.
#   TARN_FUZZ_SECONDS  run time of all together, default 30, split evenly
#   TARN_FUZZ_BUILD    build folder, default build-fuzz
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${TARN_FUZZ_SECONDS:-30}
build=${TARN_FUZZ_BUILD:-build-fuzz}
json_seconds=$((seconds / 3))
[ "$json_seconds" -ge 1 ] || json_seconds=1
request_seconds=$json_seconds
klcp_seconds=$((seconds - json_seconds - request_seconds))
[ "$klcp_seconds" -ge 1 ] || klcp_seconds=1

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
  -max_total_time="$klcp_seconds" -max_len=400 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$findings/" \
  "$corpus" "$seeds"

# The JSON readers: request bodies of up to 2 KiB, seeded with every reader's document. Leaks
# inside Qt's own JSON parser are the library's (tests/fuzz/json-lsan.supp).
json_seeds="$build/json-seeds"
json_corpus="$build/json-corpus"
rm -rf "$json_seeds"
mkdir -p "$json_seeds" "$json_corpus"
"$build/json_fuzz_corpus" "$json_seeds"
LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/json-lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
"$build/json_reader_fuzz" \
  -max_total_time="$json_seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$findings/json-" \
  "$json_corpus" "$json_seeds"

# The request bodies: byte 0 chooses the reader (password, command line, export name,
# import name, output switch), the rest is the body.
request_seeds="$build/request-seeds"
request_corpus="$build/request-corpus"
rm -rf "$request_seeds"
mkdir -p "$request_seeds" "$request_corpus"
printf '\000{"loginPasswd":"secret"}' >"$request_seeds/password"
printf '\001{"cliCommand":"status"}' >"$request_seeds/command"
printf '\002{"file":"unit.kls"}' >"$request_seeds/export"
printf '\003{"file":"unit.kls"}' >"$request_seeds/import"
printf '\004{"chNr":3,"set":1}' >"$request_seeds/output"
LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/json-lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
"$build/json_request_fuzz" \
  -max_total_time="$request_seconds" -max_len=1024 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$findings/request-" \
  "$request_corpus" "$request_seeds"

if compgen -G "$findings/*" >/dev/null; then
  echo "fuzz: findings in $findings" >&2
  exit 1
fi
echo "fuzz: clean runs of ${klcp_seconds}s (KLCP), ${json_seconds}s (JSON readers) and ${request_seconds}s (request bodies)"
