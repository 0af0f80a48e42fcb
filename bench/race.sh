#!/usr/bin/env bash
# Races meravi against hp2xx (writing DXF) and against the streaming floor
# (build/dxf_floor) on the large inputs of bench/gen_big.sh, in one run:
# the commands take turns, round after round, each under /usr/bin/time, and
# the ratios are taken round by round (so a machine that slows down for a
# while slows both sides of a pair).  Prints the medians: seconds, peak
# memory, the DXF's size, and the ratios.
#
#   bench/race.sh [pupd|pe]...      (default: both; ROUNDS=3)
#
# pupd: the 4 M-segment PU/PD plot: meravi, hp2xx -m dxf, dxf_floor.
# pe:   the gnuplot PE plot: meravi on the PCL file and on its HP-GL/2
#       extract, hp2xx -m dxf on the extract.
# Needs hp2xx and /usr/bin/time; the PE inputs need gnuplot.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
data=$build/bench-data
meravi=$build/meravi
floor=$build/dxf_floor
rounds=${ROUNDS:-3}
mkdir -p "$data"
for x in "$meravi" "$floor"; do
  [ -x "$x" ] || { echo "race: build first (cmake --build build)" >&2; exit 2; }
done
command -v hp2xx > /dev/null || { echo "race: hp2xx is needed (Debian: hp2xx)" >&2; exit 2; }
want=("$@")
[ ${#want[@]} -eq 0 ] && want=(pupd pe)

# run LABEL ROUND OUT CMD...: one timed run; appends "label round secs kB bytes".
run() {
  local label=$1 round=$2 out=$3; shift 3
  rm -f "$out"
  /usr/bin/time -f '%e %M' -o "$data/time.tmp" "$@" > /dev/null 2> "$data/$label.err" || {
    echo "race: $label failed:" >&2; tail -3 "$data/$label.err" >&2; exit 1; }
  local t; t=$(tail -1 "$data/time.tmp")
  echo "$label $round $t $(stat -c %s "$out")" >> "$data/race.txt"
}

# report A B...: medians of each label, and of A's time over each other's, round by round.
report() {
  awk -v labels="$*" '
    { secs[$1, $2] = $3; kb[$1, $2] = $4; size[$1, $2] = $5; n[$1]++; if ($2 > rounds) rounds = $2 }
    function median(a, m,   i, j, t) {
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    END {
      k = split(labels, L, " ")
      for (i = 1; i <= k; i++) {
        l = L[i]
        for (r = 1; r <= rounds; r++) { s[r] = secs[l, r]; m[r] = kb[l, r] / 1024; z[r] = size[l, r] / 1e6 }
        ms = median(s, rounds); mm = median(m, rounds); mz = median(z, rounds)
        printf "  %-16s %7.2f s   peak %7.1f MB   DXF %8.1f MB   peak/DXF %.3f\n", l, ms, mm, mz, (mz > 0 ? mm / mz : 0)
      }
      a = L[1]
      for (i = 2; i <= k; i++) {
        l = L[i]
        for (r = 1; r <= rounds; r++) q[r] = secs[l, r] / (secs[a, r] > 0 ? secs[a, r] : 1e-9)
        printf "  time of %s / time of %s: %.2f (median of the rounds'"'"' ratios)\n", l, a, median(q, rounds)
      }
    }' "$data/race.txt"
}

for w in "${want[@]}"; do
  case $w in
  pupd)
    sh "$top/bench/gen_big.sh" "$data" pupd
    in=$data/big-pu-pd.plt
    : > "$data/race.txt"
    for r in $(seq 1 "$rounds"); do
      run meravi "$r" "$data/pupd-meravi.dxf" "$meravi" "$in" -o "$data/pupd-meravi.dxf" -q
      run hp2xx "$r" "$data/pupd-hp2xx.dxf" hp2xx -q -m dxf -f "$data/pupd-hp2xx.dxf" "$in"
      run floor "$r" "$data/pupd-floor.dxf" "$floor" "$in" "$data/pupd-floor.dxf"
      run floor-cached "$r" "$data/pupd-floor.dxf" "$floor" "$in" "$data/pupd-floor.dxf" --cache
    done
    echo "PU/PD plot, $(stat -L -c %s "$in") bytes, $rounds rounds:"
    report meravi hp2xx floor floor-cached
    # The floor writes the ENTITIES section only: it must be meravi's, byte for byte.
    if awk '/^ENTITIES$/ { f = 1; print "  0\nSECTION\n  2" } f { print } /^ENDSEC$/ { if (f) exit }' \
         "$data/pupd-meravi.dxf" | cmp -s - "$data/pupd-floor.dxf"; then
      echo "  floor's ENTITIES: the same bytes as meravi's"
    else
      echo "  floor's ENTITIES DIFFER from meravi's: the floor ratio does not hold"
    fi
    ;;
  pe)
    sh "$top/bench/gen_big.sh" "$data" pe
    : > "$data/race.txt"
    for r in $(seq 1 "$rounds"); do
      run meravi-pcl "$r" "$data/pe-meravi.dxf" "$meravi" "$data/big-pe-gnuplot.pcl" -o "$data/pe-meravi.dxf" -q
      run meravi-extract "$r" "$data/pe-extract.dxf" "$meravi" "$data/big-pe-extract.hpgl" -o "$data/pe-extract.dxf" -q
      run hp2xx-extract "$r" "$data/pe-hp2xx.dxf" hp2xx -q -m dxf -f "$data/pe-hp2xx.dxf" "$data/big-pe-extract.hpgl"
    done
    echo "gnuplot PE plot, $(stat -L -c %s "$data/big-pe-gnuplot.pcl") bytes, $rounds rounds:"
    # hp2xx reads the extract: its time is set against meravi's on the same file.
    report meravi-extract hp2xx-extract meravi-pcl
    ;;
  *) echo "race: unknown input $w (pupd, pe)" >&2; exit 2 ;;
  esac
done
