#!/usr/bin/env bash
# Configures and builds Tarn into ./build (or the folder given as first argument) with its
# tests and benchmarks; further arguments go to the configuration. With --programs first
# only Tarn, the schema library and the debug server are built, and a folder configured
# before keeps its options (a new one gets neither tests nor benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
programs_only=false
if [ "${1:-}" = --programs ]; then
  programs_only=true
  shift
fi
build_dir=${1:-build}
shift || true

# A compiler cache, when installed, serves every checkout of the sources alike.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

configure() {
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
if $programs_only; then
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    configure -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF "$@"
  fi
  cmake --build "$build_dir" -j "$(nproc)" --target Tarn klnschemas VlkKlDebugServer
else
  configure -DTARN_BUILD_TESTS=ON -DTARN_BUILD_BENCH=ON "$@"
  cmake --build "$build_dir" -j "$(nproc)"
fi
