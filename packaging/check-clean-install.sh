#!/usr/bin/env bash
# Installs a built package into a freshly bootstrapped Debian and starts the
# installed program under Xvfb, saving a screenshot. Needs root and network
# access to the Debian mirror. Usage: check-clean-install.sh PACKAGE.deb [ROOT]
set -euo pipefail
deb="$(realpath "$1")"
root="${2:-/tmp/slicora-clean-root}"
shot="${SHOT:-/tmp/slicora-clean-install.png}"

if [ ! -x "$root/bin/bash" ]; then
    command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
mount --bind /proc "$root/proc"
trap 'umount "$root/proc"' EXIT
cp "$deb" "$root/tmp/"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root bash -euc "
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./tmp/$(basename "$deb") xvfb xauth x11-apps >/dev/null
    command -v slicora
    xvfb-run -a -s '-screen 0 1400x900x24' bash -c 'slicora & pid=\$!; sleep 4; xwd -root -silent > /tmp/shot.xwd; kill \$pid'
"
convert "$root/tmp/shot.xwd" "$shot"
echo "screenshot: $shot"
