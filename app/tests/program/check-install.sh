#!/usr/bin/env bash
# Installs the build into a prefix of its own and checks what a desktop finds there: the program
# (answering from another folder, the wallet core found through its RPATH inside the prefix), the
# desktop entry, the icon and the AppStream metadata, each valid and naming the others.
#   check-install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install: $*" >&2; exit 1; }
id=org.orvanta.Wallet
program=$prefix/bin/orvanta-wallet
desktop=$prefix/share/applications/$id.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/$id.svg
metainfo=$prefix/share/metainfo/$id.metainfo.xml
for file in "$program" "$desktop" "$icon" "$metainfo"; do
  [ -f "$file" ] || fail "$file was not installed"
done

desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net --explain "$metainfo" || fail "the AppStream metadata is not valid"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -qx "Exec=orvanta-wallet" "$desktop" || fail "the desktop entry starts another program"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata names another desktop entry"
grep -q '<svg' "$icon" || fail "the icon is not an SVG image"

# The wallet core comes from the prefix, through an RPATH relative to the program.
runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
case "$runpath" in
  '$ORIGIN/'*) ;;
  *) fail "RUNPATH is '$runpath', not relative to the program" ;;
esac
core=$(ldd "$program" | sed -n 's/.*libwallet_core\.so\.[0-9]* => \([^ ]*\).*/\1/p')
case "$(realpath "$core")" in
  "$(realpath "$prefix")"/*) ;;
  *) fail "the wallet core is loaded from '$core', outside the prefix" ;;
esac

version=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)
[ "$version" = "Orvanta Wallet $(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")" ] ||
  fail "--version says '$version', the metadata another version"
echo "installed into $prefix: $version"
