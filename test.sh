#!/usr/bin/env bash
# Builds everything and runs every test; then the same tests again in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz target
# for a bounded time (KEST_FUZZ_SECONDS each, 60 by default).
# KEST_QUICK=1 runs the normal tests only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
[ "${KEST_QUICK:-0}" = 1 ] && exit 0
scripts/sanitize
scripts/fuzz
