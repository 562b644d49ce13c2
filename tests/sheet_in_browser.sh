#!/bin/sh
# The sheet as a person sees it: a real browser (headless Chromium) opens the
# sheet of the README's plan and of the largest plan (2801 points); its
# screenshot must show the profile (pixels of the ramps' blue and of the
# scans' red, most of the page not blank) and the page it built must hold
# every point's row. Skips (status 77) where no Chromium is installed.
# Run with: sh sheet_in_browser.sh PROGRAM SOURCE_DIR [KEEP_DIR]
# KEEP_DIR, when given, keeps the sheets and the screenshots there. As the
# end-to-end tests, $VTCOLLECT_PROGRAM and $VTCOLLECT_LAUNCHER run another
# build (the Windows one under wine) instead of PROGRAM.
set -eu
program=${VTCOLLECT_PROGRAM:-$1}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
launcher=${VTCOLLECT_LAUNCHER:-}
source_dir=$(cd "$2" && pwd)
keep=${3:-}
if [ -n "$keep" ]; then mkdir -p "$keep" && keep=$(cd "$keep" && pwd); fi
browser=${CHROMIUM:-}
if [ -z "$browser" ]; then
  for candidate in chromium chromium-browser; do
    if command -v "$candidate" >/dev/null 2>&1; then
      browser=$(command -v "$candidate")
      break
    fi
  done
fi
if [ -z "$browser" ]; then
  echo "skipped: no chromium installed (Debian's package chromium)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failed=0
check() {  # NAME ANSWER_FILE POINTS
  name=$1
  points=$3
  mkdir "$name"
  (cd "$name" && $launcher "$program" --dry-run --sheet sheet.html <"$2" >/dev/null 2>&1) || {
    echo "$name: the dry run failed"
    failed=1
    return
  }
  size=$(wc -c <"$name/sheet.html")
  echo "$name: sheet of $size bytes"
  # A profile of its own for each run, so that nothing is shared or kept.
  set -- --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/$name/profile" "file://$work/$name/sheet.html"
  timeout 120 "$browser" --screenshot="$work/$name/shot.png" --window-size=1000,900 "$@" \
    >"$name/screenshot.log" 2>&1 || true
  timeout 120 "$browser" --dump-dom "$@" >"$name/dom.html" 2>"$name/dom.log" || true
  # Printed (Letter, the browser's default, shorter than A4): the label, the
  # profile and the totals fill the first page alone, so that the README's
  # plan takes two pages; a profile pushed off its page makes three.
  if [ "$name" = example ]; then
    timeout 120 "$browser" --no-pdf-header-footer --print-to-pdf="$work/$name/sheet.pdf" "$@" \
      >"$name/pdf.log" 2>&1 || true
    pages=$(python3 -c 'import re, sys
print(len(re.findall(rb"/Type\s*/Page[^s]", open(sys.argv[1], "rb").read())))' "$name/sheet.pdf" \
      2>/dev/null || echo 0)
    echo "$name: printed on $pages pages"
    if [ "$pages" != 2 ]; then
      echo "$name: printed on $pages pages, not 2: the first page is not the profile's alone"
      failed=1
    fi
  fi
  python3 - "$name" "$points" <<'PYTHON' || failed=1
import re, struct, sys, zlib

name, points = sys.argv[1], int(sys.argv[2])

def pixels(path):
    """The RGB pixels of an 8-bit RGB or RGBA PNG, row by row."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"PNG of depth {depth}, colour {colour}"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    size = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * size
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, size)])
        previous = line
    return width, height, rows

ok = True
try:
    width, height, rows = pixels(f"{name}/shot.png")
except (OSError, AssertionError, zlib.error) as e:
    print(f"{name}: no screenshot: {e}")
    sys.exit(1)
near = lambda p, q: all(abs(x - y) <= 40 for x, y in zip(p, q))
inked = sum(1 for row in rows for p in row if p != (255, 255, 255))
red = sum(1 for row in rows for p in row if near(p, (0xc0, 0x39, 0x2b)))
blue = sum(1 for row in rows for p in row if near(p, (0x2a, 0x6f, 0xb0)))
print(f"{name}: screenshot {width}x{height}: {inked} pixels not white, {red} of the scans' red, "
      f"{blue} of the ramps' blue")
if inked < width * height // 50:
    print(f"{name}: the screenshot is blank")
    ok = False
if red < 100 or blue < 30:
    print(f"{name}: the screenshot shows no profile")
    ok = False
dom = open(f"{name}/dom.html", encoding="utf-8", errors="replace").read()
rows_found = [int(n) for n in re.findall(r'<tr id="p(\d+)">', dom)]
blocks = len(re.findall(r'<rect class="scan"', dom))
print(f"{name}: the browser's page holds {len(rows_found)} point rows and {blocks} scan blocks")
if sorted(rows_found) != list(range(1, points + 1)) or blocks != points:
    print(f"{name}: the page does not hold every one of the {points} points")
    ok = False
sys.exit(0 if ok else 1)
PYTHON
  if [ -n "$keep" ]; then
    mkdir -p "$keep/$name"
    cp "$name/sheet.html" "$name/shot.png" "$keep/$name/" 2>/dev/null || true
  fi
}

check example "$source_dir/examples/omega_100_300K.answers" 11
printf 'largest\n90\n370\n0.09999\n360\n2\n40\n120\n293\ny\ny\n1\n' >largest.answers
check largest "$work/largest.answers" 2801
exit $failed
