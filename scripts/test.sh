#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. The tests run inside a private
# network namespace in which only loopback is up, so nothing a test sends can leave
# the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build

jobs=$(nproc)
run_isolated() {
  if [ "$(id -u)" = 0 ]; then
    unshare --net -- bash -c 'ip link set lo up && "$@"' isolated "$@"
  else
    unshare --map-root-user --net -- bash -c 'ip link set lo up && "$@"' isolated "$@"
  fi
}

cd build
QT_QPA_PLATFORM=offscreen run_isolated ctest --output-on-failure -j "$jobs" --timeout 300
