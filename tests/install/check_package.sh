#!/usr/bin/env bash
# Builds the Debian package of the build folder into a temporary folder and
# checks it: its documentation as check_documentation.sh does, its version
# against the changelog, and, with --lintian, what lintian says of it (no
# error; exit 77, a skip, where lintian is not installed).
# Usage: check_package.sh BUILD_DIR VERSION [--lintian]
set -euo pipefail
build_dir="$1"
version="$2"
mode="${3:-}"
fail() { echo "FAIL: $*"; exit 1; }
if [ "$mode" = --lintian ] && ! command -v lintian >/dev/null; then
    echo "lintian is not installed (Debian: apt-get install lintian): the package is not checked by it"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >/dev/null) || fail "cpack failed"
deb="$(find "$work" -maxdepth 1 -name 'slicora_*.deb')"
[ -f "$deb" ] || fail "cpack wrote no package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
# The extended description: the lines below the summary.
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1 ] || fail "the package has no extended description"

if [ "$mode" = --lintian ]; then
    # Errors fail; warnings and the rest are shown.
    report="$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v '^running with root privileges' || true)"
    [ -z "$report" ] || echo "$report"
    ! grep -q '^E: ' <<<"$report" || fail "lintian reports errors"
    echo "lintian ok"
    exit 0
fi

dpkg-deb -x "$deb" "$work/root"
for page in slicora slicora-export; do
    [ -f "$work/root/usr/share/man/man1/$page.1.gz" ] || fail "the package has no manual page of $page"
done
"$(dirname "$0")/check_documentation.sh" "$work/root/usr/share/doc/slicora" "$(cd "$(dirname "$0")/../.." && pwd)" \
    "$version"
echo "package ok"
