#pragma once
// The picker's runs that write nothing: the dry run and the check.  Their
// standard output holds their result and nothing else (no banner, no wait
// message), so that it can go into a pipe or a file; what went wrong goes
// to standard error.  Both load the set as the real run does.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "picker/options.h"
#include "picker/origin_check.h"

/// Where a run that writes nothing sends its texts.
struct BatchOutput {
  std::ostream& out;  ///< the result alone
  std::ostream& err;  ///< what went wrong
};

/// The whole run but the writing: the bytes echoorig.ctl would get (all of
/// it, or with /A the bytes that would be added), exactly, for the same
/// seed.  `readable` (standard output is a terminal) shows them instead as
/// CP437 glyphs in UTF-8 with LF line ends.  Returns the exit status the
/// real run would have, 74 when standard output cannot be written: the
/// room on the disk and the file size limit measured against the bytes,
/// every lock (echoorig.ctl's under /A, the sets') tried without waiting.
/// With /A the bytes shown start with the CR LF the run writes where
/// echoorig.ctl's last line has none, and standard error tells that, the
/// bytes the run would drop after a Ctrl-Z end mark, and a Ctrl-Z further
/// back that readers stop at.  `also`: the --also sets, whose lines follow.
int dry_run(std::string_view command_line, std::uint64_t seed, bool readable, BatchOutput& o,
            std::span<const std::string> also = {});

/// The dry run of an output in place of echoorig.ctl (--each, --synchronet,
/// --template): every step of the real run but the writing, the bytes each
/// file would get on standard output (see show_plan), and the status the
/// real run would have.  `verbose`: what -v tells besides the seed.
int dry_run(std::string_view command_line, std::uint64_t seed, bool readable, BatchOutput& o,
            std::span<const std::string> also, const EchoOutputs& outputs, bool verbose);

/// Checks every echo of the set, and of the --also sets after it, each
/// origin line against an FTN origin line with its echo's address, and
/// writes one report line per finding.  Every set is loaded before the
/// first line is written.  Returns 0 when nothing was found, 1 when
/// something was, 64 for a main address that is none (the message names
/// it), and the run's statuses when a set cannot be loaded.  A "/A" in
/// front of the name is taken and changes nothing, so a batch file can
/// check with the same command tail it runs with.
int check_run(const CheckAddresses& addresses, std::string_view command_line, BatchOutput& o,
              std::span<const std::string> also = {});
