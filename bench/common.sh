# What the benchmark scripts share, sourced by them with `script` set to
# their name: the tmpfs they run on ($tmpfs, BENCH_TMPFS or /dev/shm), the
# program they measure ($VTCOLLECT, or built here with the `program`
# preset), the project's root ($root) and the answers of the largest plan.
root=$(cd "$(dirname "$0")/.." && pwd)
tmpfs=${BENCH_TMPFS:-/dev/shm}

if [ "$(stat -f -c %T "$tmpfs")" != tmpfs ]; then
  echo "$script: $tmpfs is no tmpfs (set BENCH_TMPFS)" >&2
  exit 2
fi

if [ -z "${VTCOLLECT:-}" ]; then
  (cd "$root" && cmake --preset program >/dev/null &&
     cmake --build --preset program --target vtcollect >/dev/null)
  VTCOLLECT=$root/build/program/vtcollect
fi

# 90 to 370 K with the step just below 0.1 K that gives 2801 points, the most
# the dialogue accepts; phi/chi scans, which write the longest blocks.
largest_plan='largest\n90\n370\n0.09999\n360\n2\n40\n120\n293\ny\ny\n1\n'
