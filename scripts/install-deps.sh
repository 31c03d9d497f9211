#!/usr/bin/env bash
# Installs the Debian packages Tarn needs, when any is missing. With --run only what building
# and running the programs takes; without it also what the tests, the benchmarks and the
# fuzzing take.
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5websockets5-dev libqt5webkit5-dev
  qttools5-dev qttools5-dev-tools
  libhttp-parser-dev
  xvfb xauth
  gpgv
)
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  iproute2 util-linux git ccache strace acl
  gpg gpg-agent
)

packages=("${run_packages[@]}")
if [ "${1:-}" != "--run" ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
