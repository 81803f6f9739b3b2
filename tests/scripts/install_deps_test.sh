#!/usr/bin/env bash
# scripts/install-deps against stand-ins for what it asks and what it runs: dpkg-query and locale
# answer from files of this test, sudo runs the root steps as the caller, and apt-get, localedef,
# locale-gen and fc-cache only write down that they ran. Another install-deps is stood in for by a
# process that holds the lock (in a folder of this test), installs everything once the script under
# test says it waits, and ends as a run does (the lock file and its folder removed).
#   install_deps_test.sh <source folder>
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ryn-install-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED ($case_name): $*" >&2; failures=$((failures + 1)); }
done_case() { if [ "$failures" -eq "$1" ]; then echo "ok: $case_name"; fi; }

bin=$work/bin
mkdir "$bin"
stand_in() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
# What ran as root, one line each.
for p in apt-get localedef locale-gen fc-cache; do
  stand_in "$p" "echo \"$p \$*\" >>\"$work/ran\""
done
stand_in sudo "echo sudo >>\"$work/ran\"
if [ -e \"$work/take-lock-at-sudo\" ]; then \"$work/other-install\" & until [ -e \"$work/held\" ]; do sleep 0.05; done; fi
exec \"\$@\""
# The caller is not root, whoever runs the test; the root steps run as the caller.
stand_in id "if [ \"\${1:-}\" = -u ]; then echo 1000; else exec /usr/bin/id \"\$@\"; fi"
stand_in dpkg-query "for p in \"\$@\"; do case \$p in -*) ;; *) echo \"\$p\" ;; esac; done >\"$work/asked\"
grep -vxF -f \"$work/packages-missing\" \"$work/asked\" | sed 's/\$/ install ok installed/'
! grep -qxF -f \"$work/asked\" \"$work/packages-missing\""
stand_in locale "printf 'C\nC.utf8\nPOSIX\n'; cat \"$work/locales\""
stand_in fc-list ":"  # the font cache is current
stand_in lslocks ":"  # apt is not in use

all_locales="en_US.utf8 en_GB.utf8 de_DE.utf8 fr_FR.utf8 tr_TR.utf8 ja_JP.utf8 fa_IR.utf8 th_TH.utf8 hi_IN.utf8 ar_EG.utf8"
lock=$work/lock

# Another install-deps: takes the lock (the folder as a run makes it), waits until the script under
# test says it waits, installs everything, and ends as a run does.
cat >"$work/other-install" <<EOF
#!/usr/bin/env bash
mkdir -m 0755 "$lock" 2>/dev/null || true
exec 9>>"$lock/lock"
flock 9
touch "$work/held"
for i in \$(seq 1200); do
  grep -q "waiting for it to end" "$work/stderr" 2>/dev/null && break
  sleep 0.05
done
: >"$work/packages-missing"
tr ' ' '\n' <<<"$all_locales" >"$work/locales"
rm -f "$lock/lock"
rmdir "$lock"
EOF
chmod +x "$work/other-install"

# name | when the other install runs: before (holds the lock as the script starts), at-sudo (takes it
# as the root steps start), none | what must have run as root (a regular expression on the lines
# of $work/ran, or "" for nothing) | whether the script must say it waits
cases=(
  "another install that installed everything, waited for before sudo|before|^\$|yes"
  "another install that started just before the root steps: waited for there, nothing installed|at-sudo|^sudo\$|yes"
  "no other install: root installs exactly what is missing|none|^sudo apt-get -qq update apt-get -qq -o DPkg::Lock::Timeout=3600 install -y --no-install-recommends qt6-wayland fc-cache -s\$|no"
)
for c in "${cases[@]}"; do
  IFS='|' read -r case_name other expected says_wait <<<"$c"
  failed_before=$failures
  rm -f "$work/ran" "$work/held" "$work/stderr" "$work/take-lock-at-sudo"
  : >"$work/ran"
  echo qt6-wayland >"$work/packages-missing"
  # de_DE is missing only where another install makes it: its generation is not stood in for
  # here (it would edit the machine's /etc/locale.gen).
  if [ "$other" = none ]; then
    tr ' ' '\n' <<<"$all_locales" >"$work/locales"
  else
    tr ' ' '\n' <<<"$all_locales" | grep -v de_DE >"$work/locales"
  fi
  holder=""
  if [ "$other" = before ]; then
    "$work/other-install" &
    holder=$!
    until [ -e "$work/held" ]; do sleep 0.05; done
  elif [ "$other" = at-sudo ]; then
    touch "$work/take-lock-at-sudo"
  fi
  status=0
  env PATH="$bin:$PATH" RYN_INSTALL_DEPS_LOCK_DIR="$lock" "$src/scripts/install-deps" 2>"$work/stderr" || status=$?
  if [ -n "$holder" ]; then wait "$holder"; fi
  wait  # the other install started by sudo's stand-in
  [ "$status" -eq 0 ] || fail "ended with status $status: $(cat "$work/stderr")"
  ran=$(tr '\n' ' ' <"$work/ran" | sed 's/ $//')
  grep -qE "$expected" <<<"$ran" || fail "ran as root: \"$ran\", expected /$expected/"
  if [ "$says_wait" = yes ]; then
    grep -q "another install-deps is installing; waiting for it to end" "$work/stderr" || fail "did not say it waited: $(cat "$work/stderr")"
  fi
  [ ! -e "$lock" ] || fail "left the lock behind: $(ls -la "$lock")"
  done_case "$failed_before"
done

# A lock folder that others can write is refused, before anything is installed.
case_name="a lock folder others can write"
failed_before=$failures
: >"$work/ran"
mkdir -m 0777 "$lock"
chmod 0777 "$lock"
status=0
env PATH="$bin:$PATH" RYN_INSTALL_DEPS_LOCK_DIR="$lock" "$src/scripts/install-deps" 2>"$work/stderr" || status=$?
[ "$status" -ne 0 ] || fail "went on with a lock folder anyone can write"
grep -q "apt-get\|fc-cache" "$work/ran" && fail "ran as root: $(cat "$work/ran")"
grep -q "is not a folder that only .* can write" "$work/stderr" || fail "said: $(cat "$work/stderr")"
[ ! -e "$lock/lock" ] || fail "opened a lock file in it"
rmdir "$lock"
done_case "$failed_before"

[ "$failures" -eq 0 ] || exit 1
