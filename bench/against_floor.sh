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
root=$(cd "$(dirname "$0")/.." && pwd)
tmpfs=${BENCH_TMPFS:-/dev/shm}

if [ "$(stat -f -c %T "$tmpfs")" != tmpfs ]; then
  echo "against_floor.sh: $tmpfs is no tmpfs (set BENCH_TMPFS)" >&2
  exit 2
fi

if [ -z "${VTCOLLECT:-}" ]; then
  (cd "$root" && cmake --preset program >/dev/null &&
     cmake --build --preset program --target vtcollect >/dev/null)
  VTCOLLECT=$root/build/program/vtcollect
fi

work=$(mktemp -d "$tmpfs/vtcollect-floor.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir "$work/reference" "$work/program"

# 90 to 370 K with the step just below 0.1 K that gives 2801 points, the most
# the dialogue accepts; phi/chi scans, which write the longest blocks.
printf 'largest\n90\n370\n0.09999\n360\n2\n40\n120\n293\ny\ny\n1\n' >"$work/answers"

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

python3 - "$runs" "$work" "$VTCOLLECT" <<'PYTHON'
import os, statistics, sys

runs, work, program = int(sys.argv[1]), sys.argv[2], sys.argv[3]
if runs < 21:
    sys.exit("against_floor.sh: give at least 21 runs")

def cpu(argv, directory):
    """user + system seconds of one whole process, as wait4 reports them;
    posix_spawn (a vfork) runs nothing of its own in the child before exec"""
    os.chdir(directory)
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
        (os.POSIX_SPAWN_OPEN, 0, os.path.join(work, "answers"), os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"against_floor.sh: {argv[0]} ended with status {status}")
    return usage.ru_utime + usage.ru_stime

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
