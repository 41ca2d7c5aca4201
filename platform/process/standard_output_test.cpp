#include "platform/process/standard_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>

namespace {

/// An output that takes nothing, as /dev/full.
struct FullOutput : std::streambuf {
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(OutputStatus, AFailedOutputEndsASuccessWith74AndSaysSo) {
  FullOutput full;
  std::ostream out(&full);
  std::ostringstream err;
  out << "lines";
  EXPECT_EQ(output_status("tolva", out, err, 0), 74);
  EXPECT_EQ(err.str(), "tolva: standard output could not be written\n");
  // A mode that failed already keeps its own status; the line is told all
  // the same.
  std::ostringstream err_too;
  EXPECT_EQ(output_status("tolva", out, err_too, 66), 66);
  EXPECT_EQ(err_too.str(), "tolva: standard output could not be written\n");
  std::ostringstream fine, none;
  fine << "lines";
  EXPECT_EQ(output_status("tolva", fine, none, 0), 0);
  EXPECT_EQ(none.str(), "");
  EXPECT_EQ(output_failed("veltran", ENOSPC, none), 74);
  EXPECT_EQ(none.str(), "veltran: standard output could not be written: No space left on device\n");
}

// Where the locale speaks no UTF-8, standard error's lines come out in
// ASCII, a character cut between two writes too.
TEST(FoldStandardError, LinesAreAsciiWithoutUtf8) {
  static std::stringbuf sink;  // outlives the fold, which gives it back at the end
  std::streambuf* before = std::cerr.rdbuf(&sink);
  ::setenv("LC_ALL", "C", 1);
  fold_standard_error();
  std::cerr << "tolva: CAF\xc3";
  std::cerr << "\xa9.CTL: gone\n" << std::flush;
  EXPECT_EQ(sink.str(), "tolva: CAFe.CTL: gone\n");
  std::cerr.rdbuf(before);
  ::unsetenv("LC_ALL");
}

}  // namespace
