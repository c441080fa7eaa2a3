#!/bin/sh
# Makes a release of this build with its Debian package, as the release maker does, for the
# package tests: a Linux bundle folder holding the built executable, a signing key made for the
# test, and tools/release/release.sh --deb. Then checks what only the release shows: the package
# carries the archive's executable (the same build, which the package build strips of its
# debugging sections) under the release's version.
#
# Usage: release-with-package.sh EXECUTABLE VERSION WORK_DIR   (the files land in WORK_DIR/out)
set -eu
executable=$1 version=$2 work=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
mkdir -p "$work/bundle/counselport-desktop" "$work/archive" "$work/package"
cp "$executable" "$work/bundle/counselport-desktop/counselport-desktop"
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
"$source_dir/tools/release/release.sh" --platform "linux-$(uname -m)" --deb \
    "$work/bundle/counselport-desktop" "$version" "$work/key.sec" "$work/out" \
    https://downloads.example/releases/

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
set -- "$work"/out/counselport-desktop_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single package in $work/out"
deb=$1
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package is not at $version"

tar -xzf "$work/out/counselport-desktop-$version.tar.gz" -C "$work/archive"
dpkg-deb --extract "$deb" "$work/package"
build_id() {
    readelf --notes "$1" | sed -n 's/^ *Build ID: //p'
}
archived=$(build_id "$work/archive/counselport-desktop/counselport-desktop")
packaged=$(build_id "$work/package/usr/lib/counselport-desktop/counselport-desktop")
[ -n "$archived" ] || fail "the executable has no build ID to compare"
[ "$archived" = "$packaged" ] ||
    fail "the package's executable ($packaged) is not the archive's ($archived)"
echo "The package carries the archive's executable, build $archived, at version $version"
