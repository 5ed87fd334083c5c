#!/usr/bin/env bash
# The .deb as CPack makes it: the files where the desktop and XScreenSaver look for them, library
# dependencies computed from the executable, and no lintian error.
# usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps installs it)"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vaultmere_*.deb)
contents=$(dpkg-deb -c "$deb")
status=0
for path in ./usr/bin/vaultmere ./usr/libexec/xscreensaver/vaultmere ./usr/share/xscreensaver/config/vaultmere.xml \
            ./usr/share/man/man6/vaultmere.6.gz ./usr/share/applications/vaultmere-settings.desktop \
            ./usr/share/applications/screensavers/vaultmere.desktop \
            ./usr/share/icons/hicolor/48x48/apps/vaultmere.png ./usr/share/doc/vaultmere/copyright; do
  grep -q " $path\( \|$\)" <<<"$contents" || { echo "missing from the package: $path"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libgtk-3-0 libvorbisfile3 libc6; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; status=1; }
done
errors=$(lintian --no-tag-display-limit "$deb" 2>/dev/null | grep '^E:' || true)
if [ -n "$errors" ]; then
  echo "lintian errors:"; echo "$errors"; status=1
fi
exit $status
