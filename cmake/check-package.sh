#!/usr/bin/env bash
# Builds the two Debian packages from a build folder into a scratch folder
# and checks them: exactly the expected files in each, none in both, the
# command line's package free of graphical libraries, the window's
# dependencies, a desktop entry that opens the chosen file, stripped and
# hardened programs, a tavirel-cli that runs from the unpacked tree, and
# lintian's verdict where lintian is installed.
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
arch=$(dpkg --print-architecture)
cli_deb=$(echo "$work"/tavirel-cli_*_"$arch".deb)
app_deb=$(echo "$work"/tavirel_*_"$arch".deb)
for deb in "$cli_deb" "$app_deb"; do
  [ -f "$deb" ] || { echo "FAIL: missing $deb among: $(ls "$work")"; exit 1; }
  echo "package: $(basename "$deb")"
done

# Regular files, with their modes.
listing() { dpkg-deb -c "$1" | awk '$1 ~ /^-/ { print $1, $6 }' | sort; }
cat >"$work/cli.expected" <<'LIST'
-rw-r--r-- ./usr/share/bash-completion/completions/tavirel-cli
-rw-r--r-- ./usr/share/doc/tavirel-cli/changelog.gz
-rw-r--r-- ./usr/share/doc/tavirel-cli/copyright
-rw-r--r-- ./usr/share/lintian/overrides/tavirel-cli
-rw-r--r-- ./usr/share/man/fr/man1/tavirel-cli.1.gz
-rw-r--r-- ./usr/share/man/man1/tavirel-cli.1.gz
-rwxr-xr-x ./usr/bin/tavirel-cli
LIST
{
  cat <<'LIST'
-rw-r--r-- ./usr/share/applications/io.github.tavirel.tavirel.desktop
-rw-r--r-- ./usr/share/doc/tavirel/changelog.gz
-rw-r--r-- ./usr/share/doc/tavirel/copyright
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/tavirel.svg
-rw-r--r-- ./usr/share/lintian/overrides/tavirel
-rw-r--r-- ./usr/share/man/fr/man1/tavirel.1.gz
-rw-r--r-- ./usr/share/man/man1/tavirel.1.gz
-rw-r--r-- ./usr/share/metainfo/io.github.tavirel.tavirel.metainfo.xml
-rwxr-xr-x ./usr/bin/tavirel
LIST
  for size in 16 22 24 32 48 64 128 256; do
    echo "-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/tavirel.png"
  done
} >"$work/app.expected"
for package in cli app; do
  deb=$cli_deb
  [ $package = app ] && deb=$app_deb
  sort -o "$work/$package.expected" "$work/$package.expected"
  listing "$deb" >"$work/$package.files"
  diff -u "$work/$package.expected" "$work/$package.files" || fail "$(basename "$deb"): files differ from the expected list"
  dpkg-deb -c "$deb" | awk '$1 !~ /^[-d]/ { print }' | grep . && fail "$(basename "$deb") holds links or special files"
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . && fail "$(basename "$deb"): files not owned by root"
  dpkg-deb -x "$deb" "$work/root"
done

control() { dpkg-deb -f "$1" "$2"; }
names() { tr ',' '\n' <<<"$1" | sed 's/^ *//; s/ .*//'; }
[ "$(control "$cli_deb" Package)" = tavirel-cli ] || fail "Package: $(control "$cli_deb" Package)"
[ "$(control "$app_deb" Package)" = tavirel ] || fail "Package: $(control "$app_deb" Package)"
for deb in "$cli_deb" "$app_deb"; do
  [ "$(control "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(control "$deb" Architecture)"
  [ "$(control "$deb" Maintainer)" = "$(control "$cli_deb" Maintainer)" ] || fail "two maintainers"
done
# The command line needs nothing but the C and C++ run-time libraries.
cli_depends=$(control "$cli_deb" Depends)
echo "tavirel-cli Depends: $cli_depends"
for name in $(names "$cli_depends"); do
  case $name in
    libc6 | libstdc++6 | libgcc-s1) ;;
    *) fail "tavirel-cli depends on $name" ;;
  esac
done
app_depends=$(control "$app_deb" Depends)
echo "tavirel Depends: $app_depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-translations-l10n fonts-wine libc6 libstdc++6; do
  names "$app_depends" | grep -Fxq "$needed" || fail "tavirel's Depends lacks $needed"
done
names "$app_depends" | grep -Fxq tavirel-cli && fail "tavirel depends on tavirel-cli, yet they share no file"

desktop=$work/root/usr/share/applications/io.github.tavirel.tavirel.desktop
grep -qx 'Exec=tavirel %f' "$desktop" || fail "desktop entry Exec"
grep -qx 'MimeType=application/rtf;text/rtf;' "$desktop" || fail "desktop entry MimeType"
grep -qx 'Icon=tavirel' "$desktop" || fail "desktop entry Icon"
for program in tavirel tavirel-cli; do
  binary=$work/root/usr/bin/$program
  readelf -SW "$binary" | grep -E '\.(symtab|debug_info|comment)\b' && fail "$program is not stripped"
  readelf -lW "$binary" | grep -c GNU_RELRO >/dev/null || fail "$program has no RELRO segment"
  readelf -dW "$binary" | grep -Ec 'BIND_NOW|FLAGS_1.*NOW' >/dev/null || fail "$program is not linked with -z now"
  # Read whole first: grep -q stopping early would fail readelf (pipefail).
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "$program uses no fortified function"
done
version=$("$work/root/usr/bin/tavirel-cli" --version) || fail "tavirel-cli --version failed"
[ "$version" = "tavirel-cli $(control "$cli_deb" Version)" ] || fail "tavirel-cli --version says '$version'"
for gz in "$work"/root/usr/share/man/man1/*.gz "$work"/root/usr/share/man/fr/man1/*.gz "$work"/root/usr/share/doc/*/changelog.gz; do
  gzip -t "$gz" || fail "$gz is not a gzip file"
done

if command -v lintian >/dev/null; then
  # Everything it may report, pedantic hints included, is a failure; what it
  # reports on purpose is overridden in the package itself.
  lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$cli_deb" "$app_deb" ||
    fail "lintian reports the tags above"
else
  echo "lintian is not installed: its checks are skipped"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
