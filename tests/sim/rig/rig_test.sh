#!/usr/bin/env bash
# ryn_sim_rig started as a person would start it: it says "ready", the options file it leaves
# points the program at 127.0.0.1 and at its pseudo-terminals (keeping what else the file held),
# each simulator answers where it said it listens, and SIGTERM ends it cleanly.
#   rig_test.sh <ryn_sim_rig>
set -uo pipefail
rig=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ryn-sim-rig-test.XXXXXX")
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Bad arguments: a usage text and status 2, nothing made.
for args in "" "--steps-per-second" "--steps-per-second 0 $work/x" "--step-ft abc $work/x" "$work/x $work/y"; do
  # shellcheck disable=SC2086
  "$rig" $args >/dev/null 2>"$work/usage"; status=$?
  [ "$status" -eq 2 ] || fail "\"$args\": status $status, not 2"
  grep -q '^usage: ryn_sim_rig' "$work/usage" || fail "\"$args\": no usage text"
done
[ ! -e "$work/x" ] || fail "bad arguments made a data root"

# An options file of an earlier run: a stale address under another position number and a key
# of the operator's that must stay.
root=$work/data
mkdir -p "$root/ini"
printf '[Network]\r\n5,ScopeResource=TCPIP::192.168.250.252::INSTR\r\n[Tab]\r\n3,txtInfo_SiteName=North field\r\n' \
  >"$root/ini/RYN_Options.ini"

"$rig" --steps-per-second 20 "$root" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 300); do grep -qx ready "$work/out" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
grep -qx ready "$work/out" || { fail "no \"ready\": $(cat "$work/out" "$work/err")"; exit 1; }

ini=$(tr -d '\r' <"$root/ini/RYN_Options.ini")
value() { sed -n "/^\[$1\]/,/^\[/{s/^[0-9.-]*,$2=//p}" <<<"$ini"; }
resource=$(sed -n 's/^oscilloscope: //p' "$work/out")
[[ $resource =~ ^TCPIP::127\.0\.0\.1::([0-9]+)::SOCKET$ ]] || fail "oscilloscope at \"$resource\""
scope_port=${BASH_REMATCH[1]:-0}
[ "$(value Network ScopeResource)" = "$resource" ] || fail "ScopeResource is \"$(value Network ScopeResource)\""
for host in HDHost UnitHost PCAddress; do
  [ "$(value Network $host)" = 127.0.0.1 ] || fail "$host is \"$(value Network $host)\""
done
[ "$(grep -c 'ScopeResource=' <<<"$ini")" -eq 1 ] || fail "the stale oscilloscope address stayed: $ini"
[ "$(value Tab txtInfo_SiteName)" = "North field" ] || fail "the operator's key went: $ini"
# Port n is /dev/ttyS<n-1>: the printed lines and the file agree; the depth comes from the board.
declare -A pty
for row in "depth board|0|5" "display|1|6" "gps|2|7"; do
  IFS='|' read -r what index port <<<"$row"
  line=$(grep "^$what: " "$work/out")
  [[ $line =~ ^$what:\ (/dev/pts/[0-9]+)\ \(serial\ port\ $port,\ /dev/ttyS$((port - 1))\)$ ]] || fail "line \"$line\""
  pty[$what]=${BASH_REMATCH[1]:-}
  [ -c "${pty[$what]}" ] || fail "$what: ${pty[$what]} is not a terminal"
  [ "$(value Comm "cmbCommPort,$index")" = $((port - 1)) ] || fail "$what: Comm position \"$(value Comm "cmbCommPort,$index")\""
done
[ "$(value Tab 'optDepthType,1')" = True ] && [ "$(value Tab 'optDepthType,0')" = False ] || fail "depth source: $ini"
[ "$(value Tab txtRodLength)" = 4.00 ] || fail "rod length \"$(value Tab txtRodLength)\""

# The oscilloscope names itself.
if exec 3<>"/dev/tcp/127.0.0.1/$scope_port"; then
  printf '*IDN?\n' >&3
  read -r -t 10 idn <&3 || idn=
  [[ $idn == TEKTRONIX,* ]] || fail "*IDN? answered \"$idn\""
  exec 3>&-
else
  fail "no oscilloscope on port $scope_port"
fi

# The board is silent until configured, then streams string-pot readings, each deeper than the
# one before (fewer counts: the pot reads its travel down from its top), and "H" halts it.
board=${pty[depth board]}
stty -F "$board" raw -echo
exec 4<>"$board"
early=$(timeout 0.5 head -c 1 <&4)
[ -z "$early" ] || fail "the board sent \"$early\" before it was configured"
printf 'W1002\rZ\r' >&4
# Three readings of the pot and the conductivity: "U2xxx" and "U3xxx", each with its CR.
mapfile -t lines < <(timeout 10 head -c 36 <&4 | tr '\r' '\n')
readings=()
for line in "${lines[@]}"; do [[ $line =~ ^U2[0-9A-F]{3}$ ]] && readings+=($((16#${line:2}))); done
if [ ${#readings[@]} -eq 3 ]; then
  [ "${readings[0]}" -gt "${readings[1]}" ] && [ "${readings[1]}" -gt "${readings[2]}" ] ||
    fail "the pot does not go down: ${readings[*]}"
else
  fail "the board sent ${lines[*]}"
fi
printf 'H\r' >&4
# What the board sent before it took the H is read first, however long a busy machine takes: until
# the board has been silent for a second (at most a thousand readings, so that one that never stops
# still ends the test); then nothing more comes.
for _ in $(seq 1000); do IFS= read -r -t 1 -d $'\r' junk <&4 || break; done
late=$(timeout 2 head -c 1 <&4)
[ -z "$late" ] || fail "the board went on after H"
exec 4>&-

# The GPS sends GGA sentences whose checksum holds.
gps=${pty[gps]}
stty -F "$gps" raw -echo
sentence=$(timeout 5 head -n 1 <"$gps")
sentence=${sentence%$'\r'}
if [[ $sentence =~ ^\$(GPGGA,[^*]*)\*([0-9A-F]{2})$ ]]; then
  body=${BASH_REMATCH[1]} sum=0
  for ((i = 0; i < ${#body}; i++)); do printf -v c '%d' "'${body:i:1}"; sum=$((sum ^ c)); done
  [ "$(printf '%02X' $sum)" = "${BASH_REMATCH[2]}" ] || fail "GPS checksum in \"$sentence\""
else
  fail "GPS sent \"$sentence\""
fi
# The display takes what it is sent.
printf '\033E' >"${pty[display]}" || fail "the display cannot be written"

# The control port: the window's states, and a clear answer to anything else.
control=$(sed -n 's/^control: 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/out")
if exec 6<>"/dev/tcp/127.0.0.1/${control:-0}"; then
  for c in "dark|ok dark" "emitter|ok emitter" "hold|ok hold" "soil|ok soil" "bright|unknown: bright (emitter, dark, soil, hold, push)"; do
    IFS='|' read -r said wanted <<<"$c"
    echo "$said" >&6
    read -r -t 5 answer <&6 || answer=
    [ "$answer" = "$wanted" ] || fail "control \"$said\" answered \"$answer\""
  done
  exec 6>&-
else
  fail "no control port"
fi

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "ended with status $status on SIGTERM"
[ "$(tail -n 1 "$work/out")" = ended ] || fail "did not end cleanly: $(tail -n 3 "$work/out") $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "ok: ryn_sim_rig" || exit 1
