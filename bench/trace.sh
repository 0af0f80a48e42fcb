#!/usr/bin/env bash
# Traced raster pages against their peers, in the same run:
#   size:  entities and DXF bytes of --trace centreline, outline and auto
#          against the strips of the same page (meravi without --trace);
#   speed: the conversion with --trace against the strip conversion of the
#          same page, and meravi's outlines (trace_bench outline: reading
#          the bitmap and tracing it) against the potrace command-line tool
#          on the same bitmap (reading it, tracing, writing its DXF).
# Times are processor seconds (user and system) a run, hyperfine's means
# over ten runs (/usr/bin/time's over five without it): wall times swing
# with whatever else the machine runs.
#
#   bench/trace.sh [PAGE.pcl=PAGE.eps]...   (default: tests/fixtures/trace/)
#
# Each page is a PCL page printed from an EPS file at 300 dpi
# (bench/trace_roundtrip.py --keep makes more); the same EPS rendered by
# ghostscript's pbmraw device the same way is the bitmap potrace reads.
# Needs ghostscript, potrace and a build with the benchmarks (build/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
meravi=$build/meravi
bench=$build/trace_bench
[ -x "$meravi" ] && [ -x "$bench" ] || { echo "trace.sh: build first (cmake --build build)" >&2; exit 2; }
command -v potrace >/dev/null || { echo "trace.sh: needs potrace" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

pages=("$@")
if [ ${#pages[@]} -eq 0 ]; then
  for p in "$top"/tests/fixtures/trace/*.pcl; do pages+=("$p=${p%.pcl}.eps"); done
fi

# Mean processor seconds of a command line.
seconds() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N -w 2 -r 10 --export-json "$tmp/h.json" "$1" >/dev/null 2>&1
    python3 -c "import json; r = json.load(open('$tmp/h.json'))['results'][0]; print('%.4f' % (r['user'] + r['system']))"
  else
    local total=0
    for _ in 1 2 3 4 5; do
      /usr/bin/time -f '%U %S' -o "$tmp/t" bash -c "$1" >/dev/null 2>&1
      total=$(python3 -c "a, b = open('$tmp/t').read().split()[-2:]; print($total + float(a) + float(b))")
    done
    python3 -c "print('%.4f' % ($total / 5))"
  fi
}

# Entities of a conversion: the drawing's entities and those of its
# blocks (a POLYLINE with its vertices one; a block's own records none).
entities() {   # page out.dxf [options]
  local page=$1 out=$2; shift 2
  "$meravi" "$page" -o "$out" -q "$@" >/dev/null 2>&1
  python3 - "$out" <<'PY'
import sys
lines = open(sys.argv[1], encoding="latin-1").read().split("\n")
skip = {"VERTEX", "SEQEND", "BLOCK", "ENDBLK", "SECTION", "ENDSEC", "TABLE", "ENDTAB", "EOF"}
n, section = 0, None
for i in range(0, len(lines) - 1, 2):   # group code, value
    if lines[i].strip() != "0":
        continue
    word = lines[i + 1].strip()
    if word == "SECTION":
        section = lines[i + 3].strip() if i + 3 < len(lines) else None
    elif section in ("ENTITIES", "BLOCKS") and word not in skip:
        n += 1
print(n)
PY
}

printf '%-34s %-10s %9s %10s %9s %9s %8s\n' page mode entities "DXF bytes" "entities/" "bytes/" seconds
for pair in "${pages[@]}"; do
  pcl=${pair%%=*}; eps=${pair#*=}
  name=$(basename "$pcl" .pcl)
  strips_e=$(entities "$pcl" "$tmp/s.dxf")
  strips_b=$(stat -c %s "$tmp/s.dxf")
  strips_t=$(seconds "$meravi $pcl -o $tmp/s.dxf -q")
  printf '%-34s %-10s %9s %10s %9s %9s %8s\n' "${name:0:34}" strips "$strips_e" "$strips_b" 1 1 "$strips_t"
  for mode in centreline outline auto; do
    e=$(entities "$pcl" "$tmp/t.dxf" --trace $mode)
    b=$(stat -c %s "$tmp/t.dxf")
    t=$(seconds "$meravi $pcl -o $tmp/t.dxf -q --trace $mode")
    printf '%-34s %-10s %9s %10s %9s %9s %8s  (%s x the strips)\n' "" "$mode" "$e" "$b" \
      "1/$(python3 -c "print('%.0f' % ($strips_e / max(1, $e)))")" "1/$(python3 -c "print('%.0f' % ($strips_b / $b))")" \
      "$t" "$(python3 -c "print('%.2f' % ($t / $strips_t))")"
  done
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r300 -sPAPERSIZE=a3 -sOutputFile="$tmp/p.pbm" \
     -c "36 36 translate" -f "$eps"
  ours=$(seconds "$bench outline $tmp/p.pbm")
  peer=$(seconds "potrace -b dxf -o $tmp/p.dxf $tmp/p.pbm")
  printf '%-34s %-10s %42s %8s  potrace %s s: %s x its time\n' "" "outline" "(trace_bench, the bitmap alone)" "$ours" \
    "$peer" "$(python3 -c "print('%.2f' % ($ours / $peer))")"
done
