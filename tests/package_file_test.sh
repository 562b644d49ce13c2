#!/bin/sh
# The files that cmake/package_file.cmake prepares for the packages: texts
# for Windows get CR LF line ends, each line exactly once, whatever bytes they
# hold; the manual page for Debian is gzipped without name or time, so the
# same page always gives the same bytes.
# Run with: sh package_file_test.sh CMAKE SCRIPT
set -eu
cmake=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The input and the expected output, as printf formats.
text() {
  printf "$1" >"$work/in"
  printf "$2" >"$work/expected"
  "$cmake" -DMODE=text -DIN="$work/in" -DOUT="$work/out" -P "$script"
  if ! cmp -s "$work/out" "$work/expected"; then
    echo "text of '$1': expected '$2', got:"
    od -c "$work/out"
    failed=1
  fi
}
text 'a\nb\n' 'a\r\nb\r\n'
text 'a\r\nb\n' 'a\r\nb\r\n'
text '\n\n' '\r\n\r\n'
text 'no line end' 'no line end'
text 'x\ry\n' 'x\ry\r\n'
text '' ''
# What CMake itself would take apart: a list separator, backslashes,
# brackets, a variable reference, quotes.
text '1;2 C:\\tmp\\ [[a]] ${HOME} @x@ "q"\n' '1;2 C:\\tmp\\ [[a]] ${HOME} @x@ "q"\r\n'

printf '.TH X 1\nline\n' >"$work/page"
"$cmake" -DMODE=gzip -DGZIP=gzip -DIN="$work/page" -DOUT="$work/page.gz" -P "$script"
gzip -dc "$work/page.gz" | cmp -s - "$work/page" || { echo "gzip: not the page"; failed=1; }
# The header's flags (no name) and time: five zero bytes from the fourth on.
header=$(od -An -tx1 -j3 -N5 "$work/page.gz" | tr -d ' \n')
[ "$header" = 0000000000 ] || { echo "gzip: a name or a time in the header: $header"; failed=1; }
# The texts of the ZIP for Notepad, from the tree, by the rules of
# notepad_text.sh: the operator's guide and the manual of the Windows program
# as they are kept (README.txt and MANUAL.txt are their copies, CR LF
# already), and the licence given CR LF (LICENSE.txt).
source_dir=$(cd "$(dirname "$script")/.." && pwd)
rules=$source_dir/tests/notepad_text.sh
for kept in operator-guide.txt:README.txt windows-manual.txt:MANUAL.txt; do
  source=$source_dir/doc/${kept%%:*}
  packaged=$work/${kept#*:}
  "$cmake" -DMODE=text -DIN="$source" -DOUT="$packaged" -P "$script"
  cmp -s "$source" "$packaged" || { echo "doc/${kept%%:*} is not kept with CR LF"; failed=1; }
  sh "$rules" "$packaged" || failed=1
done
"$cmake" -DMODE=text -DIN="$source_dir/LICENSE" -DOUT="$work/LICENSE.txt" -P "$script"
sh "$rules" "$work/LICENSE.txt" || failed=1
# The Windows manual names every exit status of the program, one per line
# of its list ("    N   meaning"), and the status of Ctrl-C.
statuses=$(sed -n 's/^ *[a-z_]* = \([0-9]*\),.*/\1/p' "$source_dir/src/status/exit_status.h")
[ -n "$statuses" ] || { echo "no exit status found in exit_status.h"; failed=1; }
for n in $statuses; do
  grep -q "^    $n  *[a-z-]" "$work/MANUAL.txt" ||
    { echo "MANUAL.txt does not list exit status $n"; failed=1; }
done
cr=$(printf '\r')
grep -q "^    -1073741510$cr\$" "$work/MANUAL.txt" ||
  { echo "MANUAL.txt does not list the status of Ctrl-C"; failed=1; }
# The manual page: no warning of groff, and no word of its NAME line
# hyphenated (man hyphenates where nothing stops it), at any usual width.
page=$source_dir/doc/vtcollect.1
if command -v groff >/dev/null; then
  complaints=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$complaints" ] || { echo "groff warns on the manual page: $complaints"; failed=1; }
  for width in 60 70 78 80 90 100; do
    name=$(groff -man -Tascii -P-c -rLL=${width}n "$page" 2>/dev/null | col -b |
           sed -n '/^NAME/,/^SYNOPSIS/p')
    if printf '%s\n' "$name" | grep -q '[A-Za-z]-$'; then
      echo "the NAME line of the manual page is hyphenated at $width columns:"
      printf '%s\n' "$name"
      failed=1
    fi
  done
else
  echo "groff is missing: the manual page is not rendered"
fi
exit $failed
