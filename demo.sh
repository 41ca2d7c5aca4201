#!/usr/bin/env bash
# Quick start: builds both programs, starts the editor in a scratch copy of
# the demo BBS of demo/ (the repository itself stays as it is), then runs
# the picker on the demo's origin set and shows the echoorig.ctl it wrote.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD
scripts/install-deps --build
# install-deps --build leaves out the tests' libraries (GoogleTest,
# libvterm): where they are missing, a new build makes the programs alone.
# test.sh turns the tests on again.
tests=()
if [ ! -e build/CMakeCache.txt ]; then
  for p in libgtest-dev libgmock-dev libvterm-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || tests=(-DKEST_BUILD_TESTS=OFF)
  done
fi
cmake -S . -B build -G Ninja "${tests[@]}" >/dev/null
cmake --build build --target tolva veltran make_config_bbs

bbs=$(mktemp -d "${TMPDIR:-/tmp}/kest-demo.XXXXXX")
cp demo/KEST.CTL demo/SETS.CTL "$bbs/"
build/make_config_bbs demo/areas.txt "$bbs/config.bbs"
cd "$bbs"
echo
echo "Demo BBS in $bbs: KEST.CTL (first run), config.bbs with the areas of"
echo "demo/areas.txt, and the origin set SETS.CTL with five echoes."

if [ -t 0 ] && [ -t 1 ]; then
  cat <<'TEXT'

Starting veltran (it needs a terminal of at least 80 x 24).  A first run:
  E          enter the BBS name, type it, Enter, then Y
  .          as the path to config.bbs (it is in the current folder), Enter, Y
  E          open an existing file: type SETS.CTL, Enter
  E, A       list the echoes and pick the first; V views its lines, A adds one
  Q          goes back a screen; at the save dialog Y saves, D drops the set
  Q          at the main menu quits veltran
TEXT
  read -r -p "Press Enter to start... " _
  status=0
  "$top/build/veltran" || status=$?
  echo "veltran ended with exit status $status"
else
  echo "(no terminal here: veltran skipped)"
fi

echo
echo "Running: tolva SETS.CTL"
status=0
"$top/build/tolva" SETS.CTL || status=$?
echo "tolva ended with exit status $status; echoorig.ctl now holds:"
echo
tr -d '\r' < echoorig.ctl | sed 's/^/    /'
echo
echo "Each line: the area number in three columns, a blank and the origin line"
echo "chosen for that echo.  Run it again for another choice; the demo BBS stays"
echo "in $bbs."
