# Sourced by the crash sweep stages (Linux and Windows under wine): the sets
# of files compared, the third set of answers, the table of outcomes and the
# check of the flushes on a trace. Not a stage itself.

# A third run, different from both the earlier and the killed one: the run
# after a recovery must end with exactly its files.
third_answers() {
  cat <<'EOF'
'Omega 150-250 K, third'  ! experiment label
150                       ! initial temperature (K)
250                       ! final temperature (K)
25                        ! temperature step (K)
90                        ! ramp speed (K/h)
1                         ! scan type: 1 omega scans, 2 phi/chi scans
45                        ! crystal-detector distance (mm)
2                         ! omega width per frame (deg)
20                        ! total omega width (deg)
15                        ! time per frame (s)
280                       ! ending temperature (K)
y                         ! shut the temperature controller down at the end
y                         ! execute the scans
2                         ! cell determination: 0 none, 1 DENZOINDEX, 2 ROTINDEX
y                         ! continue with the automatic processing
P-1
EOF
}

# The line of the trace $1 (strace -f) at which the commit's record is
# published: linked or renamed to its name, or (an older commit) created there.
record_re='"([^"]*/)?\.vtcollect-commit"'
published_at() {
  { grep -n -m1 -E "^[0-9]+ +(link|rename)[a-z0-9]*\(.*, $record_re\) = 0" "$1" ||
    grep -n -m1 -E "^[0-9]+ +openat\(.*$record_re, [^)]*O_CREAT.* = [0-9]" "$1" || echo 0:; } |
    head -1 | cut -d: -f1
}

# Every entry of a directory with its mode and owner, then the bytes of each
# file, one line each (few processes: the sweeps take thousands).
snapshot() {
  (cd "$1" && shopt -s nullglob dotglob && names=(*) && [ ${#names[@]} -gt 0 ] || exit 0
   stat -c '%n %a %u' -- "${names[@]}" && md5sum -- "${names[@]}" 2>&1)
}
# A snapshot without the names of a run's temporaries and backups
# (NAME.vtcollect-XXXXXX), and whether any was there.
temporary_re='(^| )[^ ]+\.vtcollect-[A-Za-z0-9]{6}( |$)'
without_temporaries() { grep -v -E "$temporary_re" <<<"$1" || true; }
has_temporaries() { grep -q -E "$temporary_re" <<<"$1"; }
has_record() { grep -q '^\.vtcollect-commit ' <<<"$1"; }
temporaries_in() { grep -o -E '^[^ ]+\.vtcollect-[A-Za-z0-9]{6} [0-7]+ ' <<<"$1" | cut -d' ' -f1 || true; }

# Whether the leftovers of a recovery (snapshot $2) are ones it leaves for a
# run that ends normally: all of them where there was no record (snapshot
# $1); where there was one, only the record's own temporary, which it does
# not name.
leftovers_allowed() {
  has_record "$1" || return 0
  ! temporaries_in "$2" | grep -qv '^\.vtcollect-commit\.vtcollect-'
}

# A snapshot as a state a fault leaves: the random part of the names masked,
# and the bytes of the record, which follow from them. The sweeps make the
# runs after a fault once for each state (seen_states: state -> fault).
declare -A seen_states
state_of() {
  sed -E 's/\.vtcollect-[A-Za-z0-9]{6}/.vtcollect-XXXXXX/g; s/^[0-9a-f]{32}(  \.vtcollect-commit)/record\1/' <<<"$1" |
    sort
}

declare -A outcomes
failures=0
# What a recovery left: `got` (a snapshot) against `want` (the set it must
# be), the state before it in `before`, its standard error in `err`, `what`
# for the failures. Sets `result`: exactly the set, the set with leftovers
# that the protocol allows and the run named, or WRONG.
judge_recovery() {
  local got=$1 want=$2 name=$3 before=$4 err=$5 what=$6 leftover
  if [ "$got" = "$want" ]; then
    result="exactly $name"
  elif has_temporaries "$got" && [ "$(without_temporaries "$got")" = "$want" ] &&
       leftovers_allowed "$before" "$got"; then
    result="$name, leftovers named"
    for leftover in $(temporaries_in "$got"); do
      grep -qF "$leftover" "$err" || fail "$what: the recovery did not name $leftover"
    done
  else
    result="WRONG"
    fail "$what: the recovery did not give exactly $name: $(diff <(echo "$got") \
      <(echo "$want") | tr '\n' ' ')"
  fi
}

fail() {
  echo "crash sweep: $*" >&2
  failures=$((failures + 1))
}
count() { outcomes["$1"]=$((${outcomes["$1"]:-0} + 1)); }
print_table() {
  for key in "${!outcomes[@]}"; do printf '  %5d  %s\n' "${outcomes[$key]}" "$key"; done |
    LC_ALL=C sort -k2
}

# The calls of a trace (strace -f) from line $2 on, as "LINE NAME K", K the
# call's rank among the calls of that name of the same thread: strace counts
# the calls to inject into per thread. $3, when given, keeps one thread.
trace_calls() {
  sed -E 's/^([0-9]+) +([a-z_0-9]+)\(.*/\1 \2/; t; s/^([0-9]+) +<\.\.\. ([a-z_0-9]+) resumed>.*/-/; t; s/.*/-/' "$1" |
    awk -v from="$2" -v only="${3:-}" '
      $1 != "-" && (only == "" || $1 == only) { rank[$1 " " $2]++; if (NR >= from) print NR, $2, rank[$1 " " $2] }'
}

# The flushes on one trace (strace -f -y, paths shown for descriptors), held
# to what a power cut needs; prints one line per breach. $2: the directory of
# the run, whose own fsync is the flush of the names; $3: "names" when the
# directory is flushed by the program (POSIX), "files" when only files are
# (Windows, where every rename is written through by the system itself).
#  - a temporary created in this run is flushed after its last write before
#    it is renamed over its target;
#  - the record is flushed before it is published at .vtcollect-commit;
#  - the directory is flushed after the record is published and before the
#    first rename of a temporary;
#  - the record is flushed after "undo" is appended and before the first
#    earlier file is put back;
#  - the directory is flushed after the renames over a target before that
#    target's backup made in this run is removed, and after every rename
#    before the record is removed (by a recovery, before it is removed at
#    all; by the run that published it, once it renamed anything).
# Calls on names outside the directory (the wineserver's registry) are not
# the program's.
check_flushes() {
  awk -v dir="$2" -v scope="$3" '
    function base(p) { sub(/ \(deleted\)$/, "", p); sub(/.*\//, "", p); return p }
    # The path of the descriptor first argument: "name(N</path>, ...".
    function fd_path(s,   p) {
      p = s; sub(/^[^(]*\([0-9]+</, "", p); sub(/>.*/, "", p); return p
    }
    function fd_num(s,   p) { p = s; sub(/^[^(]*\(/, "", p); sub(/[^0-9].*/, "", p); return p }
    # The n-th quoted argument.
    function arg(s, n,   i, p) {
      p = s
      for (i = 0; i < n; i++) { sub(/^[^"]*"/, "", p); sub(/^([^"\\]|\\.)*"/, "", p) }
      sub(/^[^"]*"/, "", p); sub(/".*/, "", p); return p
    }
    function breach(what) { print "line " NR ": " what; bad++ }
    {
      line = $0
      sub(/^[0-9]+ +/, "", line)
      call = line; sub(/\(.*/, "", call)
      ok = line ~ /= [0-9]+(<[^>]*>)?$/
    }
    (call == "write" || call == "pwrite64" || call == "writev") && line ~ /^[a-z0-9]+\([0-9]+</ {
      p = base(fd_path(line)); wrote[p] = NR
      if (line ~ /"undo\\n"/ && ok) { undo = NR; undo_fd = fd_num(line); undo_synced = 0 }
    }
    (call == "fsync" || call == "fdatasync") && ok && line ~ /^[a-z]+\([0-9]+</ {
      full = fd_path(line); sub(/ \(deleted\)$/, "", full)
      if (full == dir) dir_synced = NR
      else synced[base(full)] = NR
      if (undo && fd_num(line) == undo_fd) undo_synced = NR
    }
    (call == "openat" || call == "open") && line ~ /O_CREAT/ && ok {
      created[base(arg(line, 0))] = NR
      # A record written in place, as an older commit did: published as it is created.
      if (base(arg(line, 0)) == ".vtcollect-commit") published = NR
    }
    # A call on an absolute name outside the directory: not one of the run.
    call ~ /^(link|rename|unlink)/ && arg(line, 0) ~ /^\// && index(arg(line, 0), dir "/") != 1 { next }
    (call == "link" || call == "rename" || call == "linkat" || call == "renameat" || call == "renameat2") && ok {
      from = base(arg(line, 0)); to = base(arg(line, 1))
      if (call ~ /^rename/) renamed_to[to] = NR
      if (to == ".vtcollect-commit") {
        if (!(from in synced) || synced[from] < wrote[from])
          breach("the record is published before it is flushed")
        published = NR
      } else if (call ~ /^link/) {
        backup[to] = from
      } else if (from in backup) {
        if (undo && undo_synced < undo) breach("an earlier file is put back before \"undo\" is flushed")
        renamed = NR
      } else {
        if ((from in created) && (!(from in synced) || synced[from] < wrote[from]))
          breach(from " is renamed before it is flushed")
        if (scope == "names" && published && dir_synced < published)
          breach(from " is renamed before the directory is flushed after the record")
        renamed = NR
      }
    }
    (call == "unlink" || call == "unlinkat") && ok {
      name = base(arg(line, 0))
      if (scope != "names") next
      if ((name in backup) && (backup[name] in renamed_to) && dir_synced < renamed_to[backup[name]])
        breach(name " is removed before the directory is flushed after the rename over " backup[name])
      if (name == ".vtcollect-commit" && (!published || renamed > published) &&
          (!dir_synced || dir_synced < renamed))
        breach(name " is removed before the directory is flushed after the renames")
    }
    END { exit bad > 0 }
  ' "$1"
}
