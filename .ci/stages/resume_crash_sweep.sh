#!/usr/bin/env bash
# Crash sweep of the resume (vtcollect --resume-at K in the folder of a full
# run), with strace on the program built by .ci/run, judged as the commit's
# sweep is (.ci/crash_sweep_lib.sh). A folder holds one experiment's set: a
# phi/chi run's (A), or the omega example's over it (B). Resumed at point K,
# a set becomes its resumed set (A resumed, B resumed): nkcd.cmd the full
# plan's from the first record of point K, every other file unchanged.
#  1. A resume of B killed (SIGKILL) at every system call in turn. Then a
#     run with no answers (status 12 at the first question) does the
#     recovery: exactly B when the kill came before the resume published its
#     record, exactly B resumed after (the killed run's temporaries at most
#     beside, named).
#  2. A run over A (giving B) killed at every system call of its commit in
#     turn, from its first link on (a kill there leaves A and every
#     temporary, as any kill before does with fewer); then a resume in that
#     folder. It settles the cut-off
#     commit before it reads anything: it ends with status 0 and exactly A
#     resumed (the kill came before the record) or B resumed (after), or it
#     refuses (status 7) with that set, A or B, settled and kept. A mix of
#     the two experiments, a commit left unsettled, or any other ending
#     fails the stage. A recovery after it then changes nothing.
#  3. The same after a commit undone: EIO at each rename after the record,
#     then SIGKILL at each later call that follows a change, up to the
#     record's removal; the commit settles to B before "undo" is written to
#     its record, to A after.
# The runs after a fault are made once for each state it leaves. A table of
# the outcomes is printed.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/../.."
source .ci/install.sh
source .ci/crash_sweep_lib.sh
install_missing strace=strace
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vtcollect-resume-sweep.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM

program=$(realpath "${VTCOLLECT_PROGRAM:-build/default/vtcollect}")
earlier_answers=$(realpath examples/phichi_falling.answers)
answers=$(realpath examples/omega_100_300K.answers)
k=3  # a point of both experiments: A has 5, B 11

# traced DIR INPUT TRACE [STRACE OPTIONS] [-- PROGRAM ARGUMENTS]: the program
# in DIR under strace; its status in $status, its standard error in
# $scratch/err. TRACE /dev/null with "-e trace=NAME" for a run only killed.
traced() {
  local dir=$1 input=$2 trace=$3 options=() arguments=()
  shift 3
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && arguments=("$@")
  status=0
  (cd "$dir" && timeout 20 strace -f -qq -y -s 64 -o "$trace" "${options[@]}" \
     "$program" "${arguments[@]}" < "$input" > /dev/null 2> "$scratch/err") 2> /dev/null || status=$?
}
# plain DIR INPUT [PROGRAM ARGUMENTS]: the program alone, as traced() reports it.
plain() {
  local dir=$1 input=$2
  shift 2
  status=0
  (cd "$dir" && timeout 20 "$program" "$@" < "$input" > /dev/null 2> "$scratch/err") || status=$?
}
reset() {
  rm -rf "$1"
  cp -a "$2" "$1"
}
fixed_position='POS PH=0.000 DX=165.000 KA=60.000 TH=0.000 OM=158.959'
# The full plan's nkcd.cmd $1 from the first record of point $2: each point,
# and the ramp to the ending temperature after them, starts with the fixed
# position record. (Its lines keep their CR.)
tail_from() { awk -v k="$2" -v p="$fixed_position" 'index($0, p) == 1 { n++ } n >= k' "$1"; }

# The sets, and the resumed sets built from them by the rule above.
mkdir "$scratch/A"
(cd "$scratch/A" && "$program" < "$earlier_answers" > /dev/null 2>&1 && chmod 755 manip.kccd)
cp -a "$scratch/A" "$scratch/B"
(cd "$scratch/B" && "$program" < "$answers" > /dev/null 2>&1)
declare -A set
for name in A B; do
  cp -a "$scratch/$name" "$scratch/$name.resumed"
  tail_from "$scratch/$name/nkcd.cmd" "$k" > "$scratch/$name.resumed/nkcd.cmd"
  set[$name]=$(snapshot "$scratch/$name")
  set[$name resumed]=$(snapshot "$scratch/$name.resumed")
done
[ "${set[A]}" != "${set[B]}" ] && [ "${set[B]}" != "${set[B resumed]}" ] ||
  { echo "resume crash sweep: two of the sets are the same" >&2; exit 1; }

# What a snapshot $1 holds: a set, a set and temporaries, a commit record, or
# a mix, each file named with the sets that hold it.
holds() {
  local name sum sets mix=()
  for name in "${!set[@]}"; do [ "$1" != "${set[$name]}" ] || { echo "$name"; return; }; done
  if has_record "$1"; then echo "a commit record"; return; fi
  for name in "${!set[@]}"; do
    [ "$(without_temporaries "$1")" != "${set[$name]}" ] || { echo "$name and temporaries"; return; }
  done
  while read -r sum name; do
    sets=""
    for s in A "A resumed" B "B resumed"; do
      ! grep -qxF "$sum  $name" <<<"${set[$s]}" || sets+="${sets:+ or }$s"
    done
    mix+=("$name of ${sets:-no set}")
  done < <(grep -E '^[0-9a-f]{32}  ' <<<"$1")
  local IFS=';'
  echo "a mix: ${mix[*]}"
}

# 0. A resume of B without a fault: exactly B resumed, its flushes kept.
reset "$scratch/traced" "$scratch/B"
traced "$scratch/traced" /dev/null "$scratch/trace" -- --resume-at "$k"
[ "$status" = 0 ] || { echo "resume crash sweep: the resume ended with status $status" >&2; exit 1; }
[ "$(snapshot "$scratch/traced")" = "${set[B resumed]}" ] ||
  { echo "resume crash sweep: the resume did not give B resumed" >&2; exit 1; }
check_flushes "$scratch/trace" "$scratch/traced" names > "$scratch/flushes" ||
  fail "the resume's flushes: $(cat "$scratch/flushes")"
published=$(published_at "$scratch/trace")
[ "$published" -gt 0 ] || { echo "resume crash sweep: the resume published no record" >&2; exit 1; }

# 1. A resume killed at each call, then the recovery.
start=$SECONDS
resume_calls=0
while read -r line name n; do
  resume_calls=$((resume_calls + 1))
  dir=$scratch/kill
  reset "$dir" "$scratch/B"
  traced "$dir" /dev/null /dev/null -e trace="$name" -e inject="$name":signal=SIGKILL:when="$n" \
    -- --resume-at "$k"
  what="resume killed at $name #$n"
  [ "$status" = 137 ] || [ "$status" = 0 ] || fail "$what: status $status"
  # (Status 0: a call strace does not see, as the first execve.)
  expected=B
  { [ "$line" -gt "$published" ] || [ "$status" = 0 ]; } && expected="B resumed"
  now=$(snapshot "$dir")
  right_after=$(holds "$now")
  [[ $right_after != "a mix"* ]] || fail "$what: $right_after"
  key="resume killed $([ "$expected" = B ] && echo before || echo after) its record: $right_after"
  state=resume:$expected:$(state_of "$now")
  if [ -n "${seen_states[$state]:-}" ]; then
    count "$key; the same state as an earlier kill"
    continue
  fi
  seen_states[$state]=$what
  plain "$dir" /dev/null
  [ "$status" = 12 ] || fail "$what: the recovery ended with status $status: $(head -3 "$scratch/err")"
  judge_recovery "$(snapshot "$dir")" "${set[$expected]}" "$expected" "$now" "$scratch/err" "$what"
  count "$key; recovery: $result"
done < <(trace_calls "$scratch/trace" 1)
kill_seconds=$((SECONDS - start))

# resume_after_cut DIR WHAT SETTLED KEY: a resume in DIR, which a run cut
# off left as $now; SETTLED (A or B) is the set its commit settles to.
resume_after_cut() {
  local dir=$1 what=$2 settled=$3 key=$4 state resumed_status after
  state=cut:$settled:$(state_of "$now")
  if [ -n "${seen_states[$state]:-}" ]; then
    count "$key; the same state as an earlier cut"
    return
  fi
  seen_states[$state]=$what
  plain "$dir" /dev/null --resume-at "$k"
  resumed_status=$status
  after=$(snapshot "$dir")
  cp "$scratch/err" "$scratch/err.resume"
  case $resumed_status in
    0)
      judge_recovery "$after" "${set[$settled resumed]}" "$settled resumed" "$now" \
        "$scratch/err.resume" "$what"
      [ "$result" != WRONG ] || result="WRONG: $(holds "$after")"
      count "$key: status 0, $result"
      ;;
    7)
      if has_record "$after"; then
        result="WRONG: the cut-off commit left unsettled"
        fail "$what: refused, the cut-off commit left unsettled"
      else
        judge_recovery "$after" "${set[$settled]}" "$settled" "$now" "$scratch/err.resume" "$what"
        [ "$result" != WRONG ] || result="WRONG: $(holds "$after")"
      fi
      count "$key: refused (status 7), $result"
      ;;
    *)
      result="WRONG: $(holds "$after")"
      fail "$what: the resume ended with status $resumed_status: $(head -3 "$scratch/err.resume")"
      count "$key: status $resumed_status, $result"
      ;;
  esac
  # The folder is settled: a recovery finds nothing to do.
  [[ $result != WRONG* ]] || return 0
  plain "$dir" /dev/null
  [ "$status" = 12 ] || fail "$what: the recovery after it ended with status $status"
  [ "$(without_temporaries "$(snapshot "$dir")")" = "$(without_temporaries "$after")" ] ||
    fail "$what: the recovery after the resume changed the folder"
}

# 2. A run's commit cut off at each call, then a resume.
start=$SECONDS
reset "$scratch/traced" "$scratch/A"
traced "$scratch/traced" "$answers" "$scratch/trace.run"
[ "$status" = 0 ] && [ "$(snapshot "$scratch/traced")" = "${set[B]}" ] ||
  { echo "resume crash sweep: the run over A did not give B" >&2; exit 1; }
run_published=$(published_at "$scratch/trace.run")
commit_start=$(grep -n -m1 -E '^[0-9]+ +link\(' "$scratch/trace.run" | cut -d: -f1 || echo 1)
cut_points=0
while read -r line name n; do
  cut_points=$((cut_points + 1))
  dir=$scratch/cut
  reset "$dir" "$scratch/A"
  traced "$dir" "$answers" /dev/null -e trace="$name" -e inject="$name":signal=SIGKILL:when="$n"
  what="run killed at $name #$n, then a resume"
  [ "$status" = 137 ] || [ "$status" = 0 ] || fail "$what: the run's status $status"
  settled=A
  { [ "$line" -gt "$run_published" ] || [ "$status" = 0 ]; } && settled=B
  now=$(snapshot "$dir")
  resume_after_cut "$dir" "$what" "$settled" \
    "run cut off $([ "$settled" = A ] && echo before || echo after) its record ($(holds "$now")), then a resume"
done < <(trace_calls "$scratch/trace.run" "$commit_start")
cut_seconds=$((SECONDS - start))

# 3. The commit undone: EIO at each rename of the run after its record, then
# SIGKILL at each later call that follows a change of the folder or of a
# file in it, up to the record's removal (a rename excepted: the call before
# stands for it), as in crash_sweep.sh; then a resume. The commit settles
# to B before "undo" is written to its record, to A after.
start=$SECONDS
renames=$(awk -v p="$run_published" 'NR > p && /^[0-9]+ +rename\(/' "$scratch/trace.run" | wc -l)
first_rank=$(($(awk -v p="$run_published" 'NR <= p && /^[0-9]+ +rename\(/' "$scratch/trace.run" |
  wc -l) + 1))
undo_points=0
for ((r = first_rank; r < first_rank + renames; r++)); do
  reset "$scratch/undone" "$scratch/A"
  traced "$scratch/undone" "$answers" "$scratch/trace.undo" -e inject=rename:error=EIO:when="$r"
  failed=$(grep -n -m1 -E '^[0-9]+ +rename\(.*= -1 EIO' "$scratch/trace.undo" | cut -d: -f1 || true)
  undo=$(grep -n -m1 -E '^[0-9]+ +write\(.*"undo\\n"' "$scratch/trace.undo" | cut -d: -f1 || true)
  [ -n "$failed" ] && [ -n "$undo" ] || { fail "EIO at rename #$r: no \"undo\" after it"; continue; }
  removed=$(grep -n -E '^[0-9]+ +unlink\("\.vtcollect-commit"\) += 0' "$scratch/trace.undo" |
    cut -d: -f1 || true)
  changes=$(awk '/^[0-9]+ +(write|link|rename|unlink|fchmod|fchown)\(|O_CREAT/ { printf " %d ", NR + 1 }' \
    "$scratch/trace.undo")
  while read -r line name n; do
    [ "$name" != rename ] || continue
    [ -z "$removed" ] || [ "$line" -le $((removed + 1)) ] || break
    [ "$line" = $((failed + 1)) ] || [[ $changes == *" $line "* ]] || continue
    undo_points=$((undo_points + 1))
    dir=$scratch/cut
    reset "$dir" "$scratch/A"
    traced "$dir" "$answers" /dev/null -e trace=rename,"$name" -e inject=rename:error=EIO:when="$r" \
      -e inject="$name":signal=SIGKILL:when="$n"
    what="run given EIO at rename #$r, killed at $name #$n, then a resume"
    [ "$status" = 137 ] || fail "$what: the run's status $status"
    settled=B
    [ "$line" -gt "$undo" ] && settled=A
    now=$(snapshot "$dir")
    resume_after_cut "$dir" "$what" "$settled" \
      "run's commit undone, cut off $([ "$settled" = B ] && echo before || echo after) \"undo\" ($(holds "$now")), then a resume"
  done < <(trace_calls "$scratch/trace.undo" $((failed + 1)))
done
undo_seconds=$((SECONDS - start))

echo "resume crash sweep: a resume killed at each of $resume_calls calls (${kill_seconds}s);" \
  "a resume after a run's commit cut off at each of $cut_points calls (${cut_seconds}s), and at" \
  "$undo_points points after EIO at each of $renames renames (${undo_seconds}s)"
print_table
[ "$failures" = 0 ] || { echo "resume crash sweep: $failures faults" >&2; exit 1; }
echo "resume crash sweep: 0 faults"
