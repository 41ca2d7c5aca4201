// A set's text as veltran --import reads it.  Any input is either refused,
// leaving the table as it was, with at most 20 refused lines told, each once,
// in input order, with the number of a line the input has and a cause that
// sends a terminal no control character; or taken into a table within its
// limits that holds no byte a set file cannot (NUL, LF, CR, Ctrl-Z), saves
// to a file the editor opens as the same set, and whose export reads back as
// the same set.
//
// The input is also read as standard input gives it: cut in two pieces
// anywhere (the same outcome); from a descriptor whose read fails after the
// text (read_error, the table as it was, unless the text ended the reading
// before that); followed by NUL bytes without end, as from /dev/zero; and,
// for one input in 256 (it reads a whole MiB), repeated without end through
// a pipe.  Input without end always ends the reading with a refusal.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "editor/set_text.h"
#include "platform/process/file_handle.h"
#include "platform/text/cp437.h"
#include "tests/fuzz/origin_set_checks.h"

namespace {

/// What a reading gave, as one text to compare.
std::string outcome(const SetTextReading& reading, const EchoTable& table) {
  std::string text = origin_set_bytes(table);
  for (const SetTextRefusal& r : reading.refusals) text += std::to_string(r.line) + r.what + "\n";
  return text + std::to_string(reading.more_refusals);
}

/// True when `text` is UTF-8 without a C0 control, DEL or a C1 control.
bool shows_safely(std::string_view text) {
  if (!is_utf8(text)) return false;
  while (!text.empty()) {
    Utf8Step step = utf8_decode(text);
    if (step.code < 0x20 || (step.code >= 0x7F && step.code < 0xA0)) return false;
    text.remove_prefix(static_cast<std::size_t>(step.length));
  }
  return true;
}

void check_refusals(const SetTextReading& reading, const std::string& bytes) {
  long lines = 1;
  for (char c : bytes) lines += c == '\n';
  FUZZ_CHECK(reading.refusals.size() <= static_cast<std::size_t>(told_refusals));
  FUZZ_CHECK(reading.more_refusals >= 0);
  FUZZ_CHECK(reading.more_refusals == 0 ||
             reading.refusals.size() == static_cast<std::size_t>(told_refusals));
  long previous = 0;
  for (const SetTextRefusal& refusal : reading.refusals) {
    FUZZ_CHECK(refusal.line > previous && refusal.line <= lines);
    FUZZ_CHECK(!refusal.what.empty());
    FUZZ_CHECK(shows_safely(refusal.what));
    previous = refusal.line;
  }
}

/// The text from a stream socket whose other end went with bytes unread:
/// `bytes` arrive whole, then the read fails (ECONNRESET).
void check_failing_read(const std::string& bytes, const std::string& expected,
                        const EchoTable& initial, EchoTable& table) {
  if (bytes.size() > 65536) return;  // more than a socket holds unread
  int pair[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
  FileHandle ours(pair[0]), theirs(pair[1]);
  FUZZ_CHECK(write_all(ours.get(), "x") == 0);
  FUZZ_CHECK(write_all(theirs.get(), bytes) == 0);
  theirs.reset();
  table = initial;
  try {
    SetTextReading reading = read_set_text(ours.get(), table);
    // Only a text that ended the reading itself is read without the failure.
    FUZZ_CHECK(!reading.taken());
    FUZZ_CHECK(outcome(reading, table) == expected);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.kind == FailureKind::read_error);
    FUZZ_CHECK(same_set(table, initial));
  }
}

/// The text, then NUL bytes without end: the reading asks for no more once
/// it has passed a line too long or the bound, and refuses the text.
void check_zeros_after(const std::string& bytes, const EchoTable& initial, EchoTable& table) {
  static const std::string zeros(4096, '\0');
  SetTextReader reader;
  std::size_t chunks = 0;
  if (reader.take(bytes)) {
    while (reader.take(zeros)) FUZZ_CHECK(++chunks <= set_text_bound / zeros.size() + 1);
  }
  table = initial;
  FUZZ_CHECK(!reader.finish(table).taken());
  FUZZ_CHECK(same_set(table, initial));
}

/// The text again and again through a pipe, as from a program that never
/// ends: the reading ends all the same, refusing it.
void check_endless_input(const std::string& bytes, const EchoTable& initial, EchoTable& table) {
  int ends[2];
  FUZZ_CHECK(::pipe2(ends, O_CLOEXEC) == 0);
  FileHandle reading_end(ends[0]);
  std::thread writer([&bytes, fd = ends[1]] {
    while (write_all(fd, bytes) == 0) {
    }
    ::close(fd);
  });
  table = initial;
  SetTextReading reading = read_set_text(reading_end.get(), table);
  reading_end.reset();  // the writer's next write fails with EPIPE
  writer.join();
  FUZZ_CHECK(!reading.taken());
  FUZZ_CHECK(same_set(table, initial));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::signal(SIGPIPE, SIG_IGN);  // the endless writer learns of the end by EPIPE
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static const EchoTable initial = blank_table();
  static EchoTable table, reloaded;
  static std::array<std::string, max_echoes + 1> no_names;
  for (std::string& name : no_names) name.assign(16, ' ');
  table = initial;
  SetTextReading reading = read_set_text(bytes, table);
  check_refusals(reading, bytes);
  const std::string expected = outcome(reading, table);

  // Any cut of the text reads as the whole.
  if (size > 1) {
    const std::size_t cut = 1 + data[size - 1] % (size - 1);
    SetTextReader reader;
    reloaded = initial;
    if (reader.take(std::string_view(bytes).substr(0, cut))) reader.take(bytes.substr(cut));
    FUZZ_CHECK(outcome(reader.finish(reloaded), reloaded) == expected);
  }
  check_failing_read(bytes, expected, initial, reloaded);
  check_zeros_after(bytes, initial, reloaded);
  // '@' in front asks for the rest again and again.
  if (size > 1 && data[0] == '@') check_endless_input(bytes.substr(1), initial, reloaded);

  if (!reading.taken()) {
    FUZZ_CHECK(same_set(table, initial));
    return 0;
  }
  check_loaded_table(table);
  for (int slot = 1; slot <= table.echo_count; ++slot) {
    double a = table.slots[slot].area_number;
    FUZZ_CHECK(a == static_cast<std::int16_t>(a));
  }

  const std::string saved = origin_set_bytes(table);
  reloaded = initial;
  try {
    load_origin_set_bytes(saved, NumberMode::editor, reloaded);
  } catch (const Failure&) {
    FUZZ_CHECK(!"an imported set does not open");
  }
  FUZZ_CHECK(same_set(table, reloaded));

  reloaded = initial;
  FUZZ_CHECK(read_set_text(set_text("FUZZ.SET", table, no_names), reloaded).taken());
  FUZZ_CHECK(origin_set_bytes(reloaded) == saved);
  return 0;
}
