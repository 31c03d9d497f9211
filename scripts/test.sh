#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. The tests run inside a private
# network namespace in which only loopback is up, so nothing a test sends can leave
# the machine. Besides the main suite it runs the parsers of outside bytes and the
# HTTP layer under AddressSanitizer, and a short run of the fuzz targets (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every build of the test command turns compiler warnings into errors.
bash scripts/build.sh build -DTARN_WERROR=ON

jobs=$(nproc)
run_isolated() {
  if [ "$(id -u)" = 0 ]; then
    unshare --net -- bash -c 'ip link set lo up && "$@"' isolated "$@"
  else
    unshare --map-root-user --net -- bash -c 'ip link set lo up && "$@"' isolated "$@"
  fi
}
export QT_QPA_PLATFORM=offscreen

# Sanitizer build: only the suites of code that handles sockets and outside bytes.
asan_suites=(tarn_test_http tarn_test_protocol tarn_test_store tarn_test_settings)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_BUILD_BENCH=OFF -DTARN_WERROR=ON \
  >/dev/null
cmake --build build-asan -j "$jobs" --target "${asan_suites[@]}"
for suite in "${asan_suites[@]}"; do
  log="build-asan/$suite.log"
  if ASAN_OPTIONS=detect_leaks=1 run_isolated "build-asan/bin/$suite" --gtest_brief=1 >"$log" 2>&1; then
    echo "$suite under AddressSanitizer: $(grep -E '^\[  PASSED  \]' "$log" | tail -1)"
  else
    cat "$log"
    echo "$suite failed under AddressSanitizer" >&2
    exit 1
  fi
done

TARN_FUZZ_SECONDS=${TARN_FUZZ_SECONDS:-30} bash scripts/fuzz.sh

cd build
run_isolated ctest --output-on-failure -j "$jobs" --timeout 300
cd ..

# The run command as a new user meets it: from a fresh clone, against a simulated unit.
run_isolated bash scripts/check-fresh-run.sh
