#!/bin/sh
# The CPU (user + system, whole process) of --answers-from on the record of
# the largest plan with the run's files beside it, against one plain run of
# that plan: the check runs the dialogue and the writers in memory, once
# when the files agree, and once more to prove the values with a third
# decimal that it finds from what the files show of the plan. Four records
# are checked: one whose answers give the files again (a step of 0.1 K,
# 2800 points); the largest plan itself (a step of 0.09999 K, 2801 points),
# which the record rounds to 0.10 and which nothing proves; the same with a
# step of 0.099999994 K, the value just below 0.1 in single precision,
# whose files part from those of 0.1 only at point 1291 (the search of old
# ran most of its trials that far); and the step of 0.1 K with 119.995 s a
# frame, which the files prove by a run that goes to their end. The
# commands run in turn on a tmpfs; medians and ranges are
# printed, and each ratio to the plain run.
#
#   bench/answers_from_check.sh [RUNS]        (default 31; at least 21)
#
# Environment: VTCOLLECT, the program to measure (default: built here with
# the `program` preset); BENCH_TMPFS, a tmpfs directory (default /dev/shm).
# Needs cmake and python3 (for wait4's accounting).
set -eu

runs=${1:-31}
script=answers_from_check.sh
. "$(dirname "$0")/common.sh"

work=$(mktemp -d "$tmpfs/vtcollect-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/plain" "$work/agree" "$work/search" "$work/last" "$work/found"
printf "$largest_plan" >"$work/largest"
printf 'step01\n90\n370\n0.1\n360\n2\n40\n120\n293\ny\ny\n1\n' >"$work/step01"
printf "$largest_plan" | sed 's/^0\.09999$/0.099999994/' >"$work/last_point"
sed 's/^120$/119.995/' "$work/step01" >"$work/frame_time"
(cd "$work/agree" && "$VTCOLLECT" <"$work/step01" >/dev/null 2>&1)
(cd "$work/search" && "$VTCOLLECT" <"$work/largest" >/dev/null 2>&1)
(cd "$work/last" && "$VTCOLLECT" <"$work/last_point" >/dev/null 2>&1)
(cd "$work/found" && "$VTCOLLECT" <"$work/frame_time" >/dev/null 2>&1)

PYTHONPATH="$root/bench" python3 - "$runs" "$work" "$VTCOLLECT" <<'PYTHON'
import os, statistics, sys
import whole_process

runs, work, program = int(sys.argv[1]), sys.argv[2], sys.argv[3]
if runs < 21:
    sys.exit("answers_from_check.sh: give at least 21 runs")

def cpu(argv, directory, stdin):
    return whole_process.cpu(argv, directory, stdin, "answers_from_check.sh", quiet=True)

check = [program, "--answers-from", "TK_input"]
commands = {
    "plain run": ([program], os.path.join(work, "plain"), os.path.join(work, "largest")),
    "check, agreeing": (check, os.path.join(work, "agree"), os.devnull),
    "check, searching": (check, os.path.join(work, "search"), os.devnull),
    "check, 0.099999994": (check, os.path.join(work, "last"), os.devnull),
    "check, finding": (check, os.path.join(work, "found"), os.devnull),
}
for argv, directory, stdin in commands.values():
    cpu(argv, directory, stdin)  # warm-up
times = {name: [] for name in commands}
for _ in range(runs):
    for name, (argv, directory, stdin) in commands.items():
        times[name].append(cpu(argv, directory, stdin))

print(f"largest plan; {runs} runs of each in turn on a tmpfs;"
      f" CPU = user + system of the whole process")
for name, t in times.items():
    print(f"{name:<19} median {statistics.median(t) * 1e3:7.3f} ms"
          f"   range {min(t) * 1e3:7.3f} .. {max(t) * 1e3:7.3f} ms")
for name in list(commands)[1:]:
    a, b = times[name], times["plain run"]
    pairs = [x / y for x, y in zip(a, b)]
    print(f"{name} / plain run: {statistics.median(a) / statistics.median(b):.2f} (medians);"
          f" run by run: median {statistics.median(pairs):.2f},"
          f" range {min(pairs):.2f} .. {max(pairs):.2f}")
PYTHON
