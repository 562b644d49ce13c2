#!/bin/sh
# function_lengths on the fixture: every length and every fault as counted
# by hand. Arguments: the checker, this folder.
set -- "$1" "$2" --limit 2 --allow holder --allow stale
listed=$("$1" --list 1 "$2" "$3" "$4" "$5" "$6" "$7" "$8" 2>/dev/null)
faults=$("$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" 2>&1 >/dev/null; echo "status $?")
printf '%s\n%s\n' "$listed" "$faults" | diff "$2/expected.txt" - &&
  echo "function_lengths counts the fixture as expected"
