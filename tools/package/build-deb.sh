#!/bin/sh
# Builds the Debian package (debian/) with dpkg-buildpackage.
#
# Usage:
#   tools/package/build-deb.sh [--bundle BUNDLE_DIR] WORK_DIR OUT_DIR
#
#   WORK_DIR         the package build's own folder; kept between runs, so that building again
#                    only compiles what changed
#   OUT_DIR          where the .deb goes (created when missing)
#   --bundle DIR     wrap this built bundle folder (a release's: the executable and its identity
#                    file) instead of building the shell from source
#
# Prints the path of the .deb.
#
# dpkg-buildpackage works in the source tree and writes its results beside it, so it runs in a
# copy under WORK_DIR: the source tree stays clean and nothing lands in the folder above it.
set -eu

bundle=
while [ $# -gt 0 ]; do
    case $1 in
        --bundle) bundle=${2:?--bundle needs a folder}; shift 2 ;;
        --) shift; break ;;
        -*) echo "build-deb.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ $# -ne 2 ]; then
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1" "$2"
work=$(cd "$1" && pwd)
out_dir=$(cd "$2" && pwd)

if [ -n "$bundle" ]; then
    [ -f "$bundle/counselport-desktop" ] && [ -x "$bundle/counselport-desktop" ] || {
        echo "build-deb.sh: no counselport-desktop executable in $bundle" >&2
        exit 2
    }
    bundle=$(cd "$bundle" && pwd)
fi
for tool in dpkg-buildpackage dh cmake; do
    command -v "$tool" >/dev/null || {
        echo "build-deb.sh: $tool is not installed (make deps installs it)" >&2
        exit 2
    }
done

# The copy keeps the files' times, so the kept build folder sees only real changes. Inside a git
# work tree it holds what git would commit (new files too, build folders never).
copy=$work/source
rm -rf "$copy"
mkdir -p "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        tar -C "$source_dir" --null --files-from=- --ignore-failed-read -cf - 2>/dev/null |
        tar -C "$copy" -xf -
else
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -
fi

rm -f "$work"/counselport-desktop_*.deb "$work"/counselport-desktop-dbgsym_*
log=$work/dpkg-buildpackage.log
echo "Building the package (log: $log)" >&2
if ! (cd "$copy" &&
    CPT_PACKAGE_BUILD_DIR=$work/build CPT_PACKAGE_BUNDLE=$bundle \
    DEB_BUILD_OPTIONS="noautodbgsym ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage --build=binary --no-pre-clean --no-sign --jobs-try=auto) >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "build-deb.sh: the package build failed; the whole log is $log" >&2
    exit 1
fi

for deb in "$work"/counselport-desktop_*.deb; do
    [ "$out_dir" = "$work" ] || cp "$deb" "$out_dir/"
    echo "$out_dir/$(basename "$deb")"
done
