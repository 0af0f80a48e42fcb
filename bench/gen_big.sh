#!/bin/sh
# Makes the large race inputs of bench/race.sh in OUTDIR (default .):
#   big-pu-pd.plt       plain HP-GL, 4,000,000 pen-down segments as PUx,y;PDx,y;
#                       (a seeded random walk in 0..40000 plotter units, a pen
#                       change every 1000 segments, 8 pens), about 105 MB
#   big-pe-gnuplot.pcl  gnuplot's pcl5 terminal: HP-GL/2 with PE polylines in
#                       PCL 5, one curve of 20,000,000 samples, about 60 MB
#   big-pe-extract.hpgl the HP-GL/2 of that file without its PCL wrapper
# Needs awk and, for the two PE files, gnuplot (Debian: gnuplot-nox).
# usage: sh bench/gen_big.sh [OUTDIR] [pupd|pe]...
set -e
out=${1:-.}
[ $# -gt 0 ] && shift
want=${*:-pupd pe}
mkdir -p "$out"
for w in $want; do
  case $w in
  pupd)
    [ -s "$out/big-pu-pd.plt" ] && continue
    awk 'BEGIN {
      printf "IN;SC;SP1;\n";
      s = 12345; x = 20000; y = 20000;
      for (i = 0; i < 4000000; i++) {
        s = (s * 1103515245 + 12345) % 2147483648; dx = (s % 401) - 200;
        s = (s * 1103515245 + 12345) % 2147483648; dy = (s % 401) - 200;
        x += dx; y += dy;
        if (x < 0) x = -x; if (y < 0) y = -y;
        if (x > 40000) x = 80000 - x; if (y > 40000) y = 80000 - y;
        if (i % 1000 == 0) printf "SP%d;\n", (i / 1000) % 8 + 1;
        printf "PU%d,%d;PD%d,%d;\n", x, y, x + (dx % 37), y + (dy % 41);
      }
      printf "PU;SP0;\n";
    }' > "$out/big-pu-pd.plt.tmp" && mv "$out/big-pu-pd.plt.tmp" "$out/big-pu-pd.plt"
    ;;
  pe)
    [ -s "$out/big-pe-gnuplot.pcl" ] && [ -s "$out/big-pe-extract.hpgl" ] && continue
    command -v gnuplot > /dev/null || { echo "gen_big: gnuplot is needed for the PE files" >&2; exit 2; }
    gnuplot -e "set terminal pcl5; set output '$out/big-pe-gnuplot.pcl'; set samples 20000000; plot [0:100] sin(x*37)*cos(x*0.7)+0.1*sin(x*1001) title 'dense'"
    # The HP-GL/2 between each ESC%0B and the next ESC%<n>A.
    LC_ALL=C awk 'BEGIN { RS = "\033%0B" } NR > 1 { i = match($0, /\033%-?[0-9]*A/); if (i) $0 = substr($0, 1, i - 1); printf "%s;\n", $0 }' \
      "$out/big-pe-gnuplot.pcl" > "$out/big-pe-extract.hpgl"
    ;;
  esac
done
