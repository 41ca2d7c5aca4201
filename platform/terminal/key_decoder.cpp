#include "platform/terminal/key_decoder.h"

#include <cstring>
#include <vector>

#include "platform/text/cp437.h"

std::string extended_key(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

std::string mouse_report_text(const MouseReport& r) {
  auto cell = [](int n) { return static_cast<char>(n < 1 ? 1 : n > 255 ? 255 : n); };
  return std::string{'\0', '\xff', static_cast<char>(r.kind), cell(r.column), cell(r.row)};
}

bool is_mouse_report(std::string_view text, MouseReport* report) {
  if (text.size() != 5 || text[0] != '\0' || text[1] != '\xff') return false;
  if (report != nullptr) {
    report->kind = static_cast<MouseReport::Kind>(text[2]);
    report->column = static_cast<unsigned char>(text[3]);
    report->row = static_cast<unsigned char>(text[4]);
  }
  return true;
}

namespace {

// ---------------------------------------------------------------------------
// PC key texts

// The one modifier a PC key text can carry.  With several held, Alt wins over
// Ctrl and Ctrl over Shift, as the PC keyboard BIOS checks them.
enum Modifier { plain = 0, shift = 1, ctrl = 2, alt = 3 };

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
Modifier modifier_of(int parameter) {
  if (parameter < 2) return plain;
  int bits = parameter - 1;
  if (bits & (2 | 8)) return alt;
  if (bits & 4) return ctrl;
  if (bits & 1) return shift;
  return plain;
}

/// F1-F12 (n 1-12).
std::string function_key(int n, Modifier m) {
  static constexpr int f1_to_f10[] = {scan_code::f1, 84, 94, 104};
  static constexpr int f11_f12[] = {133, 135, 137, 139};
  if (n <= 10) return extended_key(f1_to_f10[m] + n - 1);
  return extended_key(f11_f12[m] + n - 11);
}

enum Cursor { home, up, pg_up, left, right, end, down, pg_dn, ins, del };

/// The cursor block.  Shift adds nothing on a PC: Shift-Up is Up.
std::string cursor_key(Cursor k, Modifier m) {
  namespace sc = scan_code;
  static constexpr int plain[10] = {sc::home, sc::up,   sc::pg_up, sc::left, sc::right,
                                    sc::end,  sc::down, sc::pg_dn, sc::ins,  sc::del};
  static constexpr int ctrl_scans[10] = {119, 141, 132, 115, 116, 117, 145, 118, 146, 147};
  static constexpr int alt_scans[10] = {151, 152, 153, 155, 157, 159, 160, 161, 162, 163};
  static constexpr const int* scans[4] = {plain, plain, ctrl_scans, alt_scans};
  return extended_key(scans[m][k]);
}

/// The scan code a PC gives for Alt with the key that types `c`, or 0.
int alt_scan(unsigned char c) {
  static constexpr const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int row_start[] = {16, 30, 44};
  // Shifted characters come from the same key as their unshifted twins.
  static constexpr std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>?";
  static constexpr std::string_view unshifted = "1234567890-=[];'`\\,./";
  static constexpr int unshifted_scans[] = {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                                            131, 26,  27,  39,  40,  41,  43,  51,  52,  53};
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (auto p = shifted.find(static_cast<char>(c)); p != std::string_view::npos) c = unshifted[p];
  for (int r = 0; r < 3; ++r) {
    if (const char* p = std::strchr(rows[r], c); p != nullptr && c != 0)
      return row_start[r] + static_cast<int>(p - rows[r]);
  }
  if (auto p = unshifted.find(static_cast<char>(c)); p != std::string_view::npos)
    return unshifted_scans[p];
  if (c == 8 || c == 127) return 14;  // Alt-Backspace
  if (c == 10 || c == 13) return 28;  // Alt-Enter
  // Esc Tab is Shift-Tab: the Linux console sends it so (its terminfo
  // entry says so too), and a window system keeps Alt-Tab for itself.
  if (c == 9) return scan_code::shift_tab;
  return 0;
}

// ---------------------------------------------------------------------------
// One key at the start of the input

struct Step {
  std::size_t used;       ///< bytes taken; 0 when the key has not ended yet
  std::string key;        ///< empty when the bytes were swallowed
  bool overlong = false;  ///< an unknown sequence too long to keep; drop the rest of it
};

constexpr std::size_t longest_kept_sequence = 64;

/// The numbered keys of vt220, xterm, the Linux console and rxvt: ESC [ n ~.
std::string numbered_key(int n, Modifier m) {
  static constexpr Cursor cursor_numbers[] = {home, ins, del, end, pg_up, pg_dn, home, end};
  static constexpr int function_numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  // Shift-F3..F10 as the Linux console and rxvt send them (their Shift-F1
  // and F2 are the same as xterm's F11 and F12, which win).
  static constexpr int shifted_numbers[] = {25, 26, 28, 29, 31, 32, 33, 34};
  if (n >= 1 && n <= 8) return cursor_key(cursor_numbers[n - 1], m);
  for (int i = 0; i < 12; ++i)
    if (function_numbers[i] == n) return function_key(i + 1, m);
  for (int i = 0; i < 8; ++i)
    if (shifted_numbers[i] == n) return function_key(i + 3, shift);
  return {};
}

/// A key named by a final letter, as CSI and SS3 forms share them.  rxvt
/// sends its arrows with Shift as CSI a-d and with Ctrl as SS3 a-d.
std::string lettered_key(char final, Modifier m, Modifier lower_case_arrows) {
  static constexpr std::string_view cursor_finals = "ABCDHF";
  static constexpr Cursor cursors[] = {up, down, right, left, home, end};
  if (final == 'Z') return extended_key(scan_code::shift_tab);
  if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1, m);
  if (auto p = cursor_finals.find(final); p != std::string_view::npos)
    return cursor_key(cursors[p], m);
  if (final >= 'a' && final <= 'd') return cursor_key(cursors[final - 'a'], lower_case_arrows);
  return {};
}

// ---------------------------------------------------------------------------
// Mouse reports

/// The text of a report of `button` (xterm's button code: 0-2 the buttons,
/// 3 a release, +4 Shift, +8 Meta, +16 Ctrl, +32 a move, 64 and 65 the
/// wheel) at (column, row): a left press or a turn of the wheel, whatever
/// modifier is held; nothing for the rest.
std::string mouse_key(int button, int column, int row, bool release) {
  if (release || button < 0 || (button & 32)) return {};
  const int plain_button = button & ~(4 | 8 | 16);
  MouseReport r{MouseReport::click, row, column};
  if (plain_button == 0) return mouse_report_text(r);
  if (plain_button == 64 || plain_button == 65) {
    r.kind = plain_button == 64 ? MouseReport::wheel_up : MouseReport::wheel_down;
    return mouse_report_text(r);
  }
  return {};
}

/// One value of an X10 report from `s[i]`: a byte 32 + n, or, where the
/// terminal codes values as UTF-8 (mode 1005), a two-byte character.  Sets
/// `value` and returns the bytes it takes; 0 when it has not all come.
std::size_t x10_value(std::string_view s, std::size_t i, int& value) {
  if (i >= s.size()) return 0;
  auto b = static_cast<unsigned char>(s[i]);
  if (b >= 0xC2 && b <= 0xDF) {
    if (i + 1 >= s.size()) return 0;
    auto next = static_cast<unsigned char>(s[i + 1]);
    if (next >= 0x80 && next <= 0xBF) {
      value = (((b & 0x1F) << 6) | (next & 0x3F)) - 32;
      return 2;
    }
  }
  value = b - 32;
  return 1;
}

/// ESC [ M and three values: the bytes they take (0 while they have not all
/// come) and the report's key.
Step parse_x10_mouse(std::string_view s) {
  std::size_t i = 3;
  int values[3];
  for (int& v : values) {
    std::size_t n = x10_value(s, i, v);
    if (n == 0) return {0, {}};
    i += n;
  }
  return {i, mouse_key(values[0], values[1], values[2], false)};
}

std::vector<int> numbers_of(std::string_view params);

/// SGR's ESC [ < b ; x ; y M (a press) or m (a release), and urxvt's
/// ESC [ 32+b ; x ; y M; `params` without the CSI and the final.  False
/// when the sequence is neither.
bool mouse_csi(std::string_view params, char final, std::string& key) {
  const bool sgr = params.starts_with('<');
  if (sgr ? (final != 'M' && final != 'm') : final != 'M') return false;
  if (!sgr && params.find_first_not_of("0123456789;") != std::string_view::npos) return false;
  std::vector<int> n = numbers_of(sgr ? params.substr(1) : params);
  if (n.size() != 3) return sgr;  // an SGR form with missing parts: swallowed all the same
  key = mouse_key(sgr ? n[0] : n[0] - 32, n[1], n[2], final == 'm');
  return true;
}

std::vector<int> numbers_of(std::string_view params) {
  std::vector<int> numbers;
  int value = -1;
  for (char c : params) {
    if (c == ';' || c == ':') {
      numbers.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 100000) value = 100000;
    }
  }
  numbers.push_back(value);
  return numbers;
}

std::string csi_key(std::string_view params, char final) {
  if (std::string mouse; mouse_csi(params, final, mouse)) return mouse;
  if (!params.empty() && std::strchr("<=>?", params[0])) return {};  // private replies
  std::vector<int> n = numbers_of(params);
  int first = n[0] < 0 ? 1 : n[0];
  Modifier m = n.size() > 1 ? modifier_of(n[1]) : plain;
  switch (final) {
    case '~': return numbered_key(first, m);
    case '$': return numbered_key(first, shift);  // rxvt's modified forms
    case '^':
    case '@': return numbered_key(first, ctrl);
  }
  return lettered_key(final, m, shift);
}

/// A sequence grown too long to keep, from byte `i` on: its printable bytes
/// are dropped up to and including a final byte.  Bytes that come in pieces
/// are dropped the same way (KeyDecoder::skipping), so a key never depends
/// on how the terminal's output was cut.
Step drop_overlong(std::string_view s, std::size_t i) {
  for (; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b > 0x7E) return {i, {}};
    if (b >= 0x40) return {i + 1, {}};
  }
  return {s.size(), {}, true};
}

/// ESC [ ... ; `s` starts with ESC [.
Step parse_csi(std::string_view s, bool flushing) {
  if (s.size() == 2) return flushing ? Step{2, extended_key(26)} : Step{0, {}};  // Alt-[
  if (s[2] == 'M') {  // a mouse report of X10's form: three values follow
    Step step = parse_x10_mouse(s);
    if (step.used == 0 && flushing) return {s.size(), {}};  // broken off: drop what came
    return step;
  }
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
    if (s.size() == 3) return {flushing ? 3u : 0u, {}};
    char final = s[3];
    if (final >= 'A' && final <= 'E') return {4, function_key(final - 'A' + 1, plain)};
    return {final >= 0x40 && final <= 0x7E ? 4u : 3u, {}};
  }
  std::size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  std::string_view params = s.substr(2, i - 2);
  bool digits_only = params.find_first_not_of("0123456789") == std::string_view::npos;
  std::size_t intermediates = i;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) {
    if (s[i] == '$' && i == intermediates && digits_only && !params.empty()) break;
    ++i;
  }
  if (i > longest_kept_sequence) return drop_overlong(s, i);
  if (i == s.size()) return {flushing ? s.size() : 0, {}};
  char final = s[i];
  bool rxvt_shift = final == '$';
  if (!rxvt_shift && (final < 0x40 || final > 0x7E)) return {i, {}};  // broken off: drop what came
  if (i != intermediates && !rxvt_shift) return {i + 1, {}};
  return {i + 1, csi_key(params, final)};
}

/// ESC O ... ; `s` starts with ESC O.
Step parse_ss3(std::string_view s, bool flushing) {
  if (s.size() == 2) return flushing ? Step{2, extended_key(24)} : Step{0, {}};  // Alt-O
  std::size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  if (i > longest_kept_sequence) return drop_overlong(s, i);
  if (i == s.size()) return {flushing ? s.size() : 0, {}};
  char final = s[i];
  if (final < 0x40 || final > 0x7E) return {i, {}};
  std::vector<int> n = numbers_of(s.substr(2, i - 2));
  Modifier m = modifier_of(n.back());
  // The keypad in application mode.
  static constexpr const char* keypad_finals = "jklmnopqrstuvwxyX";
  static constexpr const char* keypad_keys = "*+,-./0123456789=";
  if (final == 'M') return {i + 1, "\r"};
  if (const char* p = std::strchr(keypad_finals, final))
    return {i + 1, std::string(1, keypad_keys[p - keypad_finals])};
  return {i + 1, lettered_key(final, m, ctrl)};
}

Step parse_one(std::string_view s, bool flushing) {
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 == 27) {
    if (s.size() == 1) return flushing ? Step{1, "\x1b"} : Step{0, {}};
    auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 == '[') return parse_csi(s, flushing);
    if (b1 == 'O') return parse_ss3(s, flushing);
    if (int scan = alt_scan(b1)) return {2, extended_key(scan)};
    return {1, "\x1b"};  // Esc, then the next byte is a key of its own
  }
  if (b0 == 0) return {1, extended_key(3)};  // Ctrl-@, as a PC reports it
  if (b0 == 8 || b0 == 127) return {1, "\b"};
  if (b0 == 10 || b0 == 13) return {1, "\r"};
  if (b0 < 0x80) return {1, std::string(1, static_cast<char>(b0))};
  Utf8Step u = utf8_decode(s);
  if (u.length == 0) return {flushing ? s.size() : 0, {}};
  int byte = unicode_to_cp437(u.code);
  // No PC glyph, or the glyph of a byte that is a key of its own (Backspace,
  // Tab, Enter, Esc) or that no saved line can hold (LF ends a line, Ctrl-Z
  // the data): not typed, so a pasted ♪ never confirms what it was pasted
  // into.
  if (byte <= 0 || std::strchr("\b\t\n\r\x1a\x1b", byte) != nullptr)
    return {static_cast<std::size_t>(u.length), {}};
  return {static_cast<std::size_t>(u.length), std::string(1, static_cast<char>(byte))};
}

// ---------------------------------------------------------------------------
// The rest of a key that comes after the wait

enum class Shape { open, complete, broken };

struct RestShape {
  Shape shape;
  std::size_t length;  ///< complete: bytes of the key; broken: bytes before the one that breaks it
};

/// Whether `s` (starting with Esc) is the CSI or SS3 form of an arrow,
/// editing or function key: Esc, `[` or `O`, digits and `;`, and a final
/// that names such a key (A-D, H, F, P-S, Z, a-d, and for CSI `~`, `^`,
/// `@`, and `$` after a number), or Esc [ [ A-E.
RestShape key_sequence_shape(std::string_view s) {
  if (s.size() < 2) return {Shape::open, 0};
  const char intro = s[1];
  if (intro != '[' && intro != 'O') return {Shape::broken, 1};
  if (intro == '[' && s.size() > 2 && s[2] == '[') {
    if (s.size() == 3) return {Shape::open, 0};
    return s[3] >= 'A' && s[3] <= 'E' ? RestShape{Shape::complete, 4} : RestShape{Shape::broken, 3};
  }
  // A mouse report is a late rest as well: never typed, however late.
  if (intro == '[' && s.size() > 2 && s[2] == 'M') {
    Step step = parse_x10_mouse(s);
    return step.used == 0 ? RestShape{Shape::open, 0} : RestShape{Shape::complete, step.used};
  }
  const bool sgr_mouse = intro == '[' && s.size() > 2 && s[2] == '<';
  std::size_t i = sgr_mouse ? 3 : 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i > longest_kept_sequence) return {Shape::broken, i};
  if (i == s.size()) return {Shape::open, 0};
  const char final = s[i];
  const std::string_view params = s.substr(2, i - 2);
  if (sgr_mouse) {
    return final == 'M' || final == 'm' ? RestShape{Shape::complete, i + 1}
                                        : RestShape{Shape::broken, i};
  }
  if (intro == '[' && final == 'M' && params.find(';') != std::string_view::npos) {
    return {Shape::complete, i + 1};  // urxvt's report
  }
  const bool number_only = !params.empty() && params.find(';') == std::string_view::npos;
  bool key = final != '\0' && std::strchr("ABCDHFPQRSZabcd", final) != nullptr;
  if (intro == '[') {  // rxvt's `$` is Shift only after a bare number, as reading it takes it
    key = key || (final != '\0' && std::strchr("~^@", final)) || (number_only && final == '$');
  }
  return key ? RestShape{Shape::complete, i + 1} : RestShape{Shape::broken, i};
}

/// After a wait gave the first `given` bytes of `pending`: how many bytes
/// the late rest takes (dropped with the key it completes), or, when it does
/// not complete such a key, `given` (what came after is read afresh).  0
/// while the rest may still become a key: the bytes wait for more.
std::size_t late_rest(std::string_view pending, std::size_t given) {
  if (pending[0] != '\x1b') {  // a cut UTF-8 character: its rest is dropped
    Step step = parse_one(pending, false);
    return step.used;
  }
  RestShape r = key_sequence_shape(pending);
  if (r.shape == Shape::open) return 0;
  if (r.shape == Shape::complete) return r.length;
  return given;
}

}  // namespace

void key_decoder_feed(KeyDecoder& d, std::string_view bytes, std::deque<std::string>& keys) {
  d.pending.append(bytes);
  std::string_view all = d.pending;
  std::size_t i = 0;
  if (d.given_early > 0) {
    i = late_rest(all, d.given_early);
    if (i == 0) return;  // still a possible rest: wait for more, untimed
    d.given_early = 0;
  }
  while (i < all.size()) {
    if (d.skipping) {
      auto b = static_cast<unsigned char>(all[i]);
      if (b >= 0x20 && b <= 0x7E) {
        ++i;
        if (b >= 0x40) d.skipping = false;  // the final byte ends it
        continue;
      }
      d.skipping = false;
    }
    Step step = parse_one(all.substr(i), false);
    if (step.used == 0) break;
    if (!step.key.empty()) keys.push_back(step.key);
    d.skipping = step.overlong;
    i += step.used;
  }
  d.pending.erase(0, i);
}

bool key_decoder_waiting(const KeyDecoder& d) { return !d.pending.empty() && d.given_early == 0; }

void key_decoder_flush(KeyDecoder& d, std::deque<std::string>& keys) {
  if (!key_decoder_waiting(d)) return;
  // `pending` holds the start of one key: feeding stops at the first key
  // that has not ended, so a flushing read takes all of it in one step.
  Step step = parse_one(d.pending, true);
  if (!step.key.empty()) keys.push_back(step.key);
  d.given_early = d.pending.size();
}
