#pragma once
// The picker's runs that write nothing: the dry run and the check.  Their
// standard output holds their result and nothing else (no banner, no wait
// message), so that it can go into a pipe or a file; what went wrong goes
// to standard error.  Both load the set as the real run does.

#include <cstdint>
#include <ostream>
#include <string_view>

/// Where a run that writes nothing sends its texts.
struct BatchOutput {
  std::ostream& out;  ///< the result alone
  std::ostream& err;  ///< what went wrong
};

/// The whole run but the writing: the bytes echoorig.ctl would get (all of
/// it, or with /A the bytes that would be added), exactly, for the same
/// seed.  `readable` (standard output is a terminal) shows them instead as
/// CP437 glyphs in UTF-8 with LF line ends.  Returns the exit status the
/// real run would have, 74 when standard output cannot be written.
int dry_run(std::string_view command_line, std::uint64_t seed, bool readable, BatchOutput& o);

/// Checks every origin line of the set against an FTN origin line with
/// `address` and writes one report line per finding.  Returns 0 when
/// nothing was found, 1 when something was, 64 for an address that is none
/// (the message names it), and the run's statuses when the set cannot be
/// loaded.  A "/A" in front of the name is taken and changes nothing, so a
/// batch file can check with the same command tail it runs with.
int check_run(std::string_view address, std::string_view command_line, BatchOutput& o);
