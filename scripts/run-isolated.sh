#!/usr/bin/env bash
# Runs one test program in a network namespace of its own with only loopback up, so that
# test cases running side by side never meet on a port: each program that binds the unit
# ports holds them alone, as it does on a real machine. Listing the cases needs no network.
set -euo pipefail
for arg in "$@"; do
  if [ "$arg" = --gtest_list_tests ]; then
    exec "$@"
  fi
done
if [ "$(id -u)" = 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' isolated "$@"
fi
exec unshare --map-root-user --net -- bash -c 'ip link set lo up && exec "$@"' isolated "$@"
