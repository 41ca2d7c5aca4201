// The CP437 conversions and UTF-8 decoding of typed input.  Every byte has a
// glyph that leads back to it; decoding always makes progress and never reads
// past its input; a character decoded from well-formed UTF-8 encodes back to
// the same bytes; and a glyph that maps to a PC byte is that byte's glyph.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/cp437.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void check_byte_glyphs_once() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int b = 0; b < 256; ++b) {
    char32_t glyph = cp437_to_unicode(static_cast<unsigned char>(b));
    FUZZ_CHECK(glyph != 0x1B && !(glyph >= 0x80 && glyph < 0xA0));  // never a control
    FUZZ_CHECK(unicode_to_cp437(glyph) == (b == 0 ? 0x20 : b));
  }
}

void check_glyph(char32_t code) {
  int b = unicode_to_cp437(code);
  FUZZ_CHECK(b == -1 || (b >= 1 && b <= 255));
  if (b > 0) FUZZ_CHECK(unicode_to_cp437(cp437_to_unicode(static_cast<unsigned char>(b))) == b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_byte_glyphs_once();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  while (!bytes.empty()) {
    Utf8Step step = utf8_decode(bytes);
    FUZZ_CHECK(step.length >= 0 && static_cast<std::size_t>(step.length) <= bytes.size());
    if (step.length == 0) {  // the input ends inside a character
      FUZZ_CHECK(bytes.size() < 4);
      break;
    }
    std::string_view taken = bytes.substr(0, static_cast<std::size_t>(step.length));
    std::string encoded = utf8_encode(step.code);
    if (step.code != 0xFFFD) {
      FUZZ_CHECK(encoded == taken);
      FUZZ_CHECK(step.code < 0xD800 || (step.code > 0xDFFF && step.code <= 0x10FFFF));
    }
    check_glyph(step.code);
    bytes.remove_prefix(taken.size());
  }
  // Any 32-bit value, as a glyph to look up and a character to encode.
  if (size >= 4) {
    char32_t code = static_cast<char32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                          static_cast<std::uint32_t>(data[3]) << 24);
    check_glyph(code);
    std::string encoded = utf8_encode(code);
    FUZZ_CHECK(!encoded.empty() && encoded.size() <= 4);
    Utf8Step back = utf8_decode(encoded);
    FUZZ_CHECK(back.length == static_cast<int>(encoded.size()));
  }
  return 0;
}
