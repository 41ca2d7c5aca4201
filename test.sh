#!/usr/bin/env bash
# Builds everything and runs every test; then the same tests again in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, every fuzz target for
# a bounded time (KEST_FUZZ_SECONDS each, 60 by default) and the unit tests
# built for arm64 and armhf under qemu-user, and the programs built for
# armel under the Pi 1's CPU (KEST_ARM=0 leaves them out).
# KEST_QUICK=1 runs the normal tests only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
log=$(mktemp)
trap 'rm -f "$log"' EXIT

cmake -S . -B build -G Ninja -DKEST_WERROR=ON -DKEST_BUILD_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" | tee "$log"
if [ "${KEST_QUICK:-0}" != 1 ]; then
  scripts/sanitize | tee -a "$log"
  scripts/fuzz | tee -a "$log"
  # The ARM tests (scripts/arm-tests): the unit tests built for arm64 and
  # armhf and run under qemu-user, and the programs' bytes compared with
  # these; when the cross tools are installed, unless KEST_ARM=0.
  if [ "${KEST_ARM:-1}" = 0 ]; then
    echo "ARM tests: left out (KEST_ARM=0)"
  elif command -v aarch64-linux-gnu-g++ >/dev/null && command -v arm-linux-gnueabihf-g++ >/dev/null &&
    command -v qemu-aarch64-static >/dev/null && command -v qemu-arm-static >/dev/null; then
    scripts/arm-tests | tee -a "$log"
    # The Pi 1 and Zero's ARMv6: armel programs under qemu-arm -cpu arm1176.
    if command -v arm-linux-gnueabi-g++ >/dev/null && command -v qemu-arm >/dev/null; then
      scripts/armv6-check | tee -a "$log"
    else
      echo "ARMv6 check: left out (no armel cross tools; scripts/install-deps installs them)"
    fi
  else
    echo "ARM tests: left out (no cross tools; scripts/install-deps installs them)"
  fi
fi

# One closing line for everything that ran: ctest's counts of each build,
# one test for each fuzz target, and the unit tests run under qemu-user.
passed=0
failed=0
while read -r p f; do
  passed=$((passed + p))
  failed=$((failed + f))
done < <(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 \1/p' "$log" |
         awk '{print $1 - $2, $2}')
fuzzed=$(grep -c ' no finding$' "$log" || true)
emulated=$(sed -n 's/^[a-z0-9]*: \([0-9]*\) unit tests passed under .*/\1/p' "$log" | awk '{n += $1} END {print n + 0}')
echo "tests: $((passed + fuzzed + emulated)) passed, $failed failed"
