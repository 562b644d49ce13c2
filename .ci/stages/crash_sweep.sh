#!/usr/bin/env bash
# Crash and fault sweep of the commit, with strace on the program built by
# .ci/run. The omega example runs over a phi/chi run's files:
#  1. killed (SIGKILL) at every system call of the run in turn: the directory
#     must hold the earlier set (perhaps with temporaries, no record), or the
#     record of a commit cut off, or the complete new set; a dry run then
#     changes nothing, and the next run ends with status 0 and the complete
#     set, nothing beside it;
#  2. an error (EIO) injected into each system call from the commit's first
#     backup link to the end: status 1 and the earlier set exactly; status 5
#     and the complete set (the last flush of the directory); or status 0 and
#     the complete set, with at most a backup or the record that the next run
#     removes. The next run again ends with the complete set alone.
# A table of the outcomes is printed; any other outcome fails the stage. (The
# order of the flushes and renames is checked on a trace by the test suite:
# Commit.FlushesComeBeforeAndAfterTheRenames.)
set -euo pipefail
cd "$(dirname "$0")/../.."

program=$(realpath "${VTCOLLECT_PROGRAM:-build/default/vtcollect}")
earlier_answers=$(realpath examples/phichi_falling.answers)
answers=$(realpath examples/omega_100_300K.answers)
command -v strace >/dev/null || { echo "crash sweep: strace is missing" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vtcollect-sweep.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Every entry of a directory with its mode and bytes, one line each.
snapshot() {
  (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f %m\n' | sort &&
    find . -mindepth 1 -maxdepth 1 -type f -exec md5sum {} + | sed 's|  \./| |' | sort -k2)
}

mkdir "$scratch/earlier"
(cd "$scratch/earlier" && "$program" < "$earlier_answers" > /dev/null 2>&1 && chmod 755 manip.kccd)
cp -a "$scratch/earlier" "$scratch/complete"
(cd "$scratch/complete" && "$program" < "$answers" > /dev/null 2>&1)
earlier=$(snapshot "$scratch/earlier")
complete=$(snapshot "$scratch/complete")

# The system calls of one run over the earlier files: name and how many.
cp -a "$scratch/earlier" "$scratch/traced"
(cd "$scratch/traced" && strace -f -qq -o "$scratch/trace" "$program" < "$answers" > /dev/null 2>&1)
calls() {  # the calls of the trace from line $1 on, as "name k" (k: the call's rank among its name's)
  sed -E 's/^[0-9]+ +([a-z_0-9]+)\(.*/\1/; t; s/.*//' "$scratch/trace" |
    awk -v from="$1" '$1 != "" { rank[$1]++; if (NR >= from) print $1, rank[$1] }'
}
commit_start=$(grep -n -m1 -E '^[0-9]+ +link\(' "$scratch/trace" | cut -d: -f1)
total=$(calls 1 | wc -l)

declare -A outcomes
failures=0
fail() {
  echo "crash sweep: $*" >&2
  failures=$((failures + 1))
}

# The next run after a fault: a dry run changes nothing, then a run ends
# normally with the complete set alone.
next_runs() {
  local dir=$1 what=$2 before
  before=$(snapshot "$dir")
  (cd "$dir" && timeout 20 "$program" --dry-run < "$answers" > /dev/null 2> "$scratch/dry_err") ||
    fail "$what: the dry run after it failed"
  [ "$(snapshot "$dir")" = "$before" ] || fail "$what: the dry run changed the directory"
  (cd "$dir" && timeout 20 "$program" < "$answers" > /dev/null 2> "$scratch/next_err") ||
    fail "$what: the next run failed: $(cat "$scratch/next_err")"
  [ "$(snapshot "$dir")" = "$complete" ] || fail "$what: the next run did not leave the complete set"
}

# 1. SIGKILL at each call.
start=$SECONDS
while read -r name k; do
  dir="$scratch/kill"
  rm -rf "$dir"
  cp -a "$scratch/earlier" "$dir"
  status=0
  # (The shell's own line about the killed job is not wanted either.)
  (cd "$dir" && timeout 20 strace -f -qq -o /dev/null -e trace="$name" \
     -e inject="$name":signal=SIGKILL:when="$k" "$program" < "$answers" > /dev/null 2>&1) 2> /dev/null ||
    status=$?
  now=$(snapshot "$dir")
  if [ "$now" = "$earlier" ]; then
    outcome="earlier set"
  elif [ "$now" = "$complete" ]; then
    outcome="complete set"
  elif grep -q '^\.vtcollect-commit ' <<< "$now"; then
    outcome="commit record: finished by the next run"
  elif [ "$(grep -v -E '(^| )[^ ]+\.vtcollect-[A-Za-z0-9]{6}( |$)' <<< "$now")" = "$earlier" ]; then
    outcome="earlier set and temporaries named by the next run"
  else
    outcome="FAULT"
    fail "killed at $name #$k (status $status): neither set"
  fi
  [ "$status" = 137 ] || [ "$status" = 0 ] || fail "killed at $name #$k: status $status"
  [ "$status" = 0 ] && outcome="$outcome (call not reached)"
  outcomes["kill: $outcome"]=$((${outcomes["kill: $outcome"]:-0} + 1))
  next_runs "$dir" "killed at $name #$k"
done < <(calls 1)
kill_seconds=$((SECONDS - start))

# 2. An error injected into each call of the commit.
start=$SECONDS
while read -r name k; do
  dir="$scratch/error"
  rm -rf "$dir"
  cp -a "$scratch/earlier" "$dir"
  status=0
  (cd "$dir" && timeout 20 strace -f -qq -o /dev/null -e trace="$name" \
     -e inject="$name":error=EIO:when="$k" "$program" < "$answers" > /dev/null 2>&1) || status=$?
  now=$(snapshot "$dir")
  if [ "$status" = 1 ] && [ "$now" = "$earlier" ]; then
    outcome="status 1, earlier set"
  elif [ "$status" = 5 ] && [ "$now" = "$complete" ]; then
    outcome="status 5, complete set"
  elif [ "$status" = 0 ] && [ "$now" = "$complete" ]; then
    outcome="status 0, complete set"
  elif [ "$status" = 0 ] &&
       [ "$(grep -v -E '(^| )([^ ]+\.vtcollect-[A-Za-z0-9]{6}|\.vtcollect-commit)( |$)' <<< "$now")" = "$complete" ]; then
    outcome="status 0, complete set, a backup or the record left for the next run"
  else
    outcome="FAULT"
    fail "EIO at $name #$k: status $status and neither set"
  fi
  outcomes["error: $outcome"]=$((${outcomes["error: $outcome"]:-0} + 1))
  next_runs "$dir" "EIO at $name #$k"
done < <(calls "$commit_start")
error_seconds=$((SECONDS - start))

echo "crash sweep: $total system calls killed at (${kill_seconds}s), errors injected from the commit's first link on (${error_seconds}s)"
for key in "${!outcomes[@]}"; do printf '  %5d  %s\n' "${outcomes[$key]}" "$key"; done | sort -k2
[ "$failures" = 0 ] || { echo "crash sweep: $failures faults" >&2; exit 1; }
