// The key decoder, from terminal bytes to PC key texts.  Every key text is
// one byte or NUL and a scan code; bytes kept waiting stay few; and the keys
// do not depend on how read() happened to cut the input: fed whole, byte by
// byte, or in the pieces the first input byte chooses, the same keys come out.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

/// The keys for `bytes` fed in pieces: every piece is 1 + (next value % max)
/// bytes, from a small generator seeded with `seed`; max 0 feeds it whole.
std::deque<std::string> decode(std::string_view bytes, unsigned seed, unsigned max) {
  KeyDecoder d;
  std::deque<std::string> keys;
  while (!bytes.empty()) {
    std::size_t piece = bytes.size();
    if (max > 0) {
      seed = seed * 1103515245u + 12345u;
      piece = 1 + (seed >> 16) % max;
      if (piece > bytes.size()) piece = bytes.size();
    }
    key_decoder_feed(d, bytes.substr(0, piece), keys);
    FUZZ_CHECK(d.pending.size() <= 64);
    bytes.remove_prefix(piece);
  }
  key_decoder_flush(d, keys);
  FUZZ_CHECK(!key_decoder_waiting(d));
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::deque<std::string> whole = decode(bytes, 0, 0);
  for (const std::string& key : whole) {
    FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0') || is_mouse_report(key));
  }
  FUZZ_CHECK(decode(bytes, 0, 1) == whole);
  FUZZ_CHECK(decode(bytes, data[0], 1 + data[0] % 8) == whole);
  return 0;
}
