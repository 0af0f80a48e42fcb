#!/usr/bin/env bash
# fuzz/seeds.sh [BUILD_DIR]
#
# Fills BUILD_DIR/seeds/<target>/ (default: build-fuzz/seeds/) with the
# seed inputs of each fuzz target:
#   hpgl    HPGL / HP-GL/2 plot files: the corpus (hpgl/, hp2xx-tests/),
#           the HPGL test fixtures, the hand-made seeds and the regression
#           fixtures of HPGL findings;
#   pcl     PCL printer files and plain text: corpus pcl/, text/, pclxl/
#           (PCL XL must be refused), printer fixtures, seeds, findings;
#   dxf     DXF drawings: fixtures, hand-made seeds, findings, and the
#           drawings that BUILD_DIR's meravi makes from a few small plots;
#   script  host scripts with an optional DCL part (see fuzz/README in
#           docs/fuzz.md): hand-made seeds plus the shipped meravi.dcl.
# The corpus folder is tests/fixtures/corpus (the real files the tests
# use) unless MERAVI_CORPUS names another; when it is missing only the
# other files of the tree are used.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-fuzz}
corpus=${MERAVI_CORPUS:-$src/tests/fixtures/corpus}
maxsize=${MERAVI_SEED_MAX:-262144}
out=$build/seeds
rm -rf "$out"
mkdir -p "$out"/{hpgl,pcl,dxf,script}

# add TARGET FILE...: copies regular files up to maxsize bytes, named by
# their origin folder so that equal base names do not collide.
add() {
  local target=$1; shift
  local f
  for f in "$@"; do
    [ -f "$f" ] || continue
    [ "$(stat -c %s "$f")" -le "$maxsize" ] || continue
    cp "$f" "$out/$target/$(basename "$(dirname "$f")")-$(basename "$f")"
  done
}

shopt -s nullglob
if [ -d "$corpus" ]; then
  add hpgl "$corpus"/hpgl/* "$corpus"/hp2xx-tests/*
  add pcl "$corpus"/pcl/*.pcl "$corpus"/text/* "$corpus"/pclxl/*
fi
fix=$src/tests/fixtures
add hpgl "$fix"/hpgl/* "$fix"/sweep/*.hp* "$fix"/sweep/*.plt "$fix"/regress/hpgl-* "$src"/fuzz/seeds/hpgl/*
add pcl "$fix"/printer/* "$fix"/pcl/* "$fix"/sweep/*.pcl "$fix"/sweep/*.txt "$fix"/regress/pcl-* "$src"/fuzz/seeds/pcl/*
add dxf "$fix"/*/*.dxf "$fix"/*/*/*.dxf "$fix"/regress/dxf-* "$src"/fuzz/seeds/dxf/*
add script "$fix"/regress/script-* "$src"/fuzz/seeds/script/*

# The shipped dialogs, as the DCL part of a script seed that opens them.
dcl=$src/resources/meravi.dcl
if [ -f "$dcl" ]; then
  for s in "$src"/fuzz/seeds/script/*.scr; do
    { cat "$s"; printf '%%%%DCL\n'; cat "$dcl"; } >"$out/script/dcl-$(basename "$s")"
  done
fi

# Drawings made by the program itself from small plots and pages.
meravi=${MERAVI:-$build/meravi}
if [ -x "$meravi" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  for f in "$out"/hpgl/* "$out"/pcl/*; do
    [ "$(stat -c %s "$f")" -le 20000 ] || continue
    b=$(basename "$f")
    cp "$f" "$tmp/$b"
    for rel in 12 2000; do
      if ASAN_OPTIONS=detect_leaks=0 timeout 20 "$meravi" "$tmp/$b" -q --dxf "$rel" -o "$tmp/$b.$rel.dxf" >/dev/null 2>&1 &&
         [ -f "$tmp/$b.$rel.dxf" ] && [ "$(stat -c %s "$tmp/$b.$rel.dxf")" -le 65536 ]; then
        cp "$tmp/$b.$rel.dxf" "$out/dxf/made-$b.$rel.dxf"
      fi
    done
  done
fi

for t in hpgl pcl dxf script; do
  echo "seeds/$t: $(find "$out/$t" -type f | wc -l) files"
done
