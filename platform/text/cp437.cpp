#include "platform/text/cp437.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstring>

namespace {

// Glyphs of bytes 0-31 and 128-255; bytes 32-126 are ASCII, 127 is the house.
// clang-format off
constexpr std::array<char32_t, 32> low_glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr std::array<char32_t, 128> high_glyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Characters a keyboard or a font may produce for a glyph the PC shows with
// a near twin: Greek small beta for the sharp s, the ohm sign for omega, the
// n-ary sum for sigma, the empty set for phi.
struct Alias {
  char32_t code;
  unsigned char byte;
};
constexpr std::array<Alias, 4> aliases = {{
    {0x03B2, 0xE1},
    {0x2126, 0xEA},
    {0x2211, 0xE4},
    {0x2205, 0xED},
}};

}  // namespace

char32_t cp437_to_unicode(unsigned char byte) {
  if (byte < 32) return low_glyphs[byte];
  if (byte == 127) return 0x2302;
  if (byte < 127) return byte;
  return high_glyphs[byte - 128];
}

int unicode_to_cp437(char32_t code) {
  if (code >= 32 && code < 127) return static_cast<int>(code);
  if (code == 0x2302) return 127;
  for (int b = 1; b < 32; ++b)
    if (low_glyphs[b] == code) return b;
  for (int b = 0; b < 128; ++b)
    if (high_glyphs[b] == code) return b + 128;
  for (const Alias& a : aliases)
    if (a.code == code) return a.byte;
  return -1;
}

Utf8Step utf8_decode(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(0);
  int length;
  char32_t code;
  if (lead < 0x80) return {1, lead};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return {1, 0xFFFD};  // a continuation byte or an overlong/out-of-range lead
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) return {0, 0};
    unsigned char b = byte(i);
    if ((b & 0xC0) != 0x80) return {i, 0xFFFD};  // the next character starts here
    code = (code << 6) | (b & 0x3F);
    // Reject overlong forms, surrogates and values beyond U+10FFFF as soon
    // as the second byte tells.
    if (i == 1) {
      if (lead == 0xE0 && b < 0xA0) return {2, 0xFFFD};
      if (lead == 0xED && b > 0x9F) return {2, 0xFFFD};
      if (lead == 0xF0 && b < 0x90) return {2, 0xFFFD};
      if (lead == 0xF4 && b > 0x8F) return {2, 0xFFFD};
    }
  }
  return {length, code};
}

std::string utf8_encode(char32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

/// Where the run of printable ASCII (bytes 32 to 126) that starts at `from`
/// ends.  Eight bytes are looked at a time: a word holds none outside the
/// range when no byte is below 32 and none above 126 (the two tests of
/// bytes that are exact for "any byte": below n for n <= 128, above n for
/// n < 128), and the word where the run ends is gone through byte by byte.
std::size_t printable_ascii_end(std::string_view bytes, std::size_t from) {
  constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  std::size_t i = from;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, sizeof w);
    const std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
    const std::uint64_t above_tilde = ((w + ones * (127 - 0x7E)) | w) & highs;
    if ((below_space | above_tilde) != 0) break;
  }
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] < 0x7F) ++i;
  return i;
}

void append_as_utf8(std::string& out, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Printable ASCII is its own glyph and most of any text: whole runs of
    // it go out as they are.
    std::size_t run = printable_ascii_end(bytes, i);
    out.append(bytes.data() + i, run - i);
    if (run < bytes.size())
      out += utf8_encode(cp437_to_unicode(static_cast<unsigned char>(bytes[run++])));
    i = run;
  }
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_as_utf8(out, bytes);
  return out;
}

namespace {

/// The character at the start of `text` and its length; length 0 when the
/// text does not start with a well-formed UTF-8 character.
Utf8Step well_formed_step(std::string_view text) {
  Utf8Step step = utf8_decode(text);
  if (step.length == 0) return {0, 0};  // cut in the middle
  bool replacement = text.substr(0, static_cast<std::size_t>(step.length)) == "\xEF\xBF\xBD";
  if (step.code == 0xFFFD && !replacement) return {0, 0};
  return step;
}

}  // namespace

std::string control_glyphs(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const unsigned char byte = static_cast<unsigned char>(text.front());
    if (byte >= 0x20 && byte < 0x7F) {
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    Utf8Step step = byte < 0x80 ? Utf8Step{1, byte} : well_formed_step(text);
    if (step.length == 0) {
      // No UTF-8: the byte as the PC byte it is taken for (a lone 0x9B is
      // CSI to a terminal that reads 8-bit controls).
      append_as_utf8(out, text.substr(0, 1));
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(step.length);
    if (step.code < 0x20 || (step.code >= 0x7F && step.code < 0xA0)) {
      // A C0 or C1 control, or DEL: the glyph of the PC byte of its number.
      out += utf8_encode(cp437_to_unicode(static_cast<unsigned char>(step.code)));
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::optional<std::string> utf8_to_cp437(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    // ASCII is itself in both: most of a text, taken a byte at a time.
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      bytes += text.front();
      text.remove_prefix(1);
      continue;
    }
    Utf8Step step = well_formed_step(text);
    if (step.length == 0) return std::nullopt;
    int byte = step.code < 0x80 ? static_cast<int>(step.code) : unicode_to_cp437(step.code);
    if (byte < 0) return std::nullopt;
    bytes += static_cast<char>(byte);
    text.remove_prefix(static_cast<std::size_t>(step.length));
  }
  return bytes;
}

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(printable_ascii_end(bytes, 0));
    if (bytes.empty()) break;
    if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    Utf8Step step = well_formed_step(bytes);
    if (step.length == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(step.length));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Showing PC bytes

bool locale_is_utf8() {
  // The environment's locale, looked at and the program's own put back at
  // once: the picker never sets one, and the terminal's is the same once it
  // has.  Through setlocale, not newlocale: in a program with the C library
  // built in (tolva) a locale object from newlocale tells no character set.
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = now != nullptr ? now : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;  // not installed: shown as C
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

namespace {

// The letters of bytes 80h-A7h without their marks, "?" where the glyph is
// no letter (the currency signs 9Bh-9Eh).  The ligatures æ and Æ keep their
// first letter and the ordinals ª and º their letter, so that a name keeps
// its width and stays readable.
constexpr std::string_view latin_letters = "CueaaaaceeeiiiAAEaAooouuyOU????faiounNao";
static_assert(latin_letters.size() == 0xA8 - 0x80);

}  // namespace

char ascii_fold(unsigned char byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0 || byte == 0xFF) return ' ';  // a blank on the PC as well
  if (byte >= 0x80 && byte < 0x80 + latin_letters.size()) return latin_letters[byte - 0x80];
  if (byte == 0xE1) return 's';  // the sharp s: one cell, so not "ss"
  return '?';
}

char32_t shown_glyph(unsigned char byte, bool utf8) {
  return utf8 ? cp437_to_unicode(byte) : static_cast<char32_t>(ascii_fold(byte));
}

std::string shown_text(std::string_view bytes, bool utf8) {
  std::string text;
  text.reserve(bytes.size());
  for (char b : bytes) text += utf8_encode(shown_glyph(static_cast<unsigned char>(b), utf8));
  return text;
}

std::string shown_line(std::string_view text, bool utf8) {
  if (utf8) return std::string(text);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    Utf8Step step = utf8_decode(text);
    const int length = step.length > 0 ? step.length : static_cast<int>(text.size());
    if (step.code == U'\n' || step.code == U'\t') {
      out += static_cast<char>(step.code);
    } else if (step.code < 0x20 || step.code == 0x7F) {
      out += '?';
    } else {
      int byte = unicode_to_cp437(step.code);
      out += byte > 0 ? ascii_fold(static_cast<unsigned char>(byte)) : '?';
    }
    text.remove_prefix(static_cast<std::size_t>(length));
  }
  return out;
}
