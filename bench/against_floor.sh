#!/bin/sh
# The CPU (user + system, whole process) of the largest plan against the
# durable floor (durable_floor.c): the same bytes written by a bare C
# program into temporaries in 8 KiB writes, each flushed, renamed over the
# targets, the directory flushed. The floor is built twice: as cc builds a
# C program (with the shared C library), and linked statically as the
# program is, which starts faster. The three run in turn, A B C A B C ...,
# on a tmpfs, where the ratio varies least; medians and ranges are printed,
# and the program's ratio to each floor.
#
#   bench/against_floor.sh [RUNS]        (default 31; at least 21)
#
# Environment: VTCOLLECT, the program to measure (default: built here with
# the `program` preset); BENCH_TMPFS, a tmpfs directory (default /dev/shm);
# KEEP=1 keeps the working directory (its name is printed last).
# Needs cmake, a C compiler (cc) and python3 (for wait4's accounting).
set -eu

runs=${1:-31}
script=against_floor.sh
. "$(dirname "$0")/common.sh"

work=$(mktemp -d "$tmpfs/vtcollect-floor.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir "$work/reference" "$work/program"

printf "$largest_plan" >"$work/answers"

(cd "$work/reference" && "$VTCOLLECT" <"$work/answers" >/dev/null)

# The floor holds the files of the reference run, one after another.
: >"$work/all.bin"
: >"$work/files.inc"
for f in $(cd "$work/reference" && ls); do
  cat "$work/reference/$f" >>"$work/all.bin"
  echo "FLOOR_FILE(\"$f\", $(wc -c <"$work/reference/$f"))" >>"$work/files.inc"
done
# Built as cc builds a C program, and linked statically as the program is.
for link in shared static; do
  flags=
  [ $link = static ] && flags=-static
  cc -O2 $flags -DFLOOR_BLOB="\"$work/all.bin\"" -DFLOOR_MANIFEST="\"$work/files.inc\"" \
    -o "$work/floor-$link" "$root/bench/durable_floor.c"
  mkdir "$work/floor-$link.d"
done

PYTHONPATH="$root/bench" python3 - "$runs" "$work" "$VTCOLLECT" <<'PYTHON'
import os, statistics, sys
import whole_process

runs, work, program = int(sys.argv[1]), sys.argv[2], sys.argv[3]
if runs < 21:
    sys.exit("against_floor.sh: give at least 21 runs")

def cpu(argv, directory):
    return whole_process.cpu(argv, directory, os.path.join(work, "answers"), "against_floor.sh")

commands = {
    "program": ([program], os.path.join(work, "program")),
    "floor": ([os.path.join(work, "floor-shared")], os.path.join(work, "floor-shared.d")),
    "floor -static": ([os.path.join(work, "floor-static")], os.path.join(work, "floor-static.d")),
}
for argv, directory in commands.values():
    cpu(argv, directory)  # warm-up: from now on every run replaces existing files
times = {name: [] for name in commands}
for _ in range(runs):
    for name, (argv, directory) in commands.items():
        times[name].append(cpu(argv, directory))

reference = os.path.join(work, "reference")
for name in os.listdir(reference):
    expected = open(os.path.join(reference, name), "rb").read()
    for _, directory in commands.values():
        if open(os.path.join(directory, name), "rb").read() != expected:
            sys.exit(f"against_floor.sh: {directory}/{name} differs from the reference run")

size = sum(os.path.getsize(os.path.join(reference, n)) for n in os.listdir(reference))
print(f"largest plan, {size} bytes in {len(os.listdir(reference))} files; {runs} runs of each"
      f" in turn on a tmpfs; CPU = user + system of the whole process")
for name, t in times.items():
    print(f"{name:<14} median {statistics.median(t) * 1e3:7.3f} ms"
          f"   range {min(t) * 1e3:7.3f} .. {max(t) * 1e3:7.3f} ms")
for floor in ("floor", "floor -static"):
    a, b = times["program"], times[floor]
    pairs = [x / y for x, y in zip(a, b)]
    print(f"program / {floor:<14} {statistics.median(a) / statistics.median(b):.2f} (medians);"
          f" run by run: median {statistics.median(pairs):.2f},"
          f" range {min(pairs):.2f} .. {max(pairs):.2f}")
PYTHON
[ -z "${KEEP:-}" ] || echo "kept: $work"
