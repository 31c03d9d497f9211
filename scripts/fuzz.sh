#!/usr/bin/env bash
# Builds the fuzz targets with clang (their own configure, beside the main g++ build) and runs
# them one after the other: the KLCP receive path, the settings JSON readers, the request-body
# readers, then the settings files offered for import. Fails when a fuzzer finds anything.
#   bash scripts/fuzz.sh                  the short run of the test command: TARN_FUZZ_SECONDS
#                                         (default 30) for all together, split evenly
#   bash scripts/fuzz.sh --long [SECONDS] a long run: SECONDS (default 3600) for each target
#                                         built without sanitizers (several times faster, so
#                                         deeper), then every input of its corpus once under
#                                         ASan and UBSan
#   TARN_FUZZ_BUILD                       build folder, default build-fuzz (the long run's
#                                         sanitizer-free build: its name with -plain)
# Each target keeps the inputs it found in the build folder's corpus, so a later run (short or
# long) goes on from there; the seeds and dictionaries are made anew on every run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TARN_FUZZ_BUILD:-build-fuzz}
long=
if [ "${1:-}" = --long ]; then
  long=1
  klcp_seconds=${2:-3600}
  json_seconds=$klcp_seconds
  request_seconds=$klcp_seconds
  import_seconds=$klcp_seconds
else
  seconds=${TARN_FUZZ_SECONDS:-30}
  json_seconds=$((seconds / 4))
  [ "$json_seconds" -ge 1 ] || json_seconds=1
  request_seconds=$json_seconds
  import_seconds=$json_seconds
  klcp_seconds=$((seconds - json_seconds - request_seconds - import_seconds))
  [ "$klcp_seconds" -ge 1 ] || klcp_seconds=1
fi

CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build"
if [ -n "$long" ]; then
  CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build-plain" -G Ninja -DTARN_FUZZ_SANITIZE=OFF >/dev/null
  cmake --build "$build-plain"
fi

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"
# Leaks inside Qt's own JSON parser are the library's (tests/fuzz/json-lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/json-lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# run NAME SECONDS MAX_LEN SEEDS [libFuzzer options]: new inputs go to the build folder's
# corpus of NAME. The store's console lines (standard output) are closed off; the fuzzer
# reports on stderr. In the long run the sanitizer-free build fuzzes, and the sanitized one
# then runs every input of the corpus once.
run() {
  local name=$1 seconds=$2 max_len=$3 seeds=$4
  shift 4
  mkdir -p "$build/$name-corpus"
  local options=(-max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -close_fd_mask=1 -artifact_prefix="$findings/$name-" "$@")
  if [ -n "$long" ]; then
    "$build-plain/$name" -max_total_time="$seconds" "${options[@]}" "$build/$name-corpus" "$seeds"
    "$build/$name" -runs=0 "${options[@]}" "$build/$name-corpus" "$seeds"
  else
    "$build/$name" -max_total_time="$seconds" "${options[@]}" "$build/$name-corpus" "$seeds"
  fi
}

# The KLCP receive path: one valid packet of every kind.
seeds="$build/klcp-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
"$build/klcp_fuzz_corpus" "$seeds"
run klcp_receive_fuzz "$klcp_seconds" 400 "$seeds"

# The JSON readers: request bodies of up to 2 KiB, seeded with every reader's document; the
# dictionary holds their member names.
seeds="$build/json-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
"$build/json_fuzz_corpus" "$seeds" "$build/json.dict"
run json_reader_fuzz "$json_seconds" 2048 "$seeds" -dict="$build/json.dict"

# The request bodies: byte 0 chooses the reader (password, command line, export name, import
# name, output switch), the rest is the body.
run json_request_fuzz "$request_seconds" 1024 tests/fuzz/request-seeds -dict=tests/fuzz/request.dict

# The settings files offered for import: byte 0 chooses the unit, the rest is the file's
# settings and status areas; seeded with the whole file an export saves for every settings
# version and hardware type. The length control is off, so that mutations reach every byte
# of the file at once rather than growing the inputs from short ones.
seeds="$build/import-seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
"$build/import_fuzz_corpus" "$seeds"
run import_file_fuzz "$import_seconds" $((1 + 2 * 65536)) "$seeds" -len_control=0

if compgen -G "$findings/*" >/dev/null; then
  echo "fuzz: findings in $findings" >&2
  exit 1
fi
echo "fuzz: clean runs of ${klcp_seconds}s (KLCP), ${json_seconds}s (JSON readers), ${request_seconds}s (request bodies) and ${import_seconds}s (settings files)"
