#!/usr/bin/env bash
# REST reads of two or more builds of Tarn side by side: each run starts the simulated unit
# and one build's Tarn (offscreen, with a home of its own, the unit chosen by its MAC) in a
# network namespace of its own, waits until the unit's settings are read and runs
# bench_rest against it for 10 s; the builds take turns, `rounds` times over.
#   bench/rest/side-by-side.sh <bench_rest> <rounds> <build bin folder>...
# Each line of the output: the folder, the round, requests/s, median and p99 latency (µs),
# and the processor time Tarn spent per request, which a machine busy with other work
# disturbs less than the rates. With TARN_BENCH_TOOL=callgrind Tarn runs under valgrind's
# callgrind and each line also gives the instructions Tarn ran per request (the unit's
# status polls beside the requests included): a count the machine's other work disturbs
# far less (the rates and times are then callgrind's).
set -euo pipefail
if [ "${1:-}" = --inside ]; then
  shift
  bench=$1 bin=$2
  ip link set lo up
  home=$(mktemp -d)
  trap 'kill $tarn 2>/dev/null; exec 3>&-; wait; rm -rf "$home"' EXIT
  mkdir -m 700 -p "$home/config/Velkor" "$home/run" "$home/tmp"
  printf '[General]\nSelectedNetworkAdapterDescription=lo\nSelectedNetworkAdapterName=lo\n' \
    >"$home/config/Velkor/Tarn.conf"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run TMPDIR=$home/tmp
  export QT_QPA_PLATFORM=offscreen TARN_BROADCAST_ADDRESS=127.255.255.255 TARN_DOWNLOAD_HOST=127.0.0.1:9
  # The unit runs until its input ends: with this script.
  mkfifo "$home/unit.in"
  "$bin/simunit" --address 127.0.0.2 --discovery-address 127.255.255.255 \
    --mac 02:00:00:00:00:01 --stoprestarts on <"$home/unit.in" >"$home/unit.log" 2>&1 &
  exec 3>"$home/unit.in"
  tool=()
  if [ "${TARN_BENCH_TOOL:-}" = callgrind ]; then
    tool=(valgrind --tool=callgrind --instr-atstart=no "--callgrind-out-file=$home/callgrind.out")
  fi
  (cd "$bin" && exec "${tool[@]}" ./Tarn -mac_to_select 02:00:00:00:00:01) >"$home/tarn.log" 2>&1 &
  tarn=$!
  # Before the unit's settings are read the group is answered empty.
  for _ in $(seq 1200); do
    ready=$(curl -s http://127.0.0.1:8888/location/ready || true)
    [[ $ready == *true* ]] && break
    sleep 0.1
  done
  if [[ $ready != *true* ]]; then
    echo "$bin: the unit's settings were not read: $ready" >&2
    tail -n 20 "$home/tarn.log" >&2
    exit 1
  fi
  # Tarn's processor time (user and system, all threads) over the run, in clock ticks.
  cpu() { awk '{ print $14 + $15 }' "/proc/$tarn/stat"; }
  [ ${#tool[@]} = 0 ] || callgrind_control -i on "$tarn" >/dev/null
  before=$(cpu)
  line=$("$bench" --benchmark_filter='/8/' --benchmark_format=csv 2>/dev/null | tail -n 1)
  ticks=$(($(cpu) - before))
  instructions=0
  if [ ${#tool[@]} != 0 ]; then
    callgrind_control -i off "$tarn" >/dev/null
    callgrind_control -d "$tarn" >/dev/null
    # All Tarn ran meanwhile: the requests, and the unit's status polls beside them.
    for _ in $(seq 100); do
      instructions=$(awk '/^totals:/ { print $2 }' "$home/callgrind.out.1" 2>/dev/null || true)
      [ -n "$instructions" ] && break
      sleep 0.1
    done
  fi
  echo "$line,$ticks,$(getconf CLK_TCK),${instructions:-0}"
  exit 0
fi

bench=$(realpath "$1")
rounds=$2
shift 2
self=$(realpath "$0")
for round in $(seq "$rounds"); do
  for bin in "$@"; do
    bin=$(realpath "$bin")
    if [ "$(id -u)" = 0 ]; then ns=(unshare --net); else ns=(unshare --map-root-user --net); fi
    line=$("${ns[@]}" -- bash "$self" --inside "$bench" "$bin")
    # name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,
    # error_occurred,error_message,connections,median_us,p99_us, then this script's own
    IFS=, read -r _ iterations _ _ _ _ persec _ _ _ _ median p99 ticks hz instructions <<<"$line"
    printf '%s round %d: %.0f requests/s, median %.0f us, p99 %.0f us, Tarn %.1f us processor time per request' \
      "$bin" "$round" "$persec" "$median" "$p99" "$(echo "$ticks * 1000000 / $hz / $iterations" | bc -l)"
    if [ "$instructions" != 0 ]; then
      printf ', %.0f instructions per request' "$(echo "$instructions / $iterations" | bc -l)"
    fi
    printf '\n'
  done
done
