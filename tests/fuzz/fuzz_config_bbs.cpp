// The area name lookup over a config.bbs made from the input, checked against
// a plain model of the BBS's records: 39-byte records from byte 1911, record
// n seen only when records 1 to n - 1 are whole, missing bytes read as zeros,
// the name the first min(L, 16) bytes after the length byte L, filled with
// blanks to 16.  The lookup never changes config.bbs, creates a missing one
// empty, and leaves the slot's name alone when no record matches.
//
// Input: a flag byte (bit 0: put 1911 filler bytes in front of the rest;
// bit 1: a small area number from the next byte, else a 16-bit one from the
// next two; bit 2: no config.bbs at all), the area number, then the file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "editor/area_name_lookup.h"
#include "platform/process/failure.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string file_name;  ///< the file under test, in a folder of its own

constexpr std::size_t first_record = 1911;
constexpr std::size_t record_length = 39;
const std::string untouched(area_name_length, '~');

std::string model_name(std::string_view file, int area_number, const std::string& before) {
  if (area_number <= 0) return before;
  std::size_t offset = first_record + record_length * static_cast<std::size_t>(area_number - 1);
  if (area_number > 1 && file.size() < offset) return before;  // an earlier record is cut
  std::string record(record_length, '\0');
  if (offset < file.size()) {
    std::string_view held = file.substr(offset, record_length);
    record.replace(0, held.size(), held);
  }
  std::size_t length = static_cast<unsigned char>(record[0]);
  std::string name = record.substr(1, length < 16 ? length : 16);
  name.resize(area_name_length, ' ');
  return name;
}

std::string read_back() {
  std::string bytes;
  int fd = open(file_name.c_str(), O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kest-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(dir.data()) != nullptr);
  file_name = dir + "/config.bbs";  // absolute, so the fuzzer's own paths stay as given
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned flags = data[0];
  int area_number;
  std::size_t used;
  if (flags & 2) {
    area_number = data[1] % 12 - 1;
    used = 2;
  } else {
    area_number = static_cast<std::int16_t>(data[1] | data[2] << 8);
    used = 3;
  }
  const int slot = 1 + data[1] % max_echoes;
  const bool missing = flags & 4;

  std::string file;
  if (!missing) {
    if (flags & 1) file.assign(first_record, 'F');
    file.append(reinterpret_cast<const char*>(data) + used, size - used);
  }
  unlink(file_name.c_str());
  if (!missing) {
    int fd = open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()));
    close(fd);
  }

  static auto echoes = std::make_unique<EchoSet>();
  for (std::string& name : echoes->area_names) name = untouched;
  const std::string expected = model_name(file, area_number, untouched);

  try {
    area_name_lookup(file_name, *echoes, area_number, slot);
  } catch (const Failure&) {
    FUZZ_CHECK(!"the lookup failed on a readable config.bbs");
  }
  FUZZ_CHECK(echoes->area_names[slot] == expected);
  for (int other = 0; other <= max_echoes; ++other)
    if (other != slot) FUZZ_CHECK(echoes->area_names[other] == untouched);
  FUZZ_CHECK(read_back() == file);  // never written; a missing one now exists, empty
  return 0;
}
