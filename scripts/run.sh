#!/usr/bin/env bash
# Installs what is missing, builds and starts Tarn. Extra arguments go to Tarn.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
# The web application and the other working-folder files are read from the working folder.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/bin/Tarn "$@"
elif command -v xvfb-run >/dev/null; then
  echo "No display: starting Tarn on a virtual X server (xvfb-run)."
  exec xvfb-run -a ./build/bin/Tarn "$@"
else
  echo "No display: starting Tarn on the offscreen platform."
  QT_QPA_PLATFORM=offscreen exec ./build/bin/Tarn "$@"
fi
