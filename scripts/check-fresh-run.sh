#!/usr/bin/env bash
# The run command as a new user meets it on a machine without a display: in a fresh clone
# of this tree scripts/run.sh installs what is missing, builds the programs and starts Tarn
# on a virtual X server; Tarn finds a simulated unit on loopback, selects it and logs in.
# Then the run is ended the three ways a terminal user ends it: Ctrl+C (SIGINT to the whole
# process group), closing the terminal (SIGHUP to the group) and kill (SIGTERM to run.sh
# alone). Each time Tarn must end through File › Exit, logging out of the unit, and leave
# no process (virtual X server included) and nothing in the temporary folder. Afterwards
# the clone's git status must be clean, and whatever git ignores must lie in the build
# folder (the unit's settings image in Tarn's working folder build/bin among it). Needs the
# simulated unit of the test build (build/bin/simunit). Run it where no datagram can leave
# the machine: scripts/test.sh runs it in a private network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
simunit=$repo/build/bin/simunit
[ -x "$simunit" ] || { echo "check-fresh-run: $simunit is missing: build the tests first" >&2; exit 1; }

work=$(mktemp -d)
unit_pid=
run_pid=
finish() {
  if [ -n "$run_pid" ]; then kill -KILL -- "-$run_pid" 2>/dev/null || true; fi
  kill_left_over
  exec 3>&- # the unit ends at the end of its input
  if [ -n "$unit_pid" ]; then wait "$unit_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "check-fresh-run: $*" >&2
  if [ -f "$work/tarn.out" ]; then tail -n 40 "$work/tarn.out" >&2; fi
  exit 1
}
# wait_for <seconds> <command...>: true once the command succeeds, false after the time.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# The kind of a frame the unit received in the current run (from line $run_from of its
# output on), such as TP_ALL_STATUS or TP_COMMAND/CMD_STOP_CONFIG.
unit_frames() { tail -n "+$run_from" "$work/unit.out" | grep -cE "^rx .* $1[ /]" || true; }
unit_received() { [ "$(unit_frames "$1")" -gt 0 ]; }
# Running and not yet reaped as a zombie.
runs() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  [[ ${stat##*) } != Z* ]]
}
run_runs() { runs "$run_pid"; }
# The processes that run.sh started (Tarn, the virtual X server, ...): they carry the run's
# temporary folder in their environment.
left_over() {
  local environ pid
  for environ in $(grep -lzxF "TMPDIR=$home/tmp" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    ! runs "$pid" || echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
}
kill_left_over() {
  local pid rest
  [ -n "${home:-}" ] || return 0
  left_over | while read -r pid rest; do kill -KILL "$pid" 2>/dev/null || true; done
}
# The unit's settings image, wherever in the clone Tarn wrote it.
image_written() { [ -n "$(find "$clone" -name "$serial.kls" -print -quit)" ]; }
selected_or_ended() { image_written || ! run_runs; }
logged_in_or_ended() { unit_received TP_ALL_STATUS || ! run_runs; }

# The clone holds what a commit of this tree would hold.
clone=$work/tarn
mkdir "$clone"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi; done |
  xargs -0 cp -a --parents -t "$clone"
git -C "$clone" init -q
git -C "$clone" add -A
git -C "$clone" -c user.name=check -c user.email=check@localhost commit -q -m "fresh clone"

# Tarn's settings and data in a folder of the check, the loopback adapter chosen as in an
# earlier run; its discovery broadcast goes to the simulated unit's discovery address.
home=$work/home
mkdir -p "$home/config/Velkor" "$home/data" "$home/tmp"
printf '[General]\nSelectedNetworkAdapterDescription=lo\nSelectedNetworkAdapterName=lo\n' >"$home/config/Velkor/Tarn.conf"
serial=KL0000131
mac=02:AB:00:00:00:83
mkfifo "$work/unit.in"
"$simunit" --address 127.0.0.131 --discovery-address 127.255.255.255 --listen-port 57985 \
  --serial "$serial" --mac "$mac" --settings-version 5 <"$work/unit.in" >"$work/unit.out" 2>&1 &
unit_pid=$!
exec 3>"$work/unit.in"
wait_for 10 grep -q '^ready' "$work/unit.out" || fail "the simulated unit did not start: $(cat "$work/unit.out")"

# run.sh as a terminal starts it: a session and process group of its own (the terminal's
# foreground group), SIGINT not ignored.
start_run() {
  run_from=$(($(wc -l <"$work/unit.out") + 1))
  # The compiler cache (when installed) has the test command's build of the same sources.
  env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u XDG_RUNTIME_DIR \
    CCACHE_BASEDIR="$clone" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
    TARN_BROADCAST_ADDRESS=127.255.255.255 TARN_DOWNLOAD_HOST=127.0.0.1:9 TARN_TIMER_SCALE=0.2 \
    setsid env --default-signal=INT bash "$clone/scripts/run.sh" -mac_to_select "$mac" -noswupgr \
    >"$work/tarn.out" 2>&1 &
  run_pid=$!
  wait_for 10 leads_its_group || fail "run.sh got no process group of its own"
}
leads_its_group() {
  local stat pgrp
  stat=$(cat "/proc/$run_pid/stat" 2>/dev/null) || return 1
  read -r _ _ pgrp _ <<<"${stat##*) }"
  [ "$pgrp" = "$run_pid" ]
}

# end_run <how> <signal> <target>: ends the running run.sh with the signal sent to the
# target (its process group or run.sh alone) and checks the end.
end_run() {
  local how=$1 signal=$2 target=$3
  wait_for 60 logged_in_or_ended || fail "$how: Tarn did not log in to the unit"
  run_runs || fail "$how: run.sh ended before Tarn logged in"
  grep -q 'starting Tarn on a virtual X server' "$work/tarn.out" || fail "$how: run.sh started no virtual X server"
  [ "$(unit_frames TP_COMMAND/CMD_STOP_CONFIG)" = 0 ] || fail "$how: the unit was logged out before the signal"
  kill -s "$signal" -- "$target"
  wait_for 20 eval '! run_runs' || fail "$how: run.sh still runs 20 s after SIG$signal"
  local status=0
  wait "$run_pid" || status=$?
  run_pid=
  [ "$status" = 0 ] || fail "$how: run.sh ended with status $status"
  [ "$(unit_frames TP_COMMAND/CMD_STOP_CONFIG)" = 1 ] || fail "$how: Tarn did not log out of the unit once"
  local log number
  log=$(cat "$home/data/Velkor/Tarn/Tarn_log.txt")
  number=$(kill -l "$signal")
  grep -qF "ExitSignals::readSignals(): signal $number, exit" <<<"$log" || fail "$how: Tarn's log names no exit on the signal"
  ! grep -qF "X11 connection broke" <<<"$log" || fail "$how: Tarn lost its display"
  local left
  left=$(left_over)
  [ -z "$left" ] || fail "$how: processes of the run are left:
$left"
  left=$(ls -A "$home/tmp")
  [ -z "$left" ] || fail "$how: left in the temporary folder: $left"
  echo "check-fresh-run: $how: Tarn logged out of the unit and ended; nothing left"
}

start_run
wait_for 1800 selected_or_ended || fail "no unit was selected"
run_runs || fail "run.sh ended before a unit was selected"
end_run "Ctrl+C" INT "-$run_pid"
start_run
end_run "terminal closed" HUP "-$run_pid"
start_run
end_run "kill run.sh" TERM "$run_pid"

changed=$(git -C "$clone" status --porcelain --untracked-files=all)
[ -z "$changed" ] || fail "git status is not clean after the run:
$changed"
outside=$(git -C "$clone" status --porcelain --ignored --untracked-files=all | grep -v '^!! build/' || true)
[ -z "$outside" ] || fail "ignored files outside the build folder:
$outside"
[ -f "$clone/build/bin/$serial.kls" ] || fail "the settings image is not in the working folder build/bin:
$(find "$clone" -name "$serial.kls")"
echo "run.sh from a fresh clone: unit selected ($serial.kls in build/bin); Ctrl+C, a closed terminal and SIGTERM each logged out and ended Tarn without leftovers; git status clean"
