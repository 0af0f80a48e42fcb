#!/usr/bin/env bash
# The hostile-input table: small files that ask for huge drawings, endless
# input, odd names, a drawing of another program.  Each case is converted
# with the release build under /usr/bin/time -v and a time bound, and the
# table gives its exit status, time, peak memory, the DXF written and the
# amplification (DXF bytes per input byte), with the first line of its
# message.  The cases the work budget stops are run a second time with
# --max-entities 0 in the same run, to show what the budget saves.
#
#   bench/hostile.sh            (BUILD=build by default; TIMEOUT=120 s a run;
#                               BIG=big-pu-pd.plt adds the address-space rows)
#
# tests/e2e/hostile_test.cpp checks the statuses and messages; this script
# only measures.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
meravi=$build/meravi
limit=${TIMEOUT:-120}
work=$build/bench-data/hostile
[ -x "$meravi" ] || { echo "bench: build first (cmake --build build)" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# ---- the inputs
python3 - <<'EOF'
esc = b"\x1b"
def put(name, data):
    with open(name, "wb") as f:
        f.write(data)
put("thin.plt", b"IN;SP1;PU0,0;FT3,0.0000099,0;PU0,0;RA10000,10000;")
put("half.plt", b"IN;SP1;PU0,0;FT3,0.02,0;PU0,0;RA10000,10000;")
put("under.plt", b"IN;SP1;PU0,0;FT3,0.0508,0;PU0,0;RA10000,10000;")
head = esc + b"*c10000a10000b"
put("rects.pcl", head + (esc + b"*c3P") * ((10240 - len(head)) // 5))
put("rects-big.pcl", head + (esc + b"*c3P") * 20000)
row = esc + b"*r1A" + esc + b"*b1M" + esc + b"*b512W" + b"\xff\xaa" * 256 + esc + b"*b3M"
put("delta.pcl", row + (esc + b"*b0W") * 119)
put("delta-big.pcl", row + (esc + b"*b0W") * 20000)
put("label.plt", b"IN;SP1;PU0,0;LB" + b"X" * 200000)
put("circles.plt", b"IN;SP1;PU0,0;" + b"CI10000,0.0001;" * 500)
put("fills.plt", b"IN;SP1;PM0;PD0,0,10000,0,10000,10000,0,10000;PM2;FT3,1;" + b"FP;" * 3000)
put("empty.plt", b"")
put("q\" 1000 5,5 \".plt", b"IN;SP1;PU0,0;PD1016,0,1016,1016;")
array = (b"0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nM\n70\n0\n10\n0\n20\n0\n30\n0\n"
         b"0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
         b"0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nM\n10\n0\n20\n0\n30\n0\n"
         b"70\n30000\n71\n30000\n44\n1\n45\n1\n0\nENDSEC\n0\nEOF\n")
put("array.dxf", array)
put("linetypes.plt", b"IN;SP1;" + b"".join(b"UL%d,%d,1;LT%d;PD1,1;" % (i % 8 + 1, i, i % 8 + 1) for i in range(1, 50000)))
put("text.dxf", b"0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + b"x" * 50000000 +
    b"\n0\nENDSEC\n0\nEOF\n")
row2 = esc + b"*b10W" + b"\x81\xaa" * 5
row3 = esc + b"*b10W" + b"\x81\x55" * 5
# Work that must grow with the size: each at 1, 2 and 4 times.
for k, n in ((1, 50000), (2, 100000), (4, 200000)):   # one polygon of n subpolygons, filled
    put("pm-%dx.plt" % k, b"IN;SP1;PU0,0;PM0;" + b"PD1,0,1,1,0,1;PM1;" * n + b"PM2;FP;")
for k, n in ((1, 2000000), (2, 4000000), (4, 8000000)):   # one number of n digits
    put("digits-%dx.plt" % k, b"IN;SP1;PU" + b"0" * n + b"1,1;PD1,1;")
for k, n in ((1, 1500000), (2, 3000000), (4, 6000000)):   # n ESC bytes
    put("esc-%dx.pcl" % k, esc + b"E" + esc * n)
# 600 dpi 50 % grey pages padded with cursor moves: about 64 entities a
# byte, which the ceiling of the default budget stops past the first page.
def pk(byte, n):
    out = b""
    while n > 0:
        k = min(128, n); out += bytes([257 - k, byte]); n -= k
    return out
ra, rb = pk(0xAA, 638), pk(0x55, 638)
page = esc + b"*t600R" + esc + b"*r1A" + esc + b"*b2M"
for i in range(6600):
    r = ra if i % 2 == 0 else rb
    page += esc + b"*b%dW" % len(r) + r + (esc + b"*p+0X") * 4
page += esc + b"*rB\x0c"
for n in (1, 4, 12):
    put("grey-%dp.pcl" % n, esc + b"E" + page * n)
put("checker.pcl", esc + b"E" + esc + b"*t300R" + esc + b"*r1A" + esc + b"*b2M" + (row2 + row3) * 50000)
EOF
cp "$top/tests/fixtures/dxf/hp2xx_sample.dxf" hp2xx.dxf
cp "$top/samples/sample.plt" sample.plt

# ---- one run: label, stdin, then the arguments after meravi
printf '%-34s %9s %4s %8s %9s %12s %10s  %s\n' case input status wall peak DXF amplif. message
run() {
  local label=$1 stdin=$2; shift 2
  rm -f out.dxf .out.dxf.*
  local first=${1:-} insz=0
  [ -f "$first" ] && insz=$(stat -c %s "$first")
  if [ "$first" = /dev/zero ] || [ "$stdin" = /dev/zero ]; then insz=inf; fi
  # WRAP: a command the run goes through (prlimit for a memory limit).
  timeout -s KILL "$limit" /usr/bin/time -v -o time.txt ${WRAP:-} "$meravi" -q "$@" -o out.dxf \
    < "$stdin" > stdout.txt 2> stderr.txt
  local st=$?
  local secs rss outsz=0 amp=-
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' time.txt)
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' time.txt)
  [ -f out.dxf ] && outsz=$(stat -c %s out.dxf)
  [ "$insz" != inf ] && [ "$insz" -gt 0 ] && amp=$(awk -v o="$outsz" -v i="$insz" 'BEGIN {printf "%.0f", o/i}')
  local msg
  msg=$(grep -v '^$' stderr.txt | grep -v 'Command exited\|Command terminated' | head -1 | cut -c1-70)
  printf '%-34s %9s %4s %7ss %7sMB %12s %10s  %s\n' "$label" "$insz" "$st" "${secs:-?}" "${rss:-?}" "$outsz" "$amp" "$msg"
  ls -a | grep -q '^\.out\.dxf\.' && echo "  !! a temporary file was left behind" >&2
}

run "hair-thin hatch" /dev/null thin.plt
run "half-million-line hatch" /dev/null half.plt
run "  ... --max-entities 0" /dev/null half.plt --max-entities 0
run "hatch just under the budget" /dev/null under.plt
run "  ... as DXF 2000" /dev/null under.plt --dxf 2000
run "rectangle hatched 2,000 times" /dev/null rects.pcl
run "  ... --max-entities 0" /dev/null rects.pcl --max-entities 0
run "rectangle hatched 20,000 times" /dev/null rects-big.pcl
run "  ... --max-entities 0" /dev/null rects-big.pcl --max-entities 0
run "polygon filled 3,000 times" /dev/null fills.plt
run "  ... --max-entities 0" /dev/null fills.plt --max-entities 0
run "delta rows of a 64 KB seed row" /dev/null delta.pcl
run "  ... 20,000 rows" /dev/null delta-big.pcl
run "  ... 20,000 rows, no limit" /dev/null delta-big.pcl --max-entities 0
run "label of 200,000 characters" /dev/null label.plt
run "500 finest circles" /dev/null circles.plt
run "/dev/zero as the file" /dev/null /dev/zero
run "/dev/zero as the script" /dev/zero
run "/dev/zero as standard input (-)" /dev/zero -
run "an empty file" /dev/null empty.plt
run "quotes in the name, CMDDIA 0" /dev/null 'q" 1000 5,5 ".plt' --set CMDDIA=0
run "hp2xx's DXF as the drawing" /dev/null sample.plt --drawing hp2xx.dxf
run "/dev/zero as the drawing" /dev/null sample.plt --drawing /dev/zero
run "picture of a 900 M-copy MINSERT" /dev/null sample.plt --drawing array.dxf --preview array.png
run "picture of a 50 MB text" /dev/null sample.plt --drawing text.dxf --preview text.png
run "checkered raster page (PackBits)" /dev/null checker.pcl
run "50,000 user line types" /dev/null linetypes.plt
for k in 1 2 4; do run "polygon of subpolygons, ${k}x" /dev/null pm-${k}x.plt; done
for k in 1 2 4; do run "a number of millions of digits, ${k}x" /dev/null digits-${k}x.plt; done
for k in 1 2 4; do run "megabytes of ESC bytes, ${k}x" /dev/null esc-${k}x.pcl; done
for n in 1 4 12; do run "600 dpi grey, $n page(s)" /dev/null grey-${n}p.pcl; done
run "sample.plt (a plain plot)" /dev/null sample.plt
# The 105 MB plot of bench/gen_big.sh (BIG=FILE) under an address-space
# limit just above what it needs: as quick as without it.
if [ -n "${BIG:-}" ] && [ -f "$BIG" ]; then
  run "big plot" /dev/null "$BIG"
  WRAP="prlimit --as=100000000 --" run "  ... in 100 MB of address space" /dev/null "$BIG"
fi
