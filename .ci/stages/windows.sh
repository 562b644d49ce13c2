#!/usr/bin/env bash
# The Windows executable, cross-compiled with mingw-w64 and run under wine
# through the whole end-to-end suite: the operator works on a Windows PC, and
# there the program must show the same console bytes, write the same file
# bytes (every record ended by CR LF, never CR CR LF) and end with the same
# exit statuses as on Linux.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The end-to-end tests of the Linux build, built by .ci/run before the stages.
e2e_build=${VTCOLLECT_E2E_BUILD:-build/default}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

source .ci/install.sh
install_missing g++-mingw-w64-x86-64-posix=x86_64-w64-mingw32-g++-posix wine64="$wine"

cmake --preset windows
cmake --build --preset windows -j2

# Linked statically: nothing but the DLLs of the system itself is imported.
exe=$PWD/build/windows/vtcollect.exe
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "vtcollect.exe imports:" $imports
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | advapi32.dll | user32.dll | ws2_32.dll) ;;
    *) echo "vtcollect.exe needs $dll, which Windows does not ship" >&2; exit 1 ;;
  esac
done

# Its version resource names the project version and the copyright of LICENSE.
version=$(sed -n 's/^project(vtcollect VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
sh tests/version_resource.sh "$exe" "$version" LICENSE

# A fresh wine prefix of our own, gone when the stage ends.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vtcollect-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.log"
}
trap cleanup EXIT

# A wineserver kept running for the whole stage spares every run of the
# program the start of a new one. Creating the prefix takes a while and
# reports on standard error; done here, so that no test sees it.
"$wineserver" -p
if ! "$wine" wineboot -i >"$WINEPREFIX.log" 2>&1; then
  cat "$WINEPREFIX.log" >&2
  exit 1
fi

VTCOLLECT_PROGRAM=$exe VTCOLLECT_LAUNCHER=$wine \
  ctest --test-dir "$e2e_build" -L e2e -j2 --output-on-failure --no-tests=error

# The sheet is the same page on both systems, but for the time it was made:
# every time of the day on it stands in an element of class "clock", masked
# here. The README's plan and the largest one, as dry runs of each build.
masked() { sed -E 's/(class="clock"[^>]*>)[^<]*</\1#</g' "$1"; }
sheets=$(mktemp -d "${TMPDIR:-/tmp}/vtcollect-sheets.XXXXXX")
linux_program=$(cd "$e2e_build" && pwd)/vtcollect
printf 'largest\n90\n370\n0.09999\n360\n2\n40\n120\n293\ny\ny\n1\n' >"$sheets/largest.answers"
for answers in "$PWD/examples/omega_100_300K.answers" "$sheets/largest.answers"; do
  mkdir "$sheets/linux" "$sheets/windows"
  (cd "$sheets/linux" && "$linux_program" --dry-run --sheet sheet.html <"$answers" >/dev/null 2>&1)
  (cd "$sheets/windows" && "$wine" "$exe" --dry-run --sheet sheet.html <"$answers" >/dev/null 2>&1)
  if ! cmp <(masked "$sheets/linux/sheet.html") <(masked "$sheets/windows/sheet.html"); then
    echo "the sheet of $answers differs between Linux and Windows" >&2
    exit 1
  fi
  rm -rf "$sheets/linux" "$sheets/windows"
done
rm -rf "$sheets"
