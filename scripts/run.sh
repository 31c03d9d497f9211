#!/usr/bin/env bash
# Installs what is missing to build and run the programs, builds Tarn, the schema library
# and the debug server into ./build (the tests and benchmarks are the test command's) and
# starts Tarn in its working folder build/bin, beside the other two: the web application is
# served from there and the units' settings images are written there, never into the
# sources. Extra arguments go to Tarn.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
bash scripts/build.sh --programs build
cd build/bin
# Without a display (and no platform chosen) Tarn gets a virtual one.
if [ -n "${QT_QPA_PLATFORM:-}${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./Tarn "$@"
elif command -v xvfb-run >/dev/null; then
  echo "No display: starting Tarn on a virtual X server (xvfb-run)."
  exec xvfb-run -a ./Tarn "$@"
else
  echo "No display: starting Tarn on the offscreen platform."
  QT_QPA_PLATFORM=offscreen exec ./Tarn "$@"
fi
