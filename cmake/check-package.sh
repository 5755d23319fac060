#!/usr/bin/env bash
# Builds the Debian package from a build folder into a scratch folder and
# checks it: exactly the expected files, the dependencies the window needs,
# a desktop entry that opens the chosen file, and a tavirel-cli that runs
# from the unpacked tree.
#
#   cmake/check-package.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirel-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; exit 1; }
debs=("$work"/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Regular files, with their modes.
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $1, $6 }' | sort >"$work/files"
cat >"$work/expected" <<'LIST'
-rw-r--r-- ./usr/share/applications/tavirel.desktop
-rw-r--r-- ./usr/share/icons/hicolor/72x72/apps/tavirel.png
-rw-r--r-- ./usr/share/man/man1/tavirel-cli.1.gz
-rw-r--r-- ./usr/share/man/man1/tavirel.1.gz
-rwxr-xr-x ./usr/bin/tavirel
-rwxr-xr-x ./usr/bin/tavirel-cli
LIST
sort -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the expected list"
dpkg-deb -c "$deb" | awk '$1 !~ /^[-d]/ { print }' | grep . && fail "the package holds links or special files"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . && fail "files not owned by root"

control() { dpkg-deb -f "$deb" "$1"; }
[ "$(control Package)" = tavirel ] || fail "Package: $(control Package)"
[ "$(control Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(control Architecture)"
depends=$(control Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-translations-l10n fonts-wine libc6 libstdc++6; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -Fxq "$needed" || fail "Depends lacks $needed"
done

dpkg-deb -x "$deb" "$work/root"
grep -qx 'Exec=tavirel %f' "$work/root/usr/share/applications/tavirel.desktop" || fail "desktop entry Exec"
grep -qx 'MimeType=application/rtf;text/rtf;' "$work/root/usr/share/applications/tavirel.desktop" ||
  fail "desktop entry MimeType"
for program in tavirel tavirel-cli; do
  readelf -S "$work/root/usr/bin/$program" | grep -Eq '\.(symtab|debug_info)' && fail "$program is not stripped"
done
version=$("$work/root/usr/bin/tavirel-cli" --version) || fail "tavirel-cli --version failed"
[ "$version" = "tavirel-cli $(control Version)" ] || fail "tavirel-cli --version says '$version'"
for page in tavirel tavirel-cli; do
  gzip -t "$work/root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is not a gzip file"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
