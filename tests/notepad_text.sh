#!/bin/sh
# Checks texts meant for Notepad on the operator's PC (the ZIP's README.txt
# and MANUAL.txt): ASCII only, every line ended by CR LF, at most 78
# columns, no Markdown, no word split across two lines.
# Run with: sh notepad_text.sh FILE...   Each fault is printed; the status is
# 1 when there is one.
set -eu
failed=0
for file in "$@"; do
  if [ ! -s "$file" ]; then
    echo "$file: empty or missing"
    failed=1
    continue
  fi
  # The last byte ends a line.
  if [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" != '\n' ]; then
    echo "$file: the last line has no line end"
    failed=1
  fi
  LC_ALL=C awk -v file="$file" '
    function fault(what) { printf "%s:%d: %s: %s\n", file, FNR, what, line; bad = 1 }
    {
      line = $0
      if (sub(/\r$/, "", line) == 0) fault("no CR LF")
      if (line ~ /\r/) fault("a CR inside the line")
      if (line ~ /[^ -~]/) fault("a byte outside printable ASCII")
      if (length(line) > 78) fault("more than 78 columns")
      if (line ~ /`|\*\*|\]\(|^ *#+ |^ *```|^ *\|.*\| *$|^ *(===+|---+) *$/) fault("Markdown")
      # A word split over two lines: a letter and a hyphen at the end, the
      # next line going on with a small letter.
      if (split_word != "" && line ~ /^ *[a-z]/) fault("goes on with the word " split_word)
      split_word = ""
      if (line ~ /[A-Za-z]-$/) { split_word = line; sub(/.* /, "", split_word) }
    }
    END { exit bad }
  ' "$file" || failed=1
done
exit $failed
