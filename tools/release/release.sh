#!/bin/sh
# Packs an application bundle as a signed release of the self-updater.
#
# Usage:
#   tools/release/release.sh [--platform KEY] [--identifier ID] [--notes TEXT] [--deb] \
#       BUNDLE_DIR VERSION SECRET_KEY_FILE OUT_DIR BASE_URL
#
#   BUNDLE_DIR       the application bundle, e.g. build/Counselport.app
#   VERSION          the release's semantic version, e.g. 1.4.0
#   SECRET_KEY_FILE  minisign secret key (made by `minisign -G`; with -W it has no password,
#                    otherwise minisign asks for it)
#   OUT_DIR          where the three release files go (created when missing)
#   BASE_URL         where the package will be downloadable from; the manifest's url is
#                    BASE_URL/<package file name>
#   --platform KEY   the manifest's platform key (default darwin-aarch64; linux-x86_64 for a
#                    Linux build)
#   --identifier ID  the product identifier (default: the "identifier" of config/bundle.json)
#   --notes TEXT     release notes for the manifest
#   --deb            also the Debian package of the same bundle (a Linux bundle folder holding
#                    counselport-desktop); VERSION must be the version of debian/changelog
#
# Writes to OUT_DIR:
#   <name>-<version>.tar.gz      gzip tar with the bundle as its single top-level folder
#                                (<name> is the bundle folder's name without ".app"), plus
#                                bundle-identity.json at the bundle's top (on Linux beside the
#                                executable, replacing any such file of BUNDLE_DIR):
#                                {"identifier": ID, "version": VERSION, "platform": KEY}. The
#                                updater installs a package only when that file names the release
#                                its feed announced, for its own product and platform. A darwin-*
#                                package gets no such file: the updater reads the .app's
#                                Contents/Info.plist (CFBundleIdentifier, CFBundleShortVersionString)
#                                and its executable's architectures, which must match. BUNDLE_DIR
#                                itself is left as it is.
#   <name>-<version>.tar.gz.sig  the signature as the manifest carries it: base64, on one line,
#                                of the minisign signature file
#   latest.json                  the release manifest, with one platform entry
#   counselport-desktop_<version>_<arch>.deb   with --deb
# The public key that verifies the release is base64 of the minisign public key file, as in
# config/updater.pub.
set -eu

platform=darwin-aarch64
identifier=
notes=
deb=
while [ $# -gt 0 ]; do
    case $1 in
        --platform) platform=${2:?--platform needs a key}; shift 2 ;;
        --identifier) identifier=${2:?--identifier needs an identifier}; shift 2 ;;
        --notes) notes=${2?--notes needs a text}; shift 2 ;;
        --deb) deb=yes; shift ;;
        --) shift; break ;;
        -*) echo "release.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ $# -ne 5 ]; then
    sed -n '2,36p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
bundle_dir=$1 version=$2 secret_key=$3 out_dir=$4 base_url=$5

case $version in
    v*) echo "release.sh: give the version without a leading v: $version" >&2; exit 2 ;;
esac
if ! printf '%s\n' "$version" |
    grep -Eq '^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$'; then
    echo "release.sh: not a semantic version: $version" >&2
    exit 2
fi

# The Debian package: checked before anything is written, built after the archive.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ -n "$deb" ]; then
    package_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
    if [ "$package_version" != "$version" ]; then
        echo "release.sh: debian/changelog is at $package_version, not $version" >&2
        exit 2
    fi
    [ -x "$bundle_dir/counselport-desktop" ] ||
        { echo "release.sh: --deb needs a Linux bundle (counselport-desktop in $bundle_dir)" >&2; exit 2; }
fi

[ -d "$bundle_dir" ] || { echo "release.sh: no bundle folder at $bundle_dir" >&2; exit 2; }
[ -f "$secret_key" ] || { echo "release.sh: no secret key at $secret_key" >&2; exit 2; }
command -v minisign >/dev/null || { echo "release.sh: minisign is not installed" >&2; exit 2; }

if [ -z "$identifier" ]; then
    config=$(dirname "$0")/../../config/bundle.json
    identifier=$(sed -n 's/^  "identifier": "\([^"]*\)".*/\1/p' "$config" 2>/dev/null | head -n 1)
    [ -n "$identifier" ] || { echo "release.sh: no identifier in $config; give --identifier" >&2; exit 2; }
fi
for value in "$identifier" "$platform"; do
    if ! printf '%s\n' "$value" | grep -Eq '^[0-9A-Za-z._-]+$'; then
        echo "release.sh: not a plain identifier or platform key: $value" >&2
        exit 2
    fi
done

bundle_name=$(basename "$bundle_dir")
package_name=${bundle_name%.app}-$version.tar.gz
mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
package=$out_dir/$package_name

# The package is made from a copy, so that the identity file goes in without touching the
# bundle folder given.
staging=$(mktemp -d "${TMPDIR:-/tmp}/release-staging.XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp -pR "$bundle_dir" "$staging/$bundle_name"
# A macOS application bundle says whose it is in its own Info.plist, and a file added beside its
# Contents would break its code signature; one left there by another build must not speak for it.
case $platform in
    darwin-*) rm -f "$staging/$bundle_name/bundle-identity.json" ;;
    *) printf '{"identifier": "%s", "version": "%s", "platform": "%s"}\n' \
        "$identifier" "$version" "$platform" >"$staging/$bundle_name/bundle-identity.json" ;;
esac
bundle_parent=$staging

# Owner and group names of the build machine mean nothing on the user's; macOS's tar would
# also add files of extended attributes unless told not to.
if tar --version 2>/dev/null | grep -q 'GNU tar'; then
    tar -C "$bundle_parent" --owner=0 --group=0 --numeric-owner -czf "$package" "$bundle_name"
else
    COPYFILE_DISABLE=1 tar -C "$bundle_parent" --uid 0 --gid 0 -czf "$package" "$bundle_name"
fi

minisign -S -s "$secret_key" -m "$package" -x "$package.minisig" \
    -t "file:$package_name version:$version" >/dev/null
base64 <"$package.minisig" | tr -d '\n' >"$package.sig"
rm -f "$package.minisig"

# JSON string contents: backslash, quote, tab and line breaks escaped, other control
# characters dropped.
tab=$(printf '\t')
cr=$(printf '\r')
json_text() {
    printf '%s' "$1" | tr -d '\000-\010\013\014\016-\037' | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e "s/$tab/\\\\t/g" -e "s/$cr/\\\\r/g" |
        awk 'NR > 1 { printf "\\n" } { printf "%s", $0 }'
}

pub_date=$(date -u +%Y-%m-%dT%H:%M:%SZ)
cat >"$out_dir/latest.json" <<JSON
{
  "version": "$(json_text "$version")",
  "notes": "$(json_text "$notes")",
  "pub_date": "$pub_date",
  "platforms": {
    "$(json_text "$platform")": {
      "signature": "$(cat "$package.sig")",
      "url": "$(json_text "${base_url%/}/$package_name")"
    }
  }
}
JSON

echo "$package"
echo "$package.sig"
echo "$out_dir/latest.json"

# From the folder that went into the archive; the package writes its own identity file.
if [ -n "$deb" ]; then
    deb_work=$(mktemp -d "${TMPDIR:-/tmp}/release-deb.XXXXXX")
    "$source_dir/tools/package/build-deb.sh" --bundle "$bundle_parent/$bundle_name" \
        "$deb_work" "$out_dir" || { rm -rf "$deb_work"; exit 1; }
    rm -rf "$deb_work"
fi
