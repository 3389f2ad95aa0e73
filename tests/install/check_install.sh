#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there.
set -euo pipefail
build_dir="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/slicora" ] || fail "bin/slicora missing or not executable"
desktop="$prefix/share/applications/slicora.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
desktop-file-validate "$desktop" || fail "desktop entry rejected"
grep -qx 'Name=NV Slicora' "$desktop" || fail "desktop entry name"
grep -qx 'Icon=slicora' "$desktop" || fail "desktop entry icon"
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/slicora.png"
    [ -f "$icon" ] || fail "icon ${size}x${size} missing"
    # PNG width and height are the big-endian words at bytes 16 and 20.
    read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "icon ${size}x${size} is ${w}x${h}"
done
unexpected="$(cd "$prefix" && find . -type f | grep -vE '^\./(bin/slicora(-export)?|share/applications/slicora\.desktop|share/icons/hicolor/[0-9]+x[0-9]+/apps/slicora\.png)$' || true)"
[ -z "$unexpected" ] || fail "unexpected installed files: $unexpected"
echo "install layout ok"
