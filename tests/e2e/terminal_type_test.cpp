// A terminal that cannot show the screens: with TERM unset, empty, unknown
// or naming a type that cannot place the cursor, veltran says what is wrong
// and ends with 69 before it writes anything else or reads a key.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/files/temp_folder.h"

namespace {

struct TerminalType {
  const char* name;
  std::optional<std::string> term;  ///< nullopt: TERM unset
  std::string message;              ///< the one line written, without its line end
  friend void PrintTo(const TerminalType& t, std::ostream* os) { *os << t.name; }
};

class TerminalTypes : public testing::TestWithParam<TerminalType> {};

TEST_P(TerminalTypes, AreRefusedWithTheirCause) {
  ScopedTempDir bbs;
  make_bbs(bbs.path, "The Byte Barn", ".\\config.bbs");
  TerminalRunOptions o = veltran_in(bbs.path);
  o.term = GetParam().term;
  TerminalRun run(o);
  run.send("Q");  // typed ahead: the farewell, were it read
  ASSERT_TRUE(run.wait_for_exit());
  EXPECT_EQ(run.exit_code(), 69);
  // The terminal echoes the Q itself, in the modes the editor never left,
  // before or after the line (whose end it turns into CR LF), or not at all
  // when the program has ended before the Q arrives; nothing else is written.
  const std::string line = GetParam().message + "\r\n";
  const std::string& out = run.output();
  EXPECT_TRUE(out == "Q" + line || out == line + "Q" || out == line) << out;
  EXPECT_TRUE(same_modes(run.modes(), run.initial_modes())) << describe_modes(run.modes());
  EXPECT_EQ(read_file(bbs.path + "/KEST.CTL"), "The Byte Barn\r\n.\\config.bbs\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Editor, TerminalTypes,
    testing::Values(
        TerminalType{"Dumb", "dumb", "veltran: the terminal \"dumb\" cannot place the cursor"},
        TerminalType{"Unknown", "foo", "veltran: unknown terminal type \"foo\""},
        TerminalType{"UnknownWithControlBytes", "x\x1b]2;t\a",
                     "veltran: unknown terminal type \"x?]2;t?\""},
        TerminalType{"Empty", "",
                     "veltran: TERM is empty: it must name the type of this terminal, such as "
                     "xterm"},
        TerminalType{"Unset", std::nullopt,
                     "veltran: TERM is not set: it must name the type of this terminal, such as "
                     "xterm"}),
    [](const testing::TestParamInfo<TerminalType>& test) { return std::string(test.param.name); });

}  // namespace
