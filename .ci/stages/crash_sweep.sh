#!/usr/bin/env bash
# Crash and fault sweep of the commit, with strace on the program built by
# .ci/run, held to the commit's protocol as src/files/commit_record.h tells
# it. A run with the omega example (set B) goes over a phi/chi run's files
# (set A); a third run (set C) follows every recovery.
#  1. Killed (SIGKILL) at every system call of the run in turn. Right after
#     the kill the directory holds A (perhaps with temporaries), a commit
#     record or B, and a dry run changes nothing. Then a run with no answers
#     (status 12 at the first question) does the recovery alone: it must give
#     exactly A when the kill came before the record was published (the
#     temporaries of the killed run left, named, until a run ends normally),
#     exactly B after. A run with the third answers then ends with status 0
#     and exactly the third set over the recovered one, nothing beside it.
#  2. An error (EIO) injected into each call from the commit's first backup
#     link on: status 1 and A, status 5 or 0 and B (at most a backup or the
#     record left; with status 5, a failed last flush, the record and the
#     backups stay for the next run); the recovery and the third run as
#     above.
#  3. EIO at each rename of the commit, then SIGKILL at each later call of
#     that run that follows a change of the directory or of a file in it, up
#     to the record's removal (the calls named rename excepted: strace
#     injects one thing per call name; the call before each stands for it):
#     A once "undo" was appended to the record, B before.
#  4. A recovery over another account's files (nobody), in a sticky
#     directory and in a plain one that account owns: a run of root acts on
#     no record or name of nobody's, and nobody's acts on no record of
#     root's, byte for byte and owner for owner; the owner's own run recovers.
#  5. A damaged record (cut short, or one byte changed): status 1 before the
#     first question, and nothing changes.
#  6. The flushes, on the trace of every run that is not killed: see
#     check_flushes in .ci/crash_sweep_lib.sh (a missing fsync changes
#     nothing that a SIGKILL shows; the trace shows it).
# The runs after a fault (dry run, recovery, third run) are made once for
# each state a fault leaves: a later fault that leaves the same names (but
# for their random part), modes, owners and bytes (but for the record's, which
# follow from the names) gets the same runs from the same program.
# A table of the outcomes is printed; any other outcome fails the stage.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
source .ci/install.sh
source .ci/crash_sweep_lib.sh
install_missing strace=strace
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vtcollect-sweep.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM
chmod 755 "$scratch"  # the other account's runs work below it

# A copy another account can run too.
mkdir "$scratch/bin"
install -m 755 "${VTCOLLECT_PROGRAM:-build/default/vtcollect}" "$scratch/bin/vtcollect"
program=$scratch/bin/vtcollect
earlier_answers=$(realpath examples/phichi_falling.answers)
answers=$(realpath examples/omega_100_300K.answers)
third_answers > "$scratch/third.answers"
third=$scratch/third.answers
other=nobody

# run DIR USER INPUT TRACE [STRACE OPTIONS] [-- PROGRAM ARGUMENTS]: the program in DIR as USER ("" for
# the runner) under strace; its status in $status, its output in
# $scratch/out and $scratch/err. TRACE /dev/null with "-e trace=NAME" for a run only killed.
run() {
  local dir=$1 user=$2 input=$3 trace=$4 options=() arguments=()
  shift 4
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && arguments=("$@")
  status=0
  (cd "$dir" && timeout 20 strace -f -qq -y -s 64 ${user:+-u "$user"} -o "$trace" "${options[@]}" \
     "$program" "${arguments[@]}" < "$input" > "$scratch/out" 2> "$scratch/err") 2> /dev/null || status=$?
}
# A fresh directory DIR holding the files of TEMPLATE.
reset() {
  rm -rf "$1"
  cp -a "$2" "$1"
}

mkdir "$scratch/earlier"
(cd "$scratch/earlier" && "$program" < "$earlier_answers" > /dev/null 2>&1 && chmod 755 manip.kccd)
for pair in complete:earlier third_a:earlier third_b:complete; do
  cp -a "$scratch/${pair#*:}" "$scratch/${pair%:*}"
  input=$answers
  [ "${pair%:*}" = complete ] || input=$third
  (cd "$scratch/${pair%:*}" && "$program" < "$input" > /dev/null 2>&1)
done
declare -A set=([A]="$(snapshot "$scratch/earlier")" [B]="$(snapshot "$scratch/complete")")
declare -A third_over=([A]="$(snapshot "$scratch/third_a")" [B]="$(snapshot "$scratch/third_b")")
[ "${set[A]}" != "${set[B]}" ] || { echo "crash sweep: the two runs wrote the same files" >&2; exit 1; }

# The run over the earlier files, traced: where its record is published.
reset "$scratch/traced" "$scratch/earlier"
run "$scratch/traced" "" "$answers" "$scratch/trace"
[ "$status" = 0 ] || { echo "crash sweep: the traced run ended with status $status" >&2; exit 1; }
check_flushes "$scratch/trace" "$scratch/traced" names > "$scratch/flushes" ||
  fail "the commit's flushes: $(cat "$scratch/flushes")"
published=$(published_at "$scratch/trace")
[ "$published" -gt 0 ] || { echo "crash sweep: the traced run published no record" >&2; exit 1; }
commit_start=$(grep -n -m1 -E '^[0-9]+ +link\(' "$scratch/trace" | cut -d: -f1)
total=$(trace_calls "$scratch/trace" 1 | wc -l)

# The state right after a fault, as today's sweep has always told it.
right_after() {
  local now=$1
  if [ "$now" = "${set[A]}" ]; then echo "A"
  elif [ "$now" = "${set[B]}" ]; then echo "B"
  elif has_record "$now"; then echo "a commit record"
  elif [ "$(without_temporaries "$now")" = "${set[A]}" ]; then echo "A and temporaries"
  elif [ "$(without_temporaries "$now")" = "${set[B]}" ]; then echo "B and a backup"
  else echo "neither set"
  fi
}

# after_fault DIR WHAT EXPECTED USER TABLE-KEY: the runs after a fault in
# DIR, whose snapshot right after it is $now. A dry run changes nothing; a run with no answers recovers EXPECTED
# (A or B) alone; a run with the third answers ends with exactly the third
# set over it. USER: the account of the runs ("" for the runner).
after_fault() {
  local dir=$1 what=$2 expected=$3 user=$4 key=$5 before=$now got result leftover state
  # A fault that left the same state as an earlier one, but for the random
  # part of the names and the record's bytes that follow from them, leaves
  # the runs after it nothing new to show: they are not repeated.
  state=$user:$expected:$(state_of "$before")
  if [ -n "${seen_states[$state]:-}" ]; then
    count "$key; the same state as an earlier fault"
    return
  fi
  seen_states[$state]=$what
  run "$dir" "$user" "$answers" /dev/null -e trace=none -- --dry-run
  [ "$status" = 0 ] || fail "$what: the dry run after it ended with status $status"
  [ "$(snapshot "$dir")" = "$before" ] || fail "$what: the dry run changed the directory"

  run "$dir" "$user" /dev/null "$scratch/trace.recovery"
  got=$(owner_free "$(snapshot "$dir")")
  [ "$status" = 12 ] || fail "$what: the recovery ended with status $status: $(head -3 "$scratch/err")"
  judge_recovery "$got" "$(owner_free "${set[$expected]}")" "$expected" "$before" "$scratch/err" "$what"
  check_flushes "$scratch/trace.recovery" "$dir" names > "$scratch/flushes" ||
    fail "$what: the recovery's flushes: $(cat "$scratch/flushes")"

  run "$dir" "$user" "$third" "$scratch/trace.third"
  [ "$status" = 0 ] || fail "$what: the third run ended with status $status: $(head -3 "$scratch/err")"
  [ "$(owner_free "$(snapshot "$dir")")" = "$(owner_free "${third_over[$expected]}")" ] ||
    fail "$what: the third run did not leave exactly its files over $expected"
  check_flushes "$scratch/trace.third" "$dir" names > "$scratch/flushes" ||
    fail "$what: the third run's flushes: $(cat "$scratch/flushes")"
  count "$key; recovery: $result"
}
# The owner column of a snapshot, for a comparison where the account varies.
owner_free() { sed -E 's/^([^ ]+ [0-7]+) [0-9]+$/\1/' <<<"$1"; }

# 1. SIGKILL at each call.
start=$SECONDS
while read -r line name k; do
  dir=$scratch/kill
  reset "$dir" "$scratch/earlier"
  run "$dir" "" "$answers" /dev/null -e trace="$name" -e inject="$name":signal=SIGKILL:when="$k"
  [ "$status" = 137 ] || [ "$status" = 0 ] || fail "killed at $name #$k: status $status"
  phase=A
  # (Status 0: a call strace does not see, as the first execve.)
  [ "$line" -gt "$published" ] || [ "$status" = 0 ] && phase=B
  now=$(snapshot "$dir")
  state=$(right_after "$now")
  [ "$state" != "neither set" ] || fail "killed at $name #$k: neither set"
  ! { [ "$phase" = A ] && has_record "$now"; } ||
    fail "killed at $name #$k: a record before the call that publishes it"
  after_fault "$dir" "killed at $name #$k" "$phase" "" \
    "kill $([ "$phase" = A ] && echo before || echo after) the record is published: $state"
done < <(trace_calls "$scratch/trace" 1)
kill_seconds=$((SECONDS - start))

# 2. EIO injected into each call of the commit.
start=$SECONDS
while read -r line name k; do
  dir=$scratch/error
  reset "$dir" "$scratch/earlier"
  run "$dir" "" "$answers" "$scratch/trace.error" -e inject="$name":error=EIO:when="$k"
  now=$(snapshot "$dir")
  case "$status:$(right_after "$now")" in
    1:A | 1:"A and temporaries") expected=A ;;
    5:B | 0:B) expected=B ;;
    0:"B and a backup" | 0:"a commit record" | 5:"a commit record") expected=B ;;
    *) expected=""; fail "EIO at $name #$k: status $status and $(right_after "$now")" ;;
  esac
  check_flushes "$scratch/trace.error" "$dir" names > "$scratch/flushes" ||
    fail "EIO at $name #$k: the flushes: $(cat "$scratch/flushes")"
  [ -n "$expected" ] &&
    after_fault "$dir" "EIO at $name #$k" "$expected" "" "EIO: status $status, $(right_after "$now")"
done < <(trace_calls "$scratch/trace" "$commit_start")
error_seconds=$((SECONDS - start))

# 3. EIO at the k-th rename of the commit, then SIGKILL at each later call.
start=$SECONDS
renames=$(awk -v p="$published" 'NR > p && /^[0-9]+ +rename\(/' "$scratch/trace" | wc -l)
first_rank=$(($(awk -v p="$published" 'NR <= p && /^[0-9]+ +rename\(/' "$scratch/trace" | wc -l) + 1))
undo_points=0
for ((r = first_rank; r < first_rank + renames; r++)); do
  reset "$scratch/undone" "$scratch/earlier"
  run "$scratch/undone" "" "$answers" "$scratch/trace.undo" -e inject=rename:error=EIO:when="$r"
  failed=$(grep -n -m1 -E '^[0-9]+ +rename\(.*= -1 EIO' "$scratch/trace.undo" | cut -d: -f1)
  undo=$(grep -n -m1 -E '^[0-9]+ +write\(.*"undo\\n"' "$scratch/trace.undo" | cut -d: -f1 || true)
  [ -n "$failed" ] || { fail "EIO at rename #$r: not injected"; continue; }
  if [ -z "$undo" ]; then
    # Held to the earlier set from the failed rename on all the same.
    fail "EIO at rename #$r: no \"undo\" appended to the record"
    undo=$failed
  fi
  check_flushes "$scratch/trace.undo" "$scratch/undone" names > "$scratch/flushes" ||
    fail "EIO at rename #$r: the flushes: $(cat "$scratch/flushes")"
  # Up to the removal of the record: after it the run only reports.
  removed=$(grep -n -E '^[0-9]+ +unlink\("\.vtcollect-commit"\) += 0' "$scratch/trace.undo" | cut -d: -f1 || true)
  # Each call right after one that changed the directory or a file in it
  # (the calls between two such leave the state the first of them does).
  changes=$(awk '/^[0-9]+ +(write|link|rename|unlink|fchmod|fchown)\(|O_CREAT/ { printf " %d ", NR + 1 }' \
    "$scratch/trace.undo")
  while read -r line name k; do
    [ "$name" != rename ] || continue
    [ -z "$removed" ] || [ "$line" -le $((removed + 1)) ] || break
    [ "$line" = $((failed + 1)) ] || [[ $changes == *" $line "* ]] || continue
    dir=$scratch/kill
    reset "$dir" "$scratch/earlier"
    run "$dir" "" "$answers" /dev/null -e trace=rename,"$name" -e inject=rename:error=EIO:when="$r" \
      -e inject="$name":signal=SIGKILL:when="$k"
    [ "$status" = 137 ] || fail "EIO at rename #$r, killed at $name #$k: status $status"
    now=$(snapshot "$dir")
    phase=B
    [ "$line" -gt "$undo" ] && phase=A
    after_fault "$dir" "EIO at rename #$r, killed at $name #$k" "$phase" "" \
      "EIO at a rename, kill $([ "$phase" = B ] && echo before || echo after) \"undo\" is written"
    undo_points=$((undo_points + 1))
  done < <(trace_calls "$scratch/trace.undo" $((failed + 1)))
done
undo_seconds=$((SECONDS - start))

# 4. Another account's files. The kill points: the record's publication, the
# third rename of the commit, and the first earlier file put back after EIO
# at the second rename (the call before that rename stands for it).
start=$SECONDS
publish_call=$(trace_calls "$scratch/trace" "$published" | head -1)
third_rename=$(trace_calls "$scratch/trace" "$published" | awk '$2 == "rename"' | sed -n 3p)
reset "$scratch/undone" "$scratch/earlier"
run "$scratch/undone" "" "$answers" "$scratch/trace.undo" -e inject=rename:error=EIO:when=$((first_rank + 1))
undo=$(grep -n -m1 -E '^[0-9]+ +write\(.*"undo\\n"' "$scratch/trace.undo" | cut -d: -f1 || echo 0)
before_put_back=$(awk -v u="$undo" 'NR > u && /^[0-9]+ +rename\(/ { print NR - 1; exit }' "$scratch/trace.undo")
put_back_call=$(trace_calls "$scratch/trace.undo" "${before_put_back:-1}" | head -1)
kill_points=("A ${publish_call#* }" "B ${third_rename#* }" "A ${put_back_call#* } eio")

# The earlier set as the other account's own, as a template.
cp -a "$scratch/earlier" "$scratch/earlier.$other"
chown -R "$other" "$scratch/earlier.$other"
cp -a "$scratch/earlier" "$scratch/earlier.root"

# A directory of KIND (sticky, owned by root; plain, owned by the account)
# holding the earlier set of OWNER.
shared_dir() {
  local kind=$1 owner=$2 dir=$scratch/shared
  rm -rf "$dir"
  mkdir "$dir"
  if [ "$kind" = sticky ]; then chmod 1777 "$dir"; else chown "$other" "$dir"; chmod 755 "$dir"; fi
  cp -a "$scratch/earlier.$owner/." "$dir/"
}
for kind in sticky plain; do
  for owner in "$other" root; do
    stranger=root
    [ "$owner" = root ] && stranger=$other
    for point in "${kill_points[@]}"; do
      read -r phase name k eio <<<"$point"
      shared_dir "$kind" "$owner"
      dir=$scratch/shared
      as_owner=$owner
      [ "$owner" = root ] && as_owner=""
      inject=(-e trace="$name" -e inject="$name":signal=SIGKILL:when="$k")
      [ -z "${eio:-}" ] || inject=(-e trace=rename,"$name" -e inject=rename:error=EIO:when=$((first_rank + 1))
                                   -e inject="$name":signal=SIGKILL:when="$k")
      run "$dir" "$as_owner" "$answers" /dev/null "${inject[@]}"
      what="$kind directory, $owner's run killed at $name #$k${eio:+ after EIO}"
      [ "$status" = 137 ] || fail "$what: status $status"
      before=$(snapshot "$dir")
      now=$before
      # The stranger's recovery and dry run act on nothing of the owner's.
      stranger_as=$stranger
      [ "$stranger" = root ] && stranger_as=""
      run "$dir" "$stranger_as" /dev/null "$scratch/trace.stranger"
      stranger_status=$status
      run "$dir" "$stranger_as" "$answers" /dev/null -e trace=none -- --dry-run
      if [ "$(snapshot "$dir")" = "$before" ]; then
        count "other account: $kind directory, $stranger over $owner's cut-off run (status $stranger_status): nothing changed"
      else
        fail "$what: a run of $stranger changed the directory"
      fi
      # The owner's own runs recover; the files stay the owner's.
      after_fault "$dir" "$what" "$phase" "$as_owner" \
        "other account: $kind directory, $owner's own run after the kill ($phase)"
      [ -z "$(find "$dir" -mindepth 1 ! -user "$owner")" ] || fail "$what: a file not $owner's"
    done
  done
done
account_seconds=$((SECONDS - start))

# 5. A damaged record: the state after a kill at the third rename, the
# record cut short or one byte of it changed.
for damage in "cut short" "a byte changed"; do
  dir=$scratch/damaged
  reset "$dir" "$scratch/earlier"
  read -r name k <<<"${third_rename#* }"
  run "$dir" "" "$answers" /dev/null -e trace="$name" -e inject="$name":signal=SIGKILL:when="$k"
  size=$(stat -c %s "$dir/.vtcollect-commit")
  if [ "$damage" = "cut short" ]; then
    truncate -s $((size - 9)) "$dir/.vtcollect-commit"
  else
    printf '7' | dd of="$dir/.vtcollect-commit" bs=1 seek=$((size / 2)) conv=notrunc status=none
  fi
  before=$(snapshot "$dir")
  run "$dir" "" "$answers" "$scratch/trace.damaged"
  if [ "$status" = 1 ] && [ "$(snapshot "$dir")" = "$before" ] &&
     ! grep -q 'Experiment label' "$scratch/out"; then
    count "damaged record ($damage): status 1 before the first question, nothing changed"
  else
    fail "damaged record ($damage): status $status, $([ "$(snapshot "$dir")" = "$before" ] ||
      echo "the directory changed")"
  fi
done

echo "crash sweep: $total calls killed at (${kill_seconds}s); errors from the commit's first link on" \
  "(${error_seconds}s); $undo_points kill points after EIO at each of $renames renames" \
  "(${undo_seconds}s); other accounts (${account_seconds}s)"
print_table
[ "$failures" = 0 ] || { echo "crash sweep: $failures faults" >&2; exit 1; }
echo "crash sweep: 0 faults"
