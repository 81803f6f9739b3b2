#!/usr/bin/env bash
# A push by hand, as an operator makes one, against the simulated rig: a screen of its own (Xvfb
# with openbox), ryn_sim_rig, and the program in acquisition mode with its serial ports on the
# rig's pseudo-terminals (on-rig-ports.sh, so root). Keys and clicks go through xdotool:
#   the reference emitter to the window, Acq RE (F1); the window covered, Acq BckG (F2);
#   Record (F3): "First Push" OK, the log's name typed into "Save raw log data as...",
#   "Depth Zero" GO; the push runs until it holds the points asked for; End (F3).
# Then the program is closed, the log is opened in it again, and the log's header is read.
#   tests/sim/look-push.sh <build dir> <data root> [screenshot folder]
# The screenshots (NN-what.png) go to the folder (default: <data root>-look), the log to its
# "logs" folder. LOOK_POINTS (default 30) and LOOK_STEPS_PER_SECOND (default 3) change the push.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: look-push.sh <build dir> <data root> [screenshot folder]" >&2; exit 2; }
build=$(cd "$1" && pwd)
root=$(mkdir -p "$2" && cd "$2" && pwd)
shots=${3:-$root-look}
points=${LOOK_POINTS:-30}
steps=${LOOK_STEPS_PER_SECOND:-3}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || { echo "look-push.sh: needs root (the program's serial ports in a mount namespace)" >&2; exit 1; }
for tool in Xvfb openbox xdotool import; do
  command -v $tool >/dev/null || { echo "look-push.sh: $tool is missing (scripts/install-deps --look)" >&2; exit 1; }
done
mkdir -p "$shots" "$shots/logs"
work=$(mktemp -d "${TMPDIR:-/tmp}/look-push.XXXXXX")
log=$shots/logs/LOOK_$(date -u +%H%M%S)

pids=()
cleanup() {
  local p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[i]}
    kill "$p" 2>/dev/null && for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

shot=0
snap() {
  shot=$((shot + 1))
  import -window root "$(printf '%s/%02d-%s.png' "$shots" $shot "$1")"
}
fail() {
  snap failed
  echo "look-push.sh: $*" >&2
  echo "windows: $(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | tr '\n' '|')" >&2
  exit 1
}
# The visible window whose title starts so, waited for up to the seconds given.
window() {
  local w
  for _ in $(seq $((${2:-30} * 5))); do
    w=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
# Keys to a window of that title, once it is there and active.
keys() {
  local w
  w=$(window "$1" "${3:-30}") || fail "no window \"$1\""
  xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
  sleep 0.3
  xdotool key --clearmodifiers $2
}
control() {
  echo "$1" >&7
  local answer
  read -r -t 5 answer <&7 || true
  [ "$answer" = "ok $1" ] || fail "the rig answered \"$answer\" to $1"
}

# A screen of its own: Xvfb picks a free display number.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "look-push.sh: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# The rig; its options file points the program at it.
"$build/tests/sim/ryn_sim_rig" --steps-per-second "$steps" "$root" >"$work/rig.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -qx ready "$work/rig.out" && break; sleep 0.1; done
grep -qx ready "$work/rig.out" || { echo "look-push.sh: the rig did not start: $(cat "$work/rig.out")" >&2; exit 1; }
cat "$work/rig.out"
pty() { sed -n "s|^$1: \(/dev/pts/[0-9]*\) (serial port [0-9]*, /dev/\(ttyS[0-9]*\))$|\2=\1|p" "$work/rig.out"; }
exec 7<>"/dev/tcp/127.0.0.1/$(sed -n 's/^control: 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/rig.out")"

# The program, acquiring. Its first start in a data root shows a notice first.
first=yes
grep -q '^FirstStart=1' "$root/ini/RYN_Options.ini" 2>/dev/null && first=
RYN_DATA_ROOT=$root "$here/on-rig-ports.sh" $(pty "depth board") $(pty display) $(pty gps) -- \
  "$build/app/ryn" >"$shots/ryn-push.log" 2>&1 &
ryn=$!
pids+=($ryn)
if [ -n "$first" ]; then
  window RYN 60 >/dev/null || fail "no first-start notice"
  sleep 1
  snap first-start-notice
  keys RYN Return
fi
window Rynprobe 90 >/dev/null || fail "no main window"
sleep 3
snap started

# The references: the emitter's response, then the dark background.
control emitter
keys Rynprobe F1
sleep 5
snap re-taken
control dark
keys Rynprobe F2
sleep 5
snap background-taken

# The push.
control soil
keys Rynprobe F3
keys "First Push" Return
keys "Save raw log data as" "ctrl+a"
xdotool type --delay 20 "$log"
sleep 0.5
snap log-named
xdotool key Return
keys "Depth Zero" Return
sleep 3
snap recording
# Enough readings for the points asked for, with one in four to spare.
sleep $(((points * 5 / 4 + steps - 1) / steps))
snap before-end
keys Rynprobe F3
for _ in $(seq 150); do [ -f "$log.lif.raw.bin" ] && [ ! -e "$log.lif.raw.bin.temp" ] && break; sleep 0.2; done
[ -f "$log.lif.raw.bin" ] || fail "no log $log.lif.raw.bin after End"
sleep 2
snap ended

# Closed, and the log opened again in the program.
keys Rynprobe alt+F4
for _ in $(seq 100); do kill -0 $ryn 2>/dev/null || break; sleep 0.2; done
kill -0 $ryn 2>/dev/null && fail "the program did not close"
RYN_DATA_ROOT=$root "$build/app/ryn" "$log.lif.raw.bin" >"$shots/ryn-open.log" 2>&1 &
viewer=$!
pids+=($viewer)
window "Rynprobe.*$(basename "$log")" 60 >/dev/null || fail "the log did not open"
sleep 3
snap log-opened
keys Rynprobe alt+F4
for _ in $(seq 100); do kill -0 $viewer 2>/dev/null || break; sleep 0.2; done

header() { strings "$log.lif.raw.bin" | sed -n "s/^$1=//p" | head -n 1; }
stored=$(header Data_Points)
echo "log: $log.lif.raw.bin"
echo "points: $stored, deepest: $(header Depth_Max_Ft) ft, RE area: $(header RE_Area)"
echo "screenshots: $shots"
[ "${stored:-0}" -ge "$points" ] || { echo "look-push.sh: the log holds $stored points, not $points" >&2; exit 1; }
