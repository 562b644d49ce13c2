#!/usr/bin/env bash
# The release packages, made by the two workflow presets as an operator or a
# maintainer would make them: each is unpacked and checked name by name, and
# its program runs every example answer file in a fresh directory, under wine
# for the ZIP, natively for the .deb. Console, files and status must be those
# of the plain build (build/default/vtcollect, built by .ci/run before the
# stages), byte for byte; the ZIP's answer files, with CR LF, give the files
# of the tree's, with LF. lintian checks the .deb as Debian would: an error
# fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."

plain=$(realpath "${VTCOLLECT_E2E_BUILD:-build/default}")/vtcollect
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

source .ci/install.sh
install_missing g++-mingw-w64-x86-64-posix=x86_64-w64-mingw32-g++-posix wine64="$wine" \
  unzip=unzip dpkg-dev=dpkg-shlibdeps lintian=lintian

fail() {
  echo "release: $*" >&2
  exit 1
}

# The one version: project() in CMakeLists.txt, which --version prints.
version=$(sed -n 's/^project(vtcollect VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
[ "$("$plain" --version | head -n 1)" = "vtcollect $version" ] || fail "the plain build is not version $version"

cmake --workflow --preset release-linux
cmake --workflow --preset release-windows

zip=build/release-windows/vtcollect-$version-win64.zip
deb=build/release-linux/vtcollect_${version}_amd64.deb
tgz=build/release-linux/vtcollect-$version-Linux.tar.gz
for package in "$zip" "$deb" "$tgz"; do
  [ -f "$package" ] || fail "$package was not made"
  echo "$package: $(stat -c %s "$package") bytes"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vtcollect-release.XXXXXX")
WINEPREFIX=$work/wine
mkdir "$WINEPREFIX"
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  [ -x "$wineserver" ] && [ -d "$WINEPREFIX" ] && "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

examples=()
for answers in examples/*.answers; do examples+=("$(basename "$answers")"); done

# Names in a package, files only, sorted, against the expected ones.
expect_names() {
  local package=$1 actual=$2
  shift 2
  diff -u <(printf '%s\n' "$@" | sort) <(printf '%s\n' "$actual" | grep -v '/$' | sort) ||
    fail "$package does not hold what it should"
}

# The ZIP: one folder with the program and its texts, with CR LF: the guide,
# the manual of the Windows program and the licence.
top=vtcollect-$version-win64
expected=("$top/vtcollect.exe" "$top/README.txt" "$top/MANUAL.txt" "$top/LICENSE.txt")
for e in "${examples[@]}"; do expected+=("$top/examples/$e"); done
expect_names "$zip" "$(unzip -Z1 "$zip")" "${expected[@]}"
unzip -q "$zip" -d "$work/zip"
windows=$work/zip/$top
with_crlf() { sed 's/$/\r/' "$1"; }
cmp doc/operator-guide.txt "$windows/README.txt" || fail "README.txt is not the operator's guide"
cmp doc/windows-manual.txt "$windows/MANUAL.txt" || fail "MANUAL.txt is not the manual of the Windows program"
cmp <(with_crlf LICENSE) "$windows/LICENSE.txt" || fail "LICENSE.txt is not LICENSE with CR LF"
for e in "${examples[@]}"; do
  cmp <(with_crlf "examples/$e") "$windows/examples/$e" || fail "examples/$e is not the tree's with CR LF"
done
# They read well in Notepad: ASCII, CR LF, at most 78 columns, no Markdown,
# no word split across lines.
sh tests/notepad_text.sh "$windows/README.txt" "$windows/MANUAL.txt" "$windows/LICENSE.txt" ||
  fail "README.txt, MANUAL.txt or LICENSE.txt breaks a rule of texts for Notepad"
# The program's version resource names this version.
sh tests/version_resource.sh "$windows/vtcollect.exe" "$version" LICENSE ||
  fail "vtcollect.exe has not the version resource of $version"

# The .deb and the .tar.gz: the same files in the layout of Debian, with the
# documentation of Linux (no Windows guide).
doc=share/doc/vtcollect
doc_files=("$doc/README.md" "$doc/copyright" "$doc/changelog.gz")
expected=(./usr/bin/vtcollect ./usr/share/man/man1/vtcollect.1.gz)
for f in "${doc_files[@]}"; do expected+=("./usr/$f"); done
for e in "${examples[@]}"; do expected+=("./usr/$doc/examples/$e"); done
expect_names "$deb" "$(dpkg-deb --fsys-tarfile "$deb" | tar -t)" "${expected[@]}"
[ "$(dpkg-deb -f "$deb" Package Version)" = "Package: vtcollect
Version: $version" ] || fail "$deb is not vtcollect $version"
dpkg-deb -x "$deb" "$work/deb"
linux=$work/deb/usr
cmp <(gzip -dc "$linux/share/man/man1/vtcollect.1.gz") doc/vtcollect.1 ||
  fail "the .deb's manual page is not doc/vtcollect.1"
cmp README.md "$linux/$doc/README.md" || fail "the .deb's README is not the tree's"
cmp doc/debian/copyright "$linux/$doc/copyright" || fail "the .deb's copyright is not the tree's"
# The changelog's latest entry is this version, signed by the maintainer.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
gzip -dc "$linux/$doc/changelog.gz" >"$work/changelog"
[ "$(head -n 1 "$work/changelog")" = "vtcollect ($version) unstable; urgency=medium" ] ||
  fail "the changelog does not begin with version $version"
grep -q "^ -- $maintainer  " "$work/changelog" || fail "the changelog is not signed by $maintainer"

# lintian, as Debian checks a package: its errors fail the stage; its
# warnings and notes are shown.
lintian_status=0
lintian --info --display-level '>=pedantic' "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors on $deb"
[ "$lintian_status" -eq 0 ] || fail "lintian failed (status $lintian_status) on $deb"
echo "lintian: no error on $deb"
for e in "${examples[@]}"; do
  cmp "examples/$e" "$linux/$doc/examples/$e" || fail "the .deb's $e is not the tree's"
done
# Texts of Linux: no line of the documentation or of the manual page ends
# with CR LF (the compressed ones read uncompressed).
while IFS= read -r -d '' f; do
  case "$f" in
    *.gz) text=$(gzip -dc "$f" | tr -d '\0') ;;
    *) text=$(tr -d '\0' <"$f") ;;
  esac
  ! grep -q $'\r$' <<<"$text" || fail "the .deb's ${f#"$linux/"} has lines ended by CR LF"
done < <(find "$linux/share/doc" "$linux/share/man" -type f -print0)

top=vtcollect-$version-Linux
expected=()
for f in bin/vtcollect share/man/man1/vtcollect.1.gz "${doc_files[@]}"; do expected+=("$top/$f"); done
for e in "${examples[@]}"; do expected+=("$top/$doc/examples/$e"); done
expect_names "$tgz" "$(tar -tzf "$tgz")" "${expected[@]}"
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
for f in bin/vtcollect share/man/man1/vtcollect.1.gz "${doc_files[@]}"; do
  cmp "$linux/$f" "$work/tgz/$top/$f" || fail "the .tar.gz's $f is not the .deb's"
done

# Runs "$@" on an answer file in a fresh directory; leaves the files there
# and the console beside them.
run_in() {
  local dir=$1 answers=$2
  shift 2
  mkdir -p "$dir/files"
  local status=0
  (cd "$dir/files" && timeout 120 "$@" <"$answers" >"$dir/stdout" 2>"$dir/stderr") || status=$?
  echo "$status" >"$dir/status"
}

# Both packaged programs give, for every example, what the plain build gives.
"$wineserver" -p
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
[ "$("$linux/bin/vtcollect" --version | head -n 1)" = "vtcollect $version" ] || fail "the .deb's program is not $version"
[ "$("$wine" "$windows/vtcollect.exe" --version | head -n 1)" = "vtcollect $version" ] ||
  fail "the ZIP's program is not $version"
for e in "${examples[@]}"; do
  run_in "$work/run/plain/$e" "$PWD/examples/$e" "$plain"
  run_in "$work/run/deb/$e" "$PWD/examples/$e" "$linux/bin/vtcollect"
  run_in "$work/run/zip/$e" "$windows/examples/$e" "$wine" "$windows/vtcollect.exe"
  for package in deb zip; do
    diff -r "$work/run/plain/$e" "$work/run/$package/$e" ||
      fail "the $package's program ran $e otherwise than the plain build"
  done
  echo "$e: the same $(ls "$work/run/plain/$e/files" | wc -l) files, console and status $(cat "$work/run/plain/$e/status") from the plain build, the .deb and the ZIP"
done
