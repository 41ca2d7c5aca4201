#pragma once
// Where a run's random seed comes from: the one outside source of chance
// the programs have.

#include <cstdint>

/// The seed for a run: the time of day in hundredths of a second.
std::uint64_t run_seed();

/// The seed for a time of day given in seconds since midnight: its hundredths.
std::uint64_t clock_seed(double seconds_since_midnight);
/// The local time of day in seconds since midnight, to the hundredth.
double seconds_since_midnight();
