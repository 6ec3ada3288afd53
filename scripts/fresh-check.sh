#!/usr/bin/env bash
# Checks the first run on a bare Debian 12: builds a minimal root with
# mmdebstrap, clones one commit of this repository into it and runs ./test.sh
# there, as a new user would on a fresh machine (packages installed by
# test.sh itself, cold compiler cache). For maintainers before a release, not
# for CI: it downloads a few hundred MB of packages and builds everything.
#   scripts/fresh-check.sh [REVISION]      default HEAD; needs root
# Prints the time and disk the first run took. The root is removed afterwards
# unless QEL_FRESH_KEEP=1. The tests run in a network namespace of their own
# (loopback only), so their X server and ports never meet the host's.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ] || [ $# -gt 1 ]; then
  echo "usage: scripts/fresh-check.sh [REVISION]" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check: needs root (it builds and enters a chroot)" >&2
  exit 1
fi
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
mirror=${QEL_FRESH_MIRROR:-http://deb.debian.org/debian}
security=${QEL_FRESH_SECURITY:-http://deb.debian.org/debian-security}

if ! command -v mmdebstrap >/dev/null 2>&1; then
  echo "fresh-check: installing mmdebstrap"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/qel-fresh.XXXXXX")
cleanup() {
  if mountpoint -q "$root"; then umount -R "$root" || umount -lR "$root" || true; fi
  if [ "${QEL_FRESH_KEEP:-0}" = 1 ]; then
    echo "fresh-check: kept $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

echo "fresh-check: building a minimal Debian 12 root in $root"
mmdebstrap --quiet --variant=minbase --include=ca-certificates,git \
  bookworm "$root" \
  "deb $mirror bookworm main" \
  "deb $mirror bookworm-updates main" \
  "deb $security bookworm-security main"

# What a container runtime would provide: the root a mount point of its own
# (the online tests' network namespaces remount it), /proc, /sys and /dev.
cp /etc/resolv.conf "$root/etc/resolv.conf"
[ -s "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\tlocalhost\n' >"$root/etc/hosts"
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

echo "fresh-check: cloning $commit"
git clone --quiet --no-checkout "$PWD" "$root/root/qel"
git -C "$root/root/qel" checkout --quiet --detach "$commit"

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/qel && $1"
}

start=$(date +%s)
# The packages need the network; the tests then run without it. test.sh
# installs them itself, so this step only splits the two.
echo "fresh-check: scripts/install-deps.sh"
in_root ./scripts/install-deps.sh
# The Windows check builds its libraries from Debian's sources; fetch them
# while the network is there (test.sh builds them).
echo "fresh-check: scripts/windows-deps.sh --fetch-only"
in_root "./scripts/windows-deps.sh --fetch-only"
installed=$(date +%s)
echo "fresh-check: ./test.sh"
status=0
if command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1; then
  export -f in_root
  export root
  unshare --net bash -c 'ip link set lo up && in_root ./test.sh' || status=$?
else
  echo "fresh-check: no unshare or ip; the tests share the host's network" >&2
  in_root ./test.sh || status=$?
fi
end=$(date +%s)

echo "fresh-check: packages $((installed - start)) s, build and tests $((end - installed)) s" \
  "on $(nproc) cores"
echo "fresh-check: disk: root $(du -sh --one-file-system "$root" | cut -f1)," \
  "build folder $(du -sh "$root/root/qel/build" 2>/dev/null | cut -f1)," \
  "compiler cache $(du -sh "$root/root/.cache/ccache" 2>/dev/null | cut -f1)"
if [ "$status" -eq 0 ]; then
  echo "fresh-check: PASSED ($commit)"
else
  echo "fresh-check: FAILED with status $status ($commit)"
fi
exit "$status"
