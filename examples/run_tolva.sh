#!/bin/sh
# Builds tolva, runs it on the example origin set in a scratch folder and
# shows the echoorig.ctl it wrote (line ends shown as $, CR as ^M).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/${KEST_BUILD:-build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tolva >/dev/null
run="$root/demo-run/tolva"
mkdir -p "$run"
cp "$root/examples/SETS.CTL" "$run/"
cd "$run"
rm -f echoorig.ctl
status=0
"$build/tolva" sets.ctl </dev/null >screen.txt || status=$?
cat screen.txt
echo "exit status $status; echoorig.ctl:"
cat -A echoorig.ctl
