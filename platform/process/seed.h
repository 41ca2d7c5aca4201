#pragma once
// Where a run's random seed comes from: the one outside source of chance
// the programs have.

#include <cstdint>

/// A fresh seed for a run from the operating system's entropy (getrandom).
/// Not the time of day: a cron job that starts at the same minute every day
/// would draw from a few dozen seeds and repeat the same lines.
std::uint64_t run_seed();
