// The settings file's line reading (dos::read_text_lines) on a real file, checked
// against a plain model of the line rule: a line runs up to CR, LF or CR LF,
// NULs are left out, the data ends at the physical end or the first Ctrl-Z,
// and starting a line after the end of the data is end_of_data.
//
// The first input byte chooses how many lines are read (1 to 3) and the second
// how many characters of a line are kept; the rest is the file.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/text_reader.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string file_name;  ///< the file under test, in a folder of its own

std::optional<std::vector<std::string>> model_lines(std::string_view bytes, int count,
                                                    std::size_t keep) {
  std::size_t end = bytes.find('\x1a');
  if (end == bytes.npos) end = bytes.size();
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (at >= end) return std::nullopt;
    std::string line;
    while (at < end && bytes[at] != '\r' && bytes[at] != '\n') {
      if (bytes[at] != '\0' && line.size() < keep) line += bytes[at];
      ++at;
    }
    if (at < end && bytes[at] == '\r') {
      ++at;
      if (at < end && bytes[at] == '\n') ++at;
    } else if (at < end && bytes[at] == '\n') {
      ++at;
    }
    lines.push_back(line);
  }
  return lines;
}

void write_whole(std::string_view bytes) {
  int fd = open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Each run works in its own fresh folder under TMPDIR.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kest-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(dir.data()) != nullptr);
  file_name = dir + "/kest.ctl";  // absolute, so the fuzzer's own paths stay as given
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  int count = 1 + data[0] % 3;
  std::size_t keep = data[1] & 0x80 ? 4096 : 1 + data[1] % 70;
  std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
  write_whole(file);

  auto expected = model_lines(file, count, keep);
  try {
    std::vector<std::string> lines = dos::read_text_lines(file_name, count, keep);
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(lines == *expected);
  } catch (const Failure& f) {
    FUZZ_CHECK(!expected.has_value());
    FUZZ_CHECK(f.kind == FailureKind::end_of_data);
  }
  return 0;
}
