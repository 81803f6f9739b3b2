#!/usr/bin/env bash
# scripts/run-ryn with a stand-in for the built program that writes down how it was started: without
# any display it says so in a line and ends with the status 1, starting nothing; the offscreen
# platform only where the caller asks for it.
#   run_ryn_test.sh <source folder>
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ryn-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED ($what): $*" >&2; failures=$((failures + 1)); }

build=$work/build
mkdir -p "$build/app/data/example data"
echo example >"$build/app/data/example data/Example_001.lif.raw.bin"
cat >"$build/app/ryn" <<STANDIN
#!/usr/bin/env bash
echo "platform=\${QT_QPA_PLATFORM:-} \$*" >"$work/started"
STANDIN
chmod +x "$build/app/ryn"

no_display_line='RYN: No window system to show the program on: no X display is named (DISPLAY is not set), and no Wayland desktop is named (WAYLAND_DISPLAY is not set). Start RYN from the desktop, or set DISPLAY (or WAYLAND_DISPLAY) to a running one.'
example="$work/data/example data/Example_001.lif.raw.bin"

# what | environment besides a data root of its own | status | how the program was started ("" for not at all)
cases=(
  "no display at all|XDG_SESSION_TYPE=tty|1|"
  "an ssh login without any variable of a desktop||1|"
  "offscreen, asked for|QT_QPA_PLATFORM=offscreen|0|platform=offscreen $example"
  "an X display|DISPLAY=:0|0|platform= $example"
  "a Wayland desktop|WAYLAND_DISPLAY=wayland-0|0|platform= $example"
  "a Wayland session that names no socket|XDG_SESSION_TYPE=wayland|0|platform= $example"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what vars status_wanted started_wanted <<<"$c"
  failed_before=$failures
  rm -rf "$work/data" "$work/started"
  status=0
  # shellcheck disable=SC2086
  timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE RYN_DATA_ROOT="$work/data" \
    $vars "$src/scripts/run-ryn" "$build" >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" -eq "$status_wanted" ] || fail "status $status, not $status_wanted"
  started=$(cat "$work/started" 2>/dev/null || true)
  [ "$started" = "$started_wanted" ] || fail "started as \"$started\", not \"$started_wanted\""
  if [ "$status_wanted" -ne 0 ]; then
    [ "$(cat "$work/stderr")" = "$no_display_line" ] || fail "said: $(cat "$work/stderr")"
    [ ! -s "$work/stdout" ] || fail "wrote to the output: $(cat "$work/stdout")"
    [ ! -e "$work/data" ] || fail "made the data root"
  fi
  if [ "$failures" -eq "$failed_before" ]; then echo "ok: $what"; fi
done
[ "$failures" -eq 0 ] || exit 1
