#!/usr/bin/env bash
# Runs a command with serial device files standing for the rig's pseudo-terminals, in a mount
# namespace of its own: nothing outside it sees them. The program reaches serial port n as
# /dev/ttyS<n-1>, and most machines have none or few of those files; here they are the ptys.
#   tests/sim/on-rig-ports.sh ttyS4=/dev/pts/3 ttyS5=/dev/pts/4 -- build/app/ryn
# Needs root (a mount namespace; in a user namespace the kernel refuses device files on the new
# /dev). The command runs as root too.
set -euo pipefail
maps=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    tty*=/dev/pts/*) maps+=("$1") ;;
    *) echo "on-rig-ports.sh: not a port: $1 (ttyS<n>=/dev/pts/<m>)" >&2; exit 2 ;;
  esac
  shift
done
[ $# -ge 2 ] || { echo "usage: on-rig-ports.sh ttyS<n>=/dev/pts/<m>... -- command [arguments]" >&2; exit 2; }
shift
if [ "${RIG_PORTS_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "on-rig-ports.sh: needs root (a mount namespace of its own)" >&2; exit 1; }
  RIG_PORTS_INSIDE=1 exec unshare --mount --propagation private "$0" "${maps[@]}" -- "$@"
fi
unset RIG_PORTS_INSIDE
# A /dev of this namespace: every entry of the machine's bound in, the ports added.
dev=$(mktemp -d "${TMPDIR:-/tmp}/rig-dev.XXXXXX")
mount -t tmpfs -o mode=755 rig-dev "$dev"
for e in /dev/* /dev/.[!.]*; do
  [ -e "$e" ] || [ -L "$e" ] || continue
  name=${e#/dev/}
  if [ -L "$e" ]; then cp -P "$e" "$dev/$name"
  elif [ -d "$e" ]; then mkdir "$dev/$name" && mount --rbind "$e" "$dev/$name"
  else touch "$dev/$name" && mount --bind "$e" "$dev/$name"; fi
done
for m in "${maps[@]}"; do
  name=${m%%=*} pty=${m#*=}
  [ -c "$pty" ] || { echo "on-rig-ports.sh: $pty is not a terminal" >&2; exit 1; }
  if [ -e "$dev/$name" ]; then umount "$dev/$name"; else touch "$dev/$name"; fi
  mount --bind "$pty" "$dev/$name"
done
mount --move "$dev" /dev
# The ports' lock files stay in this namespace too.
for lock in /run/lock /var/lock; do
  if [ -d "$lock" ] && [ ! -L "$lock" ]; then mount -t tmpfs -o mode=1777 rig-lock "$lock"; fi
done
rmdir "$dev"
exec "$@"
