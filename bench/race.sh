#!/usr/bin/env bash
# Races meravi against hp2xx (writing DXF), against the streaming floor
# (build/dxf_floor, with and without its number cache) and against the
# input/output limit, on the large inputs of bench/gen_big.sh, in one run.
# Each command is pinned with taskset to the first 1, 4 and all
# processors in turn; on each set the commands take turns, round after
# round, in an order rotated each round, each under /usr/bin/time, and
# the ratios are taken round by round (so a machine that slows down for
# a while slows both sides of a pair).  Prints the machine's load, the
# medians: seconds, CPU seconds, peak memory, the DXF's size, and the
# ratios.
#
#   bench/race.sh [pupd|pe]...      (default: both)
#   ROUNDS=3 CPUS="1 4 all"         (the defaults)
#   BUSY=1                          a busy loop on every processor of the
#                                   set while its rounds run (a loaded machine)
#
# pupd: the 4 M-segment PU/PD plot: meravi, hp2xx -m dxf, dxf_floor with
#       and without --cache, the input/output limit.
# pe:   the gnuplot PE plot: meravi on the PCL file and on its HP-GL/2
#       extract, hp2xx -m dxf on the extract, the input/output limit.
# The input/output limit ("io"): the input read twice from the page cache
# and a file of meravi's DXF size written and fsynced, in one command.
# hp2xx's standard error goes to /dev/null: it reports every PE vertex.
# Needs hp2xx, taskset and /usr/bin/time; the PE inputs need gnuplot.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
data=$build/bench-data
meravi=$build/meravi
floor=$build/dxf_floor
rounds=${ROUNDS:-3}
cpus=${CPUS:-1 4 all}
mkdir -p "$data"
for x in "$meravi" "$floor"; do
  [ -x "$x" ] || { echo "race: build first (cmake --build build)" >&2; exit 2; }
done
for t in hp2xx taskset; do
  command -v $t > /dev/null || { echo "race: $t is needed" >&2; exit 2; }
done
want=("$@")
[ ${#want[@]} -eq 0 ] && want=(pupd pe)
nproc=$(nproc)
busy=()   # the busy loops of BUSY=1, ended however the script ends
trap 'for p in "${busy[@]}"; do kill "$p" 2> /dev/null; done' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }

# The input/output limit: io IN BYTES OUT.
io() {
  cat "$1" > /dev/null
  cat "$1" > /dev/null
  head -c "$2" /dev/zero > "$3"
  sync "$3"
}

# run LABEL ROUND OUT CMD...: one timed run, pinned to $set; appends
# "label round secs kB bytes cpu".  A command's standard error goes to
# $label.err, hp2xx's to /dev/null.
run() {
  local label=$1 round=$2 out=$3; shift 3
  local err=$data/$label.err
  case $label in hp2xx*) err=/dev/null ;; esac
  rm -f "$out"
  /usr/bin/time -f '%e %M %U %S' -o "$data/time.tmp" taskset -c "$set" "$@" > /dev/null 2> "$err" || {
    echo "race: $label failed:" >&2; [ "$err" = /dev/null ] || tail -3 "$err" >&2; exit 1; }
  local t; t=$(tail -1 "$data/time.tmp")
  set -- $t
  echo "$label $round $1 $2 $(stat -c %s "$out") $(awk -v u="$3" -v s="$4" 'BEGIN { print u + s }')" >> "$data/race.txt"
}

# report A B...: medians of each label, and of A's time over each other's, round by round.
report() {
  awk -v labels="$*" '
    { secs[$1, $2] = $3; kb[$1, $2] = $4; size[$1, $2] = $5; cpu[$1, $2] = $6; if ($2 > rounds) rounds = $2 }
    function median(a, m,   i, j, t) {
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    END {
      k = split(labels, L, " ")
      for (i = 1; i <= k; i++) {
        l = L[i]
        for (r = 1; r <= rounds; r++) { s[r] = secs[l, r]; c[r] = cpu[l, r]; m[r] = kb[l, r] / 1024; z[r] = size[l, r] / 1e6 }
        printf "    %-15s %7.2f s  cpu %7.2f s  peak %7.1f MB  out %8.1f MB\n", l, median(s, rounds), median(c, rounds), median(m, rounds), median(z, rounds)
      }
      a = L[1]
      for (i = 2; i <= k; i++) {
        l = L[i]
        for (r = 1; r <= rounds; r++) q[r] = secs[a, r] / (secs[l, r] > 0 ? secs[l, r] : 1e-9)
        printf "    time of %s / time of %s: %.2f\n", a, l, median(q, rounds)
      }
    }' "$data/race.txt"
}

# rotate N WORD...: the words, the first N moved to the end.
rotate() {
  local n=$1; shift
  local a=("$@") k=${#a[@]} i
  for ((i = 0; i < k; i++)); do echo "${a[$(( (i + n) % k ))]}"; done
}

echo "race on $nproc processors, load $(load) at the start"
for w in "${want[@]}"; do
  case $w in
  pupd) sh "$top/bench/gen_big.sh" "$data" pupd ;;
  pe) sh "$top/bench/gen_big.sh" "$data" pe ;;
  *) echo "race: unknown input $w (pupd, pe)" >&2; exit 2 ;;
  esac
  for c in $cpus; do
    case $c in
    all) set=0-$((nproc - 1)); n=$nproc ;;
    1) set=0; n=1 ;;
    *) [ "$c" -le "$nproc" ] || continue; set=0-$((c - 1)); n=$c ;;
    esac
    : > "$data/race.txt"
    busy=()
    if [ "${BUSY:-0}" = 1 ]; then
      for ((k = 0; k < n; k++)); do
        taskset -c "$set" sh -c 'while :; do :; done' & busy+=($!)
      done
    fi
    for r in $(seq 1 "$rounds"); do
      case $w in
      pupd)
        in=$data/big-pu-pd.plt
        size=$(stat -c %s "$data/pupd-meravi.dxf" 2> /dev/null || echo 560000000)
        for cmd in $(rotate "$r" meravi hp2xx floor floor-cached io); do
          case $cmd in
          meravi) run meravi "$r" "$data/pupd-meravi.dxf" "$meravi" "$in" -o "$data/pupd-meravi.dxf" -q ;;
          hp2xx) run hp2xx "$r" "$data/pupd-hp2xx.dxf" hp2xx -q -m dxf -f "$data/pupd-hp2xx.dxf" "$in" ;;
          floor) run floor "$r" "$data/pupd-floor.dxf" "$floor" "$in" "$data/pupd-floor.dxf" ;;
          floor-cached) run floor-cached "$r" "$data/pupd-floor-cached.dxf" "$floor" "$in" "$data/pupd-floor-cached.dxf" --cache ;;
          io) run io "$r" "$data/io.out" bash -c "$(declare -f io); io \"\$@\"" io "$in" "$size" "$data/io.out" ;;
          esac
        done
      ;;
      pe)
        size=$(stat -c %s "$data/pe-extract.dxf" 2> /dev/null || echo 1700000000)
        for cmd in $(rotate "$r" meravi-pcl meravi-extract hp2xx-extract io); do
          case $cmd in
          meravi-pcl) run meravi-pcl "$r" "$data/pe-meravi.dxf" "$meravi" "$data/big-pe-gnuplot.pcl" -o "$data/pe-meravi.dxf" -q ;;
          meravi-extract) run meravi-extract "$r" "$data/pe-extract.dxf" "$meravi" "$data/big-pe-extract.hpgl" -o "$data/pe-extract.dxf" -q ;;
          hp2xx-extract) run hp2xx-extract "$r" "$data/pe-hp2xx.dxf" hp2xx -q -m dxf -f "$data/pe-hp2xx.dxf" "$data/big-pe-extract.hpgl" ;;
          io) run io "$r" "$data/io.out" bash -c "$(declare -f io); io \"\$@\"" io "$data/big-pe-extract.hpgl" "$size" "$data/io.out" ;;
          esac
        done
      ;;
      esac
    done
    rm -f "$data/io.out"
    for p in "${busy[@]}"; do kill "$p"; done
    busy=()
    case $w in
    pupd)
      echo "PU/PD plot, $(stat -L -c %s "$data/big-pu-pd.plt") bytes, taskset -c $set ($n), $rounds rounds, load $(load)${BUSY:+ (BUSY=$BUSY)}:"
      report meravi hp2xx floor floor-cached io
      # The floors write the ENTITIES section only: it must be meravi's, byte for byte.
      for f in floor floor-cached; do
        if awk '/^ENTITIES$/ { f = 1; print "  0\nSECTION\n  2" } f { print } /^ENDSEC$/ { if (f) exit }' \
             "$data/pupd-meravi.dxf" | cmp -s - "$data/pupd-$f.dxf"; then
          echo "    $f's ENTITIES: the same bytes as meravi's"
        else
          echo "    $f's ENTITIES DIFFER from meravi's: its ratio does not hold"
        fi
      done
      ;;
    pe)
      echo "gnuplot PE plot, $(stat -L -c %s "$data/big-pe-gnuplot.pcl") bytes, taskset -c $set ($n), $rounds rounds, load $(load)${BUSY:+ (BUSY=$BUSY)}:"
      # hp2xx reads the extract: its time is set against meravi's on the same file.
      report meravi-extract hp2xx-extract meravi-pcl io
      ;;
    esac
  done
done
