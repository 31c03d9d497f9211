#!/usr/bin/env bash
# The run command as a new user meets it: in a fresh clone of this tree scripts/run.sh
# installs what is missing, builds the programs and starts Tarn, which finds a simulated
# unit on loopback, selects it and logs in; SIGTERM then ends Tarn, which logs out of the
# unit first. Afterwards the clone's git status must be clean, and whatever git ignores
# must lie in the build folder (the unit's settings image in Tarn's working folder
# build/bin among it). Needs the simulated unit of the test build (build/bin/simunit). Run
# it where no datagram can leave the machine: scripts/test.sh runs it in a private network
# namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
simunit=$repo/build/bin/simunit
[ -x "$simunit" ] || { echo "check-fresh-run: $simunit is missing: build the tests first" >&2; exit 1; }

work=$(mktemp -d)
unit_pid=
tarn_pid=
finish() {
  if [ -n "$tarn_pid" ]; then kill -KILL "$tarn_pid" 2>/dev/null || true; fi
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
# The kind of a received frame, such as TP_ALL_STATUS or TP_COMMAND/CMD_STOP_CONFIG.
unit_received() { grep -qE "^rx .* $1[ /]" "$work/unit.out"; }
# Running and not yet reaped as a zombie.
tarn_runs() {
  local stat
  stat=$(cat "/proc/$tarn_pid/stat" 2>/dev/null) || return 1
  [[ ${stat##*) } != Z* ]]
}
# The unit's settings image, wherever in the clone Tarn wrote it.
image_written() { [ -n "$(find "$clone" -name "$serial.kls" -print -quit)" ]; }
selected_or_ended() { image_written || ! tarn_runs; }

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

# The compiler cache (when installed) has the test command's build of the same sources.
env CCACHE_BASEDIR="$clone" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/tmp" QT_QPA_PLATFORM=offscreen \
  TARN_BROADCAST_ADDRESS=127.255.255.255 TARN_DOWNLOAD_HOST=127.0.0.1:9 TARN_TIMER_SCALE=0.2 \
  bash "$clone/scripts/run.sh" -mac_to_select "$mac" -noswupgr >"$work/tarn.out" 2>&1 &
tarn_pid=$! # run.sh ends in an exec of Tarn

wait_for 1800 selected_or_ended || fail "no unit was selected"
tarn_runs || fail "run.sh ended before a unit was selected"
wait_for 60 unit_received TP_ALL_STATUS || fail "Tarn did not log in to the unit"

kill -TERM "$tarn_pid"
wait_for 20 eval '! tarn_runs' || fail "Tarn still runs 20 s after SIGTERM"
status=0
wait "$tarn_pid" || status=$?
tarn_pid=
[ "$status" = 0 ] || fail "Tarn ended with status $status after SIGTERM"
unit_received TP_COMMAND/CMD_STOP_CONFIG || fail "Tarn ended without logging out of the unit"

changed=$(git -C "$clone" status --porcelain --untracked-files=all)
[ -z "$changed" ] || fail "git status is not clean after the run:
$changed"
outside=$(git -C "$clone" status --porcelain --ignored --untracked-files=all | grep -v '^!! build/' || true)
[ -z "$outside" ] || fail "ignored files outside the build folder:
$outside"
[ -f "$clone/build/bin/$serial.kls" ] || fail "the settings image is not in the working folder build/bin:
$(find "$clone" -name "$serial.kls")"
echo "run.sh from a fresh clone: unit selected ($serial.kls in build/bin), logged out on SIGTERM, git status clean"
