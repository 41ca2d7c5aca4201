#!/usr/bin/env bash
# Builds both programs, starts the editor on a scratch copy of the demo BBS
# in demo/, then runs the picker on the demo's origin set and shows what it
# wrote.  The repository itself is left as it was.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD
scripts/install-deps
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tolva veltran make_config_bbs
bbs=$(mktemp -d "${TMPDIR:-/tmp}/kest-demo.XXXXXX")
cp demo/KEST.CTL demo/SETS.CTL "$bbs/"
build/make_config_bbs demo/areas.txt "$bbs/config.bbs"
cd "$bbs"
echo "Demo BBS in $bbs"
if [ -t 0 ] && [ -t 1 ]; then
  echo "Starting veltran.  First run: (E)nter the BBS name, then type . as the path"
  echo "to config.bbs; (E)xisting file SETS.CTL opens the example set."
  read -r -p "Press Enter to start... " _
  "$top/build/veltran" || true
else
  echo "(no terminal: veltran skipped)"
fi
echo
echo "Running: tolva SETS.CTL"
"$top/build/tolva" SETS.CTL
echo "echoorig.ctl now holds:"
cat -A echoorig.ctl | sed 's/\^M\$$//'
