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

# With a display (or a platform chosen) Tarn is the terminal's own program.
if [ -n "${QT_QPA_PLATFORM:-}${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./Tarn "$@"
elif ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  echo "No display: starting Tarn on the offscreen platform."
  QT_QPA_PLATFORM=offscreen exec ./Tarn "$@"
fi

# Without one, Tarn gets a virtual X server (Xvfb). The server runs in a session of its own,
# out of reach of Ctrl+C and of a closing terminal: those signals, and SIGTERM to this
# script, reach Tarn alone, which ends the way File › Exit does (logging out of the unit)
# while its display still stands. Then the server is stopped and its folder removed.
echo "No display: starting Tarn on a virtual X server (Xvfb)."
display_dir=$(mktemp -d "${TMPDIR:-/tmp}/tarn-display.XXXXXX")
xvfb_pid=
tarn_pid=
signalled=

stop_display() {
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    local i
    for ((i = 0; i < 50; i++)); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$display_dir"
}
# Nothing is written here: after SIGHUP the terminal may be gone.
pass_on() {
  signalled=$1
  if [ -n "$tarn_pid" ]; then kill -s "$1" "$tarn_pid" 2>/dev/null || true; fi
}
trap stop_display EXIT
trap 'pass_on INT' INT
trap 'pass_on TERM' TERM
trap 'pass_on HUP' HUP

# The server picks a free display itself and names it on descriptor 3 once it accepts
# clients; it takes every cookie of its authority file, whatever display the entry names.
cookie=$(mcookie)
: >"$display_dir/Xauthority"
xauth -q -f "$display_dir/Xauthority" add :0 . "$cookie"
: >"$display_dir/display"
setsid Xvfb -displayfd 3 -auth "$display_dir/Xauthority" -nolisten tcp -screen 0 1280x1024x24 -terminate \
  3>"$display_dir/display" </dev/null >"$display_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for ((i = 0; i < 100; i++)); do
  display=$(head -n 1 "$display_dir/display")
  if [[ $display =~ ^[0-9]+$ ]] || ! kill -0 "$xvfb_pid" 2>/dev/null || [ -n "$signalled" ]; then break; fi
  sleep 0.1
done
[ -z "$signalled" ] || exit 1
if ! [[ $display =~ ^[0-9]+$ ]]; then
  echo "The virtual X server did not start:" >&2
  cat "$display_dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$display_dir/Xauthority" add ":$display" . "$cookie"
echo "Tarn runs on the virtual X display :$display (authority file $display_dir/Xauthority)."

# Without a runtime folder Qt would make one in the temporary folder and leave it there.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$display_dir/runtime"
  export XDG_RUNTIME_DIR=$display_dir/runtime
fi
# SIGINT as a terminal's program has it (a background command of a script would ignore it).
DISPLAY=":$display" XAUTHORITY="$display_dir/Xauthority" env --default-signal=INT ./Tarn "$@" &
tarn_pid=$!
# A signal breaks off the wait; Tarn has it by then and is ending.
while :; do
  status=0
  wait "$tarn_pid" || status=$?
  kill -0 "$tarn_pid" 2>/dev/null || break
done
exit "$status"
