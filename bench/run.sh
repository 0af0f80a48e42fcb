#!/usr/bin/env bash
# Benchmarks of whole conversions: generates the large inputs (once, into
# build/bench-data/), converts each with the release build of meravi under
# /usr/bin/time -v, and prints input MB/s, entities/s and peak memory next
# to the size of the DXF written.
#
#   bench/run.sh [hpgl|pe|fills|curves|pcl|colour|text|preview]...   (default: all)
#
# colour: the PostScript test page, 20 copies, printed to PCL by three
# colour drivers of ghostscript (KCMY planes in mode 9, RGB planes in
# run-length mode, 24-bit direct colour in delta rows) at 300 dpi; each is
# converted, and ghostscript renders the same pages to a picture at the
# same resolution in the same run: the ratio of the two times is printed.
#
# preview: the same 4 M-segment plot converted without and with --preview;
# the difference of the two times is the drawing of the picture.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
data=$build/bench-data
meravi=$build/meravi
mkdir -p "$data"
[ -x "$meravi" ] || { echo "bench: build first (cmake --build build)" >&2; exit 2; }

gen() {   # name generator-command...
  local out=$data/$1; shift
  [ -s "$out" ] || { echo "generating $out" >&2; "$@" > "$out.tmp" && mv "$out.tmp" "$out"; }
}

measure() {   # label input [extra meravi options]
  local label=$1 in=$2; shift 2
  local out=$data/$label.dxf log=$data/$label.time
  /usr/bin/time -v "$meravi" "$in" -o "$out" -q "$@" > "$data/$label.log" 2> "$log" || {
    echo "$label: meravi failed, see $data/$label.log" >&2; tail -5 "$log" >&2; return 1; }
  local secs rss insz outsz ents
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  insz=$(stat -c %s "$in"); outsz=$(stat -c %s "$out")
  ents=$(grep -c -x '  0' "$out" || true)
  awk -v l="$label" -v s="$secs" -v r="$rss" -v i="$insz" -v o="$outsz" -v e="$ents" 'BEGIN {
    printf "%-8s input %8.1f MB  %7.2f s  %7.1f MB/s  %10d entities  %9.0f entities/s  peak %7.1f MB  DXF %8.1f MB\n",
      l, i/1e6, s, (s>0 ? i/1e6/s : 0), e, (s>0 ? e/s : 0), r/1024, o/1e6 }'
}

want() { [ $# -eq 0 ] && return 0; for w in "${ARGS[@]}"; do [ "$w" = "$1" ] && return 0; done; return 1; }
ARGS=("$@")
all=$([ $# -eq 0 ] && echo 1 || echo 0)
sel() { [ "$all" = 1 ] || want "$1"; }

if sel hpgl && [ -f "$top/bench/gen_hpgl.py" ]; then
  gen lines.plt python3 "$top/bench/gen_hpgl.py"
  measure hpgl "$data/lines.plt"
fi
if sel pe && [ -f "$top/bench/gen_pe.py" ]; then
  gen encoded.plt python3 "$top/bench/gen_pe.py"
  measure pe "$data/encoded.plt"
fi
if sel fills && [ -f "$top/bench/gen_fills.py" ]; then
  gen fills.plt python3 "$top/bench/gen_fills.py"
  measure fills "$data/fills.plt"
fi
if sel curves && [ -f "$top/bench/gen_curves.py" ]; then
  # Dashed lines and Béziers: as LINEs each, then as joined polylines; and
  # hp2xx, the independent renderer, on the same file (its vector output).
  gen curves.plt python3 "$top/bench/gen_curves.py"
  measure curves "$data/curves.plt"
  measure joined "$data/curves.plt" --join-lines
  if command -v hp2xx >/dev/null; then
    /usr/bin/time -v hp2xx -q -m hpgl -f "$data/curves.hp2xx" "$data/curves.plt" > /dev/null 2> "$data/hp2xx.time" || true
    awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; printf "hp2xx    the same file  %7.2f s (peer, vector output)\n", s}' "$data/hp2xx.time"
  fi
fi
if sel pcl && [ -f "$top/bench/gen_pcl.py" ]; then
  gen raster.pcl python3 "$top/bench/gen_pcl.py"
  measure pcl "$data/raster.pcl"
fi
if sel colour && command -v gs > /dev/null; then
  pages=$data/page20.ps
  [ -s "$pages" ] || for i in $(seq 20); do grep -v '^%%EOF' "$top/tests/fixtures/printer/page.ps"; done > "$pages"
  for device in cdj550 dnj650c cljet5c; do
    gen "colour-$device.pcl" gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -dFIXEDMEDIA -r300 \
      -sDEVICE=$device -sOutputFile=- "$pages"
    measure "$device" "$data/colour-$device.pcl"
    ours=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$data/$device.time")
    start=$(date +%s.%N)
    gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -dFIXEDMEDIA -r300 -sDEVICE=ppmraw \
      -sOutputFile=/dev/null "$pages"
    theirs=$(echo "$(date +%s.%N) - $start" | bc -l)
    awk -v d="$device" -v a="$ours" -v b="$theirs" 'BEGIN {
      printf "%-8s converting took %.2f s, ghostscript drawing the same 20 pages %.2f s: ratio %.2f\n", d, a, b, (b>0 ? a/b : 0) }'
  done
fi
if sel text && [ -f "$top/bench/gen_text.py" ]; then
  gen big.txt python3 "$top/bench/gen_text.py"
  measure text "$data/big.txt"
fi
if sel preview && [ -f "$top/bench/gen_hpgl.py" ]; then
  # About 4 million line segments: converted alone, then converted and drawn.
  gen lines50.plt python3 "$top/bench/gen_hpgl.py" 50
  measure convert "$data/lines50.plt"
  measure preview "$data/lines50.plt" --preview "$data/lines50.png"
fi
