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
# The texts of the ZIP for Notepad, from the tree: the operator's guide as
# it is kept (README.txt is its copy) and the manual page rendered as text,
# by the rules of notepad_text.sh.
source_dir=$(cd "$(dirname "$script")/.." && pwd)
rules=$source_dir/tests/notepad_text.sh
guide=$source_dir/doc/operator-guide.txt
"$cmake" -DMODE=text -DIN="$guide" -DOUT="$work/README.txt" -P "$script"
cmp -s "$guide" "$work/README.txt" || { echo "the guide is not kept with CR LF"; failed=1; }
sh "$rules" "$work/README.txt" || failed=1
if command -v groff >/dev/null; then
  "$cmake" -DMODE=manual -DGROFF=groff -DIN="$source_dir/doc/vtcollect.1" -DOUT="$work/MANUAL.txt" \
    -P "$script" || failed=1
  sh "$rules" "$work/MANUAL.txt" || failed=1
  # Ragged right: words stand one blank apart (two only in the examples
  # and after the tag of a list item).
  spaced=$(grep -c '[a-z,;]  [a-z]' "$work/MANUAL.txt" || true)
  [ "$spaced" -eq 0 ] || { echo "MANUAL.txt is justified: $spaced lines with double blanks"; failed=1; }
else
  echo "groff is missing: the manual page is not rendered"
fi
exit $failed
