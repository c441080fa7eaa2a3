#!/bin/sh
# The Debian and desktop tools' checks of the package: lintian on the package (errors and
# warnings fail, overrides carry their reasons in debian/), desktop-file-validate on its desktop
# entry and appstreamcli on its software-centre description (warnings fail both; hints do not).
#
# Usage: check-package.sh PACKAGE_DIR WORK_DIR
set -eu
package_dir=$1 work=$2

set -- "$package_dir"/counselport-desktop_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: no single package in $package_dir" >&2; exit 1; }
deb=$1
rm -rf "$work"
mkdir -p "$work"
dpkg-deb --extract "$deb" "$work/files"

status=0
echo "== lintian $(basename "$deb")"
lintian --fail-on error,warning --display-info --show-overrides "$deb" || status=1

entry=$work/files/usr/share/applications/com.counselport.desktop.desktop
echo "== desktop-file-validate $(basename "$entry")"
desktop-file-validate "$entry" >"$work/desktop-entry.txt" 2>&1 || status=1
cat "$work/desktop-entry.txt"
if grep -Eq '(error|warning): ' "$work/desktop-entry.txt"; then status=1; fi

metainfo=$work/files/usr/share/metainfo/com.counselport.desktop.metainfo.xml
echo "== appstreamcli validate --no-net $(basename "$metainfo")"
appstreamcli validate --no-net --explain "$metainfo" || status=1

[ "$status" -eq 0 ] && echo "All checks pass" || echo "FAIL: see above" >&2
exit "$status"
