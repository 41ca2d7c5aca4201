// The key decoder with the wait for more running out between bytes, as when
// a slow link parts keys in time.  Checked against the same bytes uncut.  A
// cut may turn the key it goes through into what the wait gives (Esc, Alt-[
// or Alt-O) or into nothing, and then either drop the rest of that key or
// read the bytes after the wait afresh, each the key it is by itself; none
// is ever another key.  The rest of an arrow, editing or function key's
// CSI or SS3 sequence is always dropped, never read afresh: a parted Left
// never acts as D.  Cut at every single point, at every point at once, and
// at points the first input byte chooses.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using Keys = std::vector<std::string>;

/// Long enough for keys, escape sequences and text between them; short
/// enough to cut at every point of every input quickly.
constexpr std::size_t longest_input = 256;

bool given_by_a_wait(const std::string& key) {
  return key == "\x1b" || key == std::string{'\0', 26} || key == std::string{'\0', 24};
}

/// The keys of `bytes` with the wait running out after each cut (positions
/// in increasing order) and at the end.
Keys decode_cut(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  KeyDecoder d;
  std::deque<std::string> keys;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    key_decoder_feed(d, bytes.substr(at, cut - at), keys);
    key_decoder_flush(d, keys);
    FUZZ_CHECK(!key_decoder_waiting(d));  // nothing left to time: no busy wait
    FUZZ_CHECK(d.pending.size() <= 64);
    at = cut;
  }
  key_decoder_feed(d, bytes.substr(at), keys);
  key_decoder_flush(d, keys);
  FUZZ_CHECK(!key_decoder_waiting(d));
  return Keys(keys.begin(), keys.end());
}

/// The uncut keys, and for every position p how many of them had ended
/// before it, whether a key was under way there and whether that key came
/// from the CSI or SS3 sequence of an arrow, editing or function key, whose
/// rest a cut must drop.
struct Uncut {
  Keys keys;
  std::vector<std::size_t> ended_before;
  std::vector<bool> under_way;
  std::vector<bool> in_key_sequence;
  /// The key under way at p is one whose rest, cut off, no key's sequence
  /// holds: the bytes after the wait must act as the keys they are.
  std::vector<bool> read_afresh;
};

/// Esc and a printable byte other than `[` and `O` (Alt with that key), or
/// Esc, `[` or `O` and a lower-case letter past d (no arrow, editing or
/// function key ends so): cut after the Esc or the `[`, what follows is a
/// plain key.
bool rest_is_plain(std::string_view k) {
  if (k.size() == 2 && k[0] == '\x1b')
    return k[1] >= 0x20 && k[1] <= 0x7E && k[1] != '[' && k[1] != 'O';
  return k.size() == 3 && k[0] == '\x1b' && (k[1] == '[' || k[1] == 'O') && k[2] >= 'e' &&
         k[2] <= 'z';
}

/// Esc, `[` or `O`, digits and `;`, and a letter or `~`: the shape of the
/// sequences that arrows, editing and function keys send.
bool key_sequence_shape(std::string_view k) {
  if (k.size() < 3 || k[0] != '\x1b' || (k[1] != '[' && k[1] != 'O')) return false;
  for (char c : k.substr(2, k.size() - 3))
    if (!(c >= '0' && c <= '9') && c != ';') return false;
  char final = k.back();
  return (final >= 'A' && final <= 'Z') || (final >= 'a' && final <= 'z') || final == '~';
}

Uncut decode_uncut(std::string_view bytes) {
  Uncut u;
  KeyDecoder d;
  std::deque<std::string> keys;
  std::vector<std::size_t> key_start;
  // By the position a key began at.
  std::vector<bool> sequence_from(bytes.size() + 1, false),
      plain_rest_from(bytes.size() + 1, false);
  for (std::size_t p = 0; p <= bytes.size(); ++p) {
    u.ended_before.push_back(keys.size());
    u.under_way.push_back(!d.pending.empty());
    key_start.push_back(p - d.pending.size());
    if (p == bytes.size()) break;
    std::size_t before = keys.size();
    key_decoder_feed(d, bytes.substr(p, 1), keys);
    if (!d.pending.empty()) continue;
    std::size_t start = key_start[p];
    std::string_view k = bytes.substr(start, p + 1 - start);
    plain_rest_from[start] = rest_is_plain(k);
    if (keys.size() == before + 1 && keys.back().size() == 2)
      sequence_from[start] = key_sequence_shape(k);
  }
  key_decoder_flush(d, keys);
  u.keys.assign(keys.begin(), keys.end());
  for (std::size_t p = 0; p <= bytes.size(); ++p) {
    u.in_key_sequence.push_back(u.under_way[p] && sequence_from[key_start[p]]);
    u.read_afresh.push_back(u.under_way[p] && plain_rest_from[key_start[p]]);
  }
  return u;
}

/// Whether `cut` is `whole` where, at each key index in `touched`, the key
/// may be gone and keys given by a wait may stand before it, and, where
/// `afresh` allows, plain one-byte keys read afresh from the bytes after the
/// wait (never for an arrow, editing or function key's sequence).
struct Matcher {
  const Keys& whole;
  const Keys& cut;
  std::vector<bool> touched;  ///< by key index, up to whole.size() inclusive
  std::vector<bool> afresh;   ///< by key index, likewise
  std::vector<signed char> memo;

  bool matches(std::size_t i, std::size_t c) {
    signed char& m = memo[i * (cut.size() + 1) + c];
    if (m >= 0) return m;
    bool ok = false;
    if (touched[i] && c < cut.size() && given_by_a_wait(cut[c])) ok = matches(i, c + 1);
    if (!ok && afresh[i] && c < cut.size() && cut[c].size() == 1) ok = matches(i, c + 1);
    if (!ok && i == whole.size()) ok = c == cut.size();
    if (!ok && i < whole.size()) {
      if (c < cut.size() && cut[c] == whole[i]) ok = matches(i + 1, c + 1);
      if (!ok && touched[i]) ok = matches(i + 1, c);
    }
    m = ok;
    return ok;
  }
};

std::size_t given_keys(const Keys& keys) {
  std::size_t n = 0;
  for (const std::string& k : keys) n += given_by_a_wait(k);
  return n;
}

void check_cuts(std::string_view bytes, const Uncut& u, const std::vector<std::size_t>& cuts) {
  Keys cut = decode_cut(bytes, cuts);
  const std::vector<bool> none(u.keys.size() + 1, false);
  Matcher m{u.keys, cut, none, none, {}};
  std::size_t under_way = 0;
  for (std::size_t p : cuts) {
    if (!u.under_way[p]) continue;
    m.touched[u.ended_before[p]] = true;
    // A key that gives none takes the index of the key after it, so a
    // later sequence key may share the index of an earlier key: either may
    // be the one cut.
    if (!u.in_key_sequence[p]) m.afresh[u.ended_before[p]] = true;
    ++under_way;
  }
  m.memo.assign((u.keys.size() + 1) * (cut.size() + 1), -1);
  FUZZ_CHECK(m.matches(0, 0));
  FUZZ_CHECK(given_keys(cut) <= given_keys(u.keys) + under_way);  // one wait gives one key at most
}

/// One cut at p, checked directly: the keys that ended before it, then
/// perhaps a key given by the wait, then either the rest with perhaps the
/// key that was under way gone, or the bytes after the cut read afresh (not
/// for the rest of an arrow, editing or function key's sequence).
void check_one_cut(std::string_view bytes, const Uncut& u, std::size_t p) {
  Keys cut = decode_cut(bytes, {p});
  if (!u.under_way[p]) {
    FUZZ_CHECK(cut == u.keys);
    return;
  }
  const std::size_t j = u.ended_before[p];
  FUZZ_CHECK(cut.size() >= j &&
             Keys(cut.begin(), cut.begin() + j) == Keys(u.keys.begin(), u.keys.begin() + j));
  auto rest_is = [&](std::size_t from_cut, std::size_t from_whole) {
    return from_whole <= u.keys.size() && Keys(cut.begin() + from_cut, cut.end()) ==
                                              Keys(u.keys.begin() + from_whole, u.keys.end());
  };
  bool given = cut.size() > j && given_by_a_wait(cut[j]);
  const Keys afresh = decode_cut(bytes.substr(p), {});
  if (u.read_afresh[p]) {  // Esc, a pause, then d: Esc and d, never Alt-D nor Esc alone
    FUZZ_CHECK(given && Keys(cut.begin() + j + 1, cut.end()) == afresh);
    return;
  }
  bool rest_dropped_or_kept =
      rest_is(j, j) || rest_is(j, j + 1) || (given && (rest_is(j + 1, j) || rest_is(j + 1, j + 1)));
  if (rest_dropped_or_kept) return;
  FUZZ_CHECK(!u.in_key_sequence[p]);
  FUZZ_CHECK(Keys(cut.begin() + j + (given ? 1 : 0), cut.end()) == afresh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (bytes.size() > longest_input) bytes = bytes.substr(0, longest_input);
  const Uncut u = decode_uncut(bytes);
  for (const std::string& key : u.keys)
    FUZZ_CHECK(key.size() == 1 || (key.size() == 2 && key[0] == '\0') || is_mouse_report(key));

  for (std::size_t p = 1; p < bytes.size(); ++p) check_one_cut(bytes, u, p);

  std::vector<std::size_t> every, chosen;
  unsigned seed = data[0];
  for (std::size_t p = 1; p < bytes.size(); ++p) {
    every.push_back(p);
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 4 == 0) chosen.push_back(p);
  }
  check_cuts(bytes, u, every);
  check_cuts(bytes, u, chosen);
  return 0;
}
