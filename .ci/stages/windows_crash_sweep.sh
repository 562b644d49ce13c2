#!/usr/bin/env bash
# The crash and fault sweep of the commit (crash_sweep.sh) against the
# Windows executable under wine. Under wine the program's process makes the
# writes and the flushes (FlushFileBuffers: fsync) itself, but the wineserver
# creates, renames, links and removes its files on its behalf: the program
# sends it a request through a pipe, each request between two changes of the
# signal mask (rt_sigprocmask). So:
#  1. SIGKILL is injected into the program's process at the first
#     rt_sigprocmask of a request: the request (and every later one) is not
#     made, every earlier one is done. Each request from the first flush of
#     a temporary to the end of the run is a kill point, and every fourth one
#     of those before (VTCOLLECT_WINE_SAMPLE=1 takes them all): every state
#     of the directory a kill can leave. The phase is read on the disk: no
#     record, or one with "undo", must be recovered to exactly A; a record
#     without it to exactly B. A dry run changes nothing, the run with no
#     answers recovers, the third run ends with exactly its files over it.
#  2. EIO is injected into the wineserver (strace attached to it for one
#     run) at each link, rename and removal of the program's files, and into
#     the program's own fsync calls: status 1 and A, or status 0 or 5 and B.
#  3. EIO at the first, a middle and the last rename of the commit in the
#     wineserver, then SIGKILL of the program at each later request after
#     which the directory may differ: A once "undo" is in the record.
#  4. The flushes, on the trace of one run of the program and the wineserver
#     together, ordered by time: each temporary and the record flushed before
#     it is renamed, "undo" flushed before a file is put back.
# What wine cannot show: the flush of the names (Windows writes each rename
# through, MOVEFILE_WRITE_THROUGH; wine ignores the flag and the program has
# no directory to flush), and other accounts (the Windows build takes every
# file for the runner's own; wine keeps no owners).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
source .ci/install.sh
source .ci/crash_sweep_lib.sh

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
install_missing g++-mingw-w64-x86-64-posix=x86_64-w64-mingw32-g++-posix wine64="$wine" strace=strace
# An executable named in VTCOLLECT_WINDOWS_PROGRAM is taken as it is.
if [ -z "${VTCOLLECT_WINDOWS_PROGRAM:-}" ]; then
  cmake --preset windows > /dev/null
  cmake --build --preset windows -j2 > /dev/null
fi
exe=$(realpath "${VTCOLLECT_WINDOWS_PROGRAM:-build/windows/vtcollect.exe}")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vtcollect-wine-sweep.XXXXXX")
WINEPREFIX=$scratch/prefix
export WINEPREFIX WINEDEBUG=-all
mkdir "$WINEPREFIX"
server_pid=""
cleanup() {
  # The wineserver ends its clients (winedevice.exe) with it.
  "$wineserver" -k 2> /dev/null || true
  [ -z "$server_pid" ] || wait "$server_pid" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
# A wineserver of our own in the foreground, kept for the whole stage: its
# process id is known, for strace to attach to.
"$wineserver" -f -p &
server_pid=$!
"$wine" wineboot -i > "$scratch/boot.log" 2>&1 || { cat "$scratch/boot.log" >&2; exit 1; }

earlier_answers=$(realpath examples/phichi_falling.answers)
answers=$(realpath examples/omega_100_300K.answers)
third_answers > "$scratch/third.answers"
third=$scratch/third.answers

# run DIR INPUT TRACE [STRACE OPTIONS] [-- PROGRAM ARGUMENTS]: as in
# crash_sweep.sh, the program's process under strace.
run() {
  local dir=$1 input=$2 trace=$3 options=() arguments=()
  shift 3
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && arguments=("$@")
  status=0
  (cd "$dir" && timeout 60 strace -f -qq -y -s 64 -o "$trace" "${options[@]}" \
     "$wine" "$exe" "${arguments[@]}" < "$input" > "$scratch/out" 2> "$scratch/err") 2> /dev/null ||
    status=$?
  # The wineserver closes the handles of a process that ended a moment
  # later: the lock file, deleted on close, is the last thing it removes.
  local wait
  for wait in {1..250}; do
    [ -e "$dir/vtcollect-run.lock" ] || break
    sleep 0.02
  done
}
reset() {
  rm -rf "$1"
  cp -a "$2" "$1"
}
# strace attached to the wineserver, with OPTIONS, until server_detach.
server_attach() {
  strace -f -qq -y -s 64 -p "$server_pid" "$@" 2> /dev/null &
  tracer=$!
  until [ "$(awk '/^TracerPid:/ { print $2 }' "/proc/$server_pid/status")" != 0 ]; do sleep 0.05; done
}
server_detach() {
  kill -INT "$tracer"
  wait "$tracer" 2> /dev/null || true
}

mkdir "$scratch/earlier"
(cd "$scratch/earlier" && "$wine" "$exe" < "$earlier_answers" > /dev/null 2>&1)
for pair in complete:earlier third_a:earlier third_b:complete; do
  cp -a "$scratch/${pair#*:}" "$scratch/${pair%:*}"
  input=$answers
  [ "${pair%:*}" = complete ] || input=$third
  (cd "$scratch/${pair%:*}" && "$wine" "$exe" < "$input" > /dev/null 2>&1)
done
declare -A set=([A]="$(snapshot "$scratch/earlier")" [B]="$(snapshot "$scratch/complete")")
declare -A third_over=([A]="$(snapshot "$scratch/third_a")" [B]="$(snapshot "$scratch/third_b")")
[ "${set[A]}" != "${set[B]}" ] || { echo "wine crash sweep: the two runs wrote the same files" >&2; exit 1; }

# One run traced, the program and the wineserver together (ordered by time).
reset "$scratch/traced" "$scratch/earlier"
server_attach -ttt -o "$scratch/trace.server"
run "$scratch/traced" "$answers" "$scratch/trace" -ttt
server_detach
[ "$status" = 0 ] || { echo "wine crash sweep: the traced run ended with status $status" >&2; exit 1; }
merge_traces() {  # the two traces $1 $2, by time, without the times
  sort -s -t' ' -k2,2n <(sed -E 's/^([0-9]+) +/\1 /' "$1") <(sed -E 's/^([0-9]+) +/\1 /' "$2") |
    sed -E 's/^([0-9]+) [0-9.]+ /\1  /'
}
merge_traces "$scratch/trace" "$scratch/trace.server" > "$scratch/trace.both"
check_flushes "$scratch/trace.both" "$scratch/traced" files > "$scratch/flushes" ||
  fail "the commit's flushes: $(cat "$scratch/flushes")"
# The kill points, as "LINE K": the first rt_sigprocmask of a request (the
# mask it changes was empty), K its rank among the program's rt_sigprocmask
# calls, for each request after which the directory may differ: the first,
# and each after a request whose handling changed a name in the directory
# or after a write to a file there. Every state a kill can leave is so
# reached once; the requests in between leave the same one.
requests() {  # the merged trace $1 of a run in $2; $3 the program's own trace
  awk -v main="$(head -1 "$3" | cut -d' ' -f1)" -v dir="$2/" '
    function changes(   call, fd) {
      if (!index($0, dir)) return 0
      call = $2; sub(/\(.*/, "", call)
      if (call ~ /^(link|linkat|rename|renameat2?|unlink|unlinkat|mkdir|rmdir|chmod|fchmod|ftruncate)$/)
        return $0 !~ /= -1 /
      if (call ~ /^open(at)?$/) return /O_CREAT/ && $0 !~ /= -1 /
      if (call ~ /^(write|pwrite64|writev)$/) { fd = $0; sub(/^[^<]*</, "", fd); return index(fd, dir) == 1 }
      return 0
    }
    changes() { changed = 1 }
    $1 == main && / rt_sigprocmask\(/ {
      k++
      if (/ rt_sigprocmask\(SIG_BLOCK, \[[^]]*\], \[\], / && (changed || k == 1)) { print NR, k; changed = 0 }
    }' "$1"
}
requests "$scratch/trace.both" "$scratch/traced" "$scratch/trace" > "$scratch/requests"

# The phase of a kill, read on the disk ($1, its snapshot $2): a record
# without "undo" is finished (B), one with it undone (A); without a record
# the files must already be one set or the other, beside leftovers.
phase_on_disk() {
  if has_record "$2"; then
    if grep -qx 'undo' "$1/.vtcollect-commit"; then echo A; else echo B; fi
  elif [ "$(without_temporaries "$2")" = "${set[B]}" ]; then
    echo B
  else
    echo A
  fi
}
# after_fault DIR WHAT EXPECTED KEY: as in crash_sweep.sh.
after_fault() {
  local dir=$1 what=$2 expected=$3 key=$4 before=$now got result leftover state
  # Once for each state a fault leaves, as in crash_sweep.sh.
  state=$expected:$(state_of "$before")
  if [ -n "${seen_states[$state]:-}" ]; then
    count "$key; the same state as an earlier fault"
    return
  fi
  seen_states[$state]=$what
  run "$dir" "$answers" /dev/null -e trace=none -- --dry-run
  [ "$status" = 0 ] || fail "$what: the dry run after it ended with status $status"
  [ "$(snapshot "$dir")" = "$before" ] || fail "$what: the dry run changed the directory"
  run "$dir" /dev/null /dev/null -e trace=none
  got=$(snapshot "$dir")
  [ "$status" = 12 ] || fail "$what: the recovery ended with status $status: $(head -3 "$scratch/err")"
  judge_recovery "$got" "${set[$expected]}" "$expected" "$before" "$scratch/err" "$what"
  run "$dir" "$third" /dev/null -e trace=none
  [ "$status" = 0 ] || fail "$what: the third run ended with status $status: $(head -3 "$scratch/err")"
  [ "$(snapshot "$dir")" = "${third_over[$expected]}" ] ||
    fail "$what: the third run did not leave exactly its files over $expected"
  count "$key; recovery: $result"
}

# 1. SIGKILL at requests of the program to the wineserver.
start=$SECONDS
points=0
while read -r line k; do
  dir=$scratch/kill
  reset "$dir" "$scratch/earlier"
  run "$dir" "$answers" /dev/null -e trace=rt_sigprocmask -e inject=rt_sigprocmask:signal=SIGKILL:when="$k"
  [ "$status" = 137 ] || fail "killed at request (rt_sigprocmask #$k): status $status"
  now=$(snapshot "$dir")
  phase=$(phase_on_disk "$dir" "$now")
  if has_record "$now"; then state="a commit record"; else state="no record"; fi
  [ "$now" != "${set[B]}" ] || state="B"
  [ "$now" != "${set[A]}" ] || state="A untouched"
  after_fault "$dir" "killed at rt_sigprocmask #$k" "$phase" "kill at a request: $state"
  points=$((points + 1))
done < "$scratch/requests"
kill_seconds=$((SECONDS - start))

# 2. EIO in the wineserver at each link, rename and removal, and at the
# program's fsync calls.
start=$SECONDS
reset "$scratch/traced" "$scratch/earlier"
server_attach -o "$scratch/trace.server" -e trace=link,rename,unlink
run "$scratch/traced" "$answers" /dev/null -e trace=none
server_detach
# "NAME RANK CALL" for the calls on the program's files (the wineserver
# also saves the registry), RANK among the calls of that name.
awk -v dir="$scratch/traced/" '{
    name = $2; sub(/\(.*/, "", name); rank[name]++
    if (index($0, dir)) { call = $0; sub(/^[0-9]+ +/, "", call); print name, rank[name], call }
  }' "$scratch/trace.server" > "$scratch/server_calls"
# The commit's: from the first backup link to the record's removal (the
# wineserver also removes the run's lock file and its probe of the
# directory, which are no part of the commit).
error_points=()
in_commit=""
while read -r name rank call; do
  [ "$name" = link ] && in_commit=1
  [ -n "$in_commit" ] && error_points+=("server $name $rank")
  [[ $name != unlink || $call != *'/.vtcollect-commit")'* ]] || break
done < "$scratch/server_calls"
for ((k = 1; k <= $(grep -c -E '^[0-9]+ +([0-9.]+ +)?fsync\(' "$scratch/trace"); k++)); do
  error_points+=("program fsync $k")
done
for point in "${error_points[@]}"; do
  read -r where name k <<<"$point"
  dir=$scratch/error
  reset "$dir" "$scratch/earlier"
  if [ "$where" = server ]; then
    server_attach -o /dev/null -e trace="$name" -e inject="$name":error=EIO:when="$k"
    run "$dir" "$answers" /dev/null -e trace=none
    server_detach
  else
    run "$dir" "$answers" /dev/null -e trace="$name" -e inject="$name":error=EIO:when="$k"
  fi
  now=$(snapshot "$dir")
  if [ "$status" = 1 ] && [ "$(without_temporaries "$now")" = "${set[A]}" ] && ! has_record "$now"; then
    expected=A
  elif { [ "$status" = 0 ] || [ "$status" = 5 ]; } && [ "$(without_temporaries "$now" |
       grep -v -E '(^| )\.vtcollect-commit( |$)')" = "${set[B]}" ]; then
    expected=B
  else
    fail "EIO at the $where's $name #$k: status $status, $(diff <(echo "$now") <(echo "${set[A]}") | tr '\n' ' ')"
    continue
  fi
  after_fault "$dir" "EIO at the $where's $name #$k" "$expected" "EIO in the $where's $name: status $status"
done
error_seconds=$((SECONDS - start))

# 3. EIO at three renames of the commit in the wineserver, then SIGKILL of the
# program at each later request.
start=$SECONDS
undo_points=0
# The renames of temporaries over their targets (not the record's).
commit_renames=$(grep -c -E '^rename [0-9]+ rename\(".*\.vtcollect-[A-Za-z0-9]{6}", "[^"]*/[A-Za-z_][^"/]*"' \
  "$scratch/server_calls" || true)
first_rank=$(grep -m1 -E '^rename [0-9]+ rename\(".*\.vtcollect-[A-Za-z0-9]{6}", "[^"]*/[A-Za-z_][^"/]*"' \
  "$scratch/server_calls" | cut -d' ' -f2)
# The first, a middle and the last rename: each takes a minute under wine.
for r in $(printf '%s\n' "$first_rank" $((first_rank + commit_renames / 2)) \
             $((first_rank + commit_renames - 1)) | sort -un); do
  reset "$scratch/undone" "$scratch/earlier"
  server_attach -ttt -o "$scratch/trace.undo.server" -e inject=rename:error=EIO:when="$r"
  run "$scratch/undone" "$answers" "$scratch/trace.undo" -ttt
  server_detach
  merge_traces "$scratch/trace.undo" "$scratch/trace.undo.server" > "$scratch/trace.undo.both"
  undo=$(grep -n -m1 -E '^[0-9]+ +(p?write[v0-9]*)\(.*"undo\\n"' "$scratch/trace.undo.both" | cut -d: -f1 || true)
  if [ -z "$undo" ]; then
    fail "EIO at the wineserver's rename #$r: no \"undo\" appended to the record"
    continue
  fi
  check_flushes "$scratch/trace.undo.both" "$scratch/undone" files > "$scratch/flushes" ||
    fail "EIO at rename #$r: the flushes: $(cat "$scratch/flushes")"
  # From the request that ended in the error (the last before "undo") on.
  requests "$scratch/trace.undo.both" "$scratch/undone" "$scratch/trace.undo" > "$scratch/undo_requests"
  from=$(awk -v u="$undo" '$1 < u { l = $1 } END { print l }' "$scratch/undo_requests")
  while read -r line k; do
    [ "$line" -ge "$from" ] || continue
    dir=$scratch/kill
    reset "$dir" "$scratch/earlier"
    server_attach -o /dev/null -e trace=rename -e inject=rename:error=EIO:when="$r"
    run "$dir" "$answers" /dev/null -e trace=rt_sigprocmask -e inject=rt_sigprocmask:signal=SIGKILL:when="$k"
    server_detach
    [ "$status" = 137 ] || fail "EIO at rename #$r, killed at rt_sigprocmask #$k: status $status"
    now=$(snapshot "$dir")
    phase=$(phase_on_disk "$dir" "$now")
    after_fault "$dir" "EIO at rename #$r, killed at rt_sigprocmask #$k" "$phase" \
      "EIO at a rename, kill $([ "$phase" = B ] && echo before || echo after) \"undo\" is in the record"
    undo_points=$((undo_points + 1))
  done < "$scratch/undo_requests"
done
undo_seconds=$((SECONDS - start))

echo "wine crash sweep: $points requests killed at, one for each state they leave (${kill_seconds}s); ${#error_points[@]} errors (${error_seconds}s); $undo_points kill points after EIO at each" \
  "of 3 of the $commit_renames renames (${undo_seconds}s)"
print_table
[ "$failures" = 0 ] || { echo "wine crash sweep: $failures faults" >&2; exit 1; }
echo "wine crash sweep: 0 faults"
