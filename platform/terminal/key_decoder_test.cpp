#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

// Built from a list of two chars because a string made from a C literal would end at the NUL.
// Codes above 127, such as 133 for F11, may be negative as a char, but the byte stored is the
// same. Calling this instead of extended_key keeps the expected values independent of the code
// under test.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

/// Feeds the pieces one by one, letting the wait for more run out after
/// each, as when a slow link parts the bytes in time.
Keys decode_parted(const std::vector<std::string>& pieces) {
  // One decoder serves all the pieces: what a flush leaves in `pending` and `given_early` is what
  // decides how the next piece is read.
  KeyDecoder d;
  std::deque<std::string> keys;
  for (const std::string& piece : pieces) {
    key_decoder_feed(d, piece, keys);
    // The last piece is flushed too, so a row may end in the middle of a key: a lone Esc would
    // otherwise still be waiting and be absent from the result.
    key_decoder_flush(d, keys);
    // This holds even while a late `[` is kept back, since such bytes wait without a timer. It has
    // to be an EXPECT, because gtest's ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_FALSE(key_decoder_waiting(d)) << "a flush leaves nothing to time";
  }
  return Keys(keys.begin(), keys.end());
}

/// Feeds `bytes` in one piece, then lets the wait for more run out.
Keys decode(const std::string& bytes) { return decode_parted({bytes}); }

// Prints each key as decimal bytes in brackets, so control bytes are readable in a failure and the
// borders between keys count. The keys "1" and "2" give "[49 ][50 ]", a single key "12" would give
// "[49 50 ]", and no keys give an empty string.
std::string show(const Keys& keys) {
  std::string out;
  for (const std::string& k : keys) {
    out += '[';
    // Reading the bytes as unsigned prints 133 as 133, not as -123 where char is signed.
    for (unsigned char c : k) out += std::to_string(c) + ' ';
    out += ']';
  }
  return out;
}

// A row of a table. `bytes` made from a plain literal ends at the first NUL, so a row that sends
// NUL must build its string with a length. Empty `keys` means that the input must give nothing at
// all.
struct Case {
  const char* what;
  std::string bytes;
  Keys keys;
};

// EXPECT lets the remaining rows run after one fails, and `what` names the row that did.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(show(decode(c.bytes)), show(c.keys)) << c.what;
}

}  // namespace

// CR and LF both come out as 13, and DEL and BS both as 8, so callers test for one byte per key. A
// NUL byte becomes the two-byte text NUL 3, because NUL alone opens an extended key. Two Escs are
// two keys, not an Alt combination.
TEST(KeyDecoder, OrdinaryKeys) {
  check({
      {"letter", "a", {"a"}},
      {"digits in order", "12", {"1", "2"}},
      {"Enter as CR", "\r", {"\r"}},
      {"Enter as LF", "\n", {"\r"}},
      {"Backspace as DEL", "\x7f", {"\b"}},
      {"Backspace as BS", "\b", {"\b"}},
      {"Tab", "\t", {"\t"}},
      {"Ctrl-A", "\x01", {"\x01"}},
      {"Ctrl-Z typed", "\x1a", {"\x1a"}},
      {"Ctrl-@", std::string(1, '\0'), {ext(3)}},
      {"lone Esc", "\x1b", {"\x1b"}},
      {"Esc Esc", "\x1b\x1b", {"\x1b", "\x1b"}},
  });
}

// The modifier parameter is one more than a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So ;6 is
// 5, Shift and Ctrl, and counts as Ctrl; ;9 is 8, Meta, and counts as Alt.
TEST(KeyDecoder, XtermSequences) {
  // F1 to F10 keep a fixed distance per modifier: F1 is 59, with Shift 84 (+25), with Ctrl 94
  // (+35), with Alt 104 (+45). F11 and F12 do not follow this and take 133 to 140. The numbers
  // before the tilde have gaps (F5 is 15, F6 is 17), so a scan code cannot be had by adding one
  // constant to them.
  check({
      {"Up", "\x1b[A", {ext(72)}},
      {"Down", "\x1b[B", {ext(80)}},
      {"Right", "\x1b[C", {ext(77)}},
      {"Left", "\x1b[D", {ext(75)}},
      {"Home", "\x1b[H", {ext(71)}},
      {"End", "\x1b[F", {ext(79)}},
      {"Up, application mode", "\x1bOA", {ext(72)}},
      {"Home, application mode", "\x1bOH", {ext(71)}},
      {"End, application mode", "\x1bOF", {ext(79)}},
      {"Ins", "\x1b[2~", {ext(82)}},
      {"Del", "\x1b[3~", {ext(83)}},
      {"PgUp", "\x1b[5~", {ext(73)}},
      {"PgDn", "\x1b[6~", {ext(81)}},
      {"F1", "\x1bOP", {ext(59)}},
      {"F4", "\x1bOS", {ext(62)}},
      {"F5", "\x1b[15~", {ext(63)}},
      {"F6", "\x1b[17~", {ext(64)}},
      {"F10", "\x1b[21~", {ext(68)}},
      {"F11", "\x1b[23~", {ext(133)}},
      {"F12", "\x1b[24~", {ext(134)}},
      {"Shift-F1", "\x1b[1;2P", {ext(84)}},
      {"Ctrl-F1", "\x1b[1;5P", {ext(94)}},
      {"Alt-F1", "\x1b[1;3P", {ext(104)}},
      {"Shift-F4", "\x1b[1;2S", {ext(87)}},
      {"Shift-F5", "\x1b[15;2~", {ext(88)}},
      {"Ctrl-F10", "\x1b[21;5~", {ext(103)}},
      {"Alt-F2", "\x1b[1;3Q", {ext(105)}},
      {"Alt-F10", "\x1b[21;3~", {ext(113)}},
      {"Ctrl-Shift-F1 counts as Ctrl", "\x1b[1;6P", {ext(94)}},
      {"Meta-F1 counts as Alt", "\x1b[1;9P", {ext(104)}},
      {"Shift-F11", "\x1b[23;2~", {ext(135)}},
      {"Ctrl-F12", "\x1b[24;5~", {ext(138)}},
      {"Alt-F12", "\x1b[24;3~", {ext(140)}},
      {"old xterm Shift-F1", "\x1bO2P", {ext(84)}},
      {"Shift-Tab", "\x1b[Z", {ext(15)}},
      {"Ctrl-Left", "\x1b[1;5D", {ext(115)}},
      {"Ctrl-Right", "\x1b[1;5C", {ext(116)}},
      {"Ctrl-Home", "\x1b[1;5H", {ext(119)}},
      {"Ctrl-PgUp", "\x1b[5;5~", {ext(132)}},
      {"Alt-Up", "\x1b[1;3A", {ext(152)}},
      {"Shift-Up is Up", "\x1b[1;2A", {ext(72)}},
      {"Shift-Del is Del", "\x1b[3;2~", {ext(83)}},
      {"keypad Enter", "\x1bOM", {"\r"}},
      {"keypad star and digits", "\x1bOj\x1bOp\x1bOy", {"*", "0", "9"}},
  });
}

// The same letter means different keys by what stands before it: Esc [ A is Up but Esc [ [ A is
// F1, and rxvt's Esc [ a is Shift-Up (given as Up, 72) while Esc O a is Ctrl-Up (141).
TEST(KeyDecoder, LinuxConsoleScreenAndTmuxSequences) {
  // rxvt puts the modifier in the last byte: `^` for Ctrl and `$` for Shift in place of the tilde,
  // so 11^ is Ctrl-F1 (94). The Linux console gives shifted function keys numbers of their own: 25
  // is Shift-F3, 59 + 2 + 25 = 86.
  check({
      {"linux F1", "\x1b[[A", {ext(59)}},
      {"linux F3", "\x1b[[C", {ext(61)}},
      {"linux F5", "\x1b[[E", {ext(63)}},
      {"linux Shift-Tab", "\x1b\t", {ext(15)}},
      {"linux and screen Home", "\x1b[1~", {ext(71)}},
      {"linux and screen End", "\x1b[4~", {ext(79)}},
      {"rxvt Home", "\x1b[7~", {ext(71)}},
      {"rxvt End", "\x1b[8~", {ext(79)}},
      {"vt220 F1", "\x1b[11~", {ext(59)}},
      {"vt220 F4", "\x1b[14~", {ext(62)}},
      {"linux Shift-F3", "\x1b[25~", {ext(86)}},
      {"linux Shift-F5", "\x1b[28~", {ext(88)}},
      {"linux Shift-F10", "\x1b[34~", {ext(93)}},
      {"rxvt Ctrl-F1", "\x1b[11^", {ext(94)}},
      {"rxvt Shift-F11", "\x1b[23$", {ext(135)}},
      {"rxvt Ctrl-Del", "\x1b[3^", {ext(147)}},
      {"screen F1", "\x1bOP", {ext(59)}},
      {"tmux Ctrl-Up", "\x1b[1;5A", {ext(141)}},
      {"rxvt Shift-Up is Up", "\x1b[a", {ext(72)}},
      {"rxvt Shift-Left is Left", "\x1b[d", {ext(75)}},
      {"rxvt Ctrl-Up", "\x1bOa", {ext(141)}},
      {"rxvt Ctrl-Down", "\x1bOb", {ext(145)}},
      {"rxvt Ctrl-Right", "\x1bOc", {ext(116)}},
      {"rxvt Ctrl-Left", "\x1bOd", {ext(115)}},
      {"rxvt Ctrl-Home", "\x1b[7^", {ext(119)}},
      {"rxvt Ctrl-End", "\x1b[8^", {ext(117)}},
      {"rxvt Ctrl-F12", "\x1b[24^", {ext(138)}},
      {"rxvt Shift-F12", "\x1b[24$", {ext(136)}},
  });
}

// The combinations a PC has scan codes for, each from xterm's modifier
// parameter (;2 Shift, ;3 Alt, ;5 Ctrl), as tmux and screen pass them on.
TEST(KeyDecoder, ModifiedKeysBecomeTheirPcScanCodes) {
  // With Alt, an arrow or editing key is its plain code plus 80: Home 71 becomes 151, Del 83
  // becomes 163. With Ctrl there is no such rule (Left 75 becomes 115, Up 72 becomes 141), so each
  // pair needs its own row. Parameter 7 is Alt and Ctrl together, and Alt wins.
  check({
      {"Ctrl-Left", "\x1b[1;5D", {ext(115)}},
      {"Ctrl-Right", "\x1b[1;5C", {ext(116)}},
      {"Ctrl-End", "\x1b[1;5F", {ext(117)}},
      {"Ctrl-PgDn", "\x1b[6;5~", {ext(118)}},
      {"Ctrl-Home", "\x1b[1;5H", {ext(119)}},
      {"Ctrl-PgUp", "\x1b[5;5~", {ext(132)}},
      {"Ctrl-Up", "\x1b[1;5A", {ext(141)}},
      {"Ctrl-Down", "\x1b[1;5B", {ext(145)}},
      {"Ctrl-Ins", "\x1b[2;5~", {ext(146)}},
      {"Ctrl-Del", "\x1b[3;5~", {ext(147)}},
      {"Alt-Home", "\x1b[1;3H", {ext(151)}},
      {"Alt-Up", "\x1b[1;3A", {ext(152)}},
      {"Alt-PgUp", "\x1b[5;3~", {ext(153)}},
      {"Alt-Left", "\x1b[1;3D", {ext(155)}},
      {"Alt-Right", "\x1b[1;3C", {ext(157)}},
      {"Alt-End", "\x1b[1;3F", {ext(159)}},
      {"Alt-Down", "\x1b[1;3B", {ext(160)}},
      {"Alt-PgDn", "\x1b[6;3~", {ext(161)}},
      {"Alt-Ins", "\x1b[2;3~", {ext(162)}},
      {"Alt-Del", "\x1b[3;3~", {ext(163)}},
      {"Ctrl-Alt-Left counts as Alt", "\x1b[1;7D", {ext(155)}},
      {"Shift-Home is Home", "\x1b[1;2H", {ext(71)}},
      {"Ctrl-Home, SS3 with a modifier", "\x1bO5H", {ext(119)}},
      {"F11", "\x1b[23~", {ext(133)}},
      {"F12", "\x1b[24~", {ext(134)}},
      {"Shift-F11", "\x1b[23;2~", {ext(135)}},
      {"Shift-F12", "\x1b[24;2~", {ext(136)}},
      {"Ctrl-F11", "\x1b[23;5~", {ext(137)}},
      {"Ctrl-F12", "\x1b[24;5~", {ext(138)}},
      {"Alt-F11", "\x1b[23;3~", {ext(139)}},
      {"Alt-F12", "\x1b[24;3~", {ext(140)}},
      {"Shift-F1", "\x1b[1;2P", {ext(84)}},
      {"Shift-F10", "\x1b[21;2~", {ext(93)}},
      {"Ctrl-F1", "\x1b[1;5P", {ext(94)}},
      {"Ctrl-F10", "\x1b[21;5~", {ext(103)}},
      {"Alt-F1", "\x1b[1;3P", {ext(104)}},
      {"Alt-F10", "\x1b[21;3~", {ext(113)}},
      {"Ctrl-F5", "\x1b[15;5~", {ext(98)}},
  });
}

// Letter codes follow the keyboard rows, not the alphabet: Q to P are 16 to 25, A to L 30 to 38, Z
// to M 44 to 50, and case does not matter. The digit 0 comes after 9, at 129. Esc [ and Esc O
// count as Alt keys only because the flush finds nothing after them.
TEST(KeyDecoder, AltAsLeadingEsc) {
  // Some literals are split after \x1b because a hex escape takes in every hex digit that follows:
  // "\x1ba" would be one escape with the value 0x1ba, not Esc and a.
  check({
      {"Alt-Q", "\x1bq", {ext(16)}},
      {"Alt-P", "\x1bp", {ext(25)}},
      {"Alt-A",
       "\x1b"
       "a",
       {ext(30)}},
      {"Alt-L", "\x1bl", {ext(38)}},
      {"Alt-Z", "\x1bz", {ext(44)}},
      {"Alt-M", "\x1bm", {ext(50)}},
      {"Alt-Shift-X", "\x1bX", {ext(45)}},
      {"Alt-1",
       "\x1b"
       "1",
       {ext(120)}},
      {"Alt-9",
       "\x1b"
       "9",
       {ext(128)}},
      {"Alt-0",
       "\x1b"
       "0",
       {ext(129)}},
      {"Alt-minus", "\x1b-", {ext(130)}},
      {"Alt-equals", "\x1b=", {ext(131)}},
      {"Alt-Backspace", "\x1b\x7f", {ext(14)}},
      {"Alt-Enter", "\x1b\r", {ext(28)}},
      {"Alt-O alone", "\x1bO", {ext(24)}},
      {"Alt-[ alone", "\x1b[", {ext(26)}},
      {"Esc then a control key", "\x1b\x01", {"\x1b", "\x01"}},
      {"Esc then a typed glyph", "\x1b\xc3\xa9", {"\x1b", "\x82"}},
  });
}

// The plain letter after many of these sequences shows where the swallowing stops: one byte too
// few would type part of the sequence, one too many would lose the letter. A control byte or a new
// Esc inside a sequence breaks it off and is then read as a key itself.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  check({
      {"unknown tilde key", "\x1b[99~x", {"x"}},
      {"bracketed paste markers", "\x1b[200~hi\x1b[201~", {"h", "i"}},
      {"focus report", "\x1b[Ia", {"a"}},
      {"private reply", "\x1b[?1;2cb", {"b"}},
      {"keypad 5", "\x1b[E\x1bOE\x1b[G", {}},
      {"unknown SS3", "\x1bOz", {}},
      {"with intermediates", "\x1b[1 qz", {"z"}},
      {"xterm modifyOtherKeys", "\x1b[27;5;13~", {}},
      {"broken off by a control byte", "\x1b[1;\x01", {"\x01"}},
      {"broken off by the next key", "\x1b[1;\x1b[A", {ext(72)}},
      {"unfinished when the wait ends", "\x1b[1;5", {}},
      {"unknown linux form", "\x1b[[Zq", {"q"}},
      {"no PC key: Ctrl with keypad 5", "\x1b[1;5E", {}},
      {"no PC key: numbered key 35", "\x1b[35;3~", {}},
      {"no PC key: F13 by number", "\x1b[57376u", {}},
  });
}

// Bytes 1 to 3 come out for the smileys and the heart although Ctrl-A to Ctrl-C send the same
// bytes; only the glyphs in the next test are dropped. Malformed or cut characters give nothing,
// and the byte after them is read afresh.
TEST(KeyDecoder, TypedUtf8BecomesThePcByte) {
  check({
      {"e acute", "Caf\xc3\xa9", {"C", "a", "f", "\x82"}},
      {"light shade", "\xe2\x96\x91", {"\xb0"}},
      {"double corner", "\xe2\x95\x94", {"\xc9"}},
      {"smiley", "\xe2\x98\xba", {"\x01"}},
      {"no PC glyph: euro sign",
       "\xe2\x82\xac"
       "x",
       {"x"}},
      {"no PC glyph: emoji",
       "\xf0\x9f\x98\x80"
       "x",
       {"x"}},
      {"malformed", "\xff\x80y", {"y"}},
      {"cut off", "\xe2\x96", {}},
      {"smiley, black smiley, heart stay typed",
       "\xe2\x98\xba\xe2\x98\xbb\xe2\x99\xa5",
       {"\x01", "\x02", "\x03"}},
  });
}

// The glyph of a byte that is a key of its own, or that no saved line can
// hold, is never that key: a pasted line holding a note must not confirm
// itself, nor its next letter answer the question.
TEST(KeyDecoder, GlyphsOfKeysAreDropped) {
  // The letters on both sides show that only the glyph goes. In the last row, a left arrow turned
  // into byte 27 would join the d and come out as Alt-D (32).
  check({
      {"note (Enter, 13)",
       "a\xe2\x99\xaa"
       "b",
       {"a", "b"}},
      {"inverse bullet (Backspace, 8)",
       "a\xe2\x97\x98"
       "b",
       {"a", "b"}},
      {"circle (Tab, 9)",
       "a\xe2\x97\x8b"
       "b",
       {"a", "b"}},
      {"inverse circle (LF, 10)",
       "a\xe2\x97\x99"
       "b",
       {"a", "b"}},
      {"right arrow (Ctrl-Z, 26)",
       "a\xe2\x86\x92"
       "b",
       {"a", "b"}},
      {"left arrow (Esc, 27)",
       "a\xe2\x86\x90"
       "b",
       {"a", "b"}},
      {"left arrow is no Alt prefix",
       "\xe2\x86\x90"
       "d",
       {"d"}},
  });
}

// A slow link (a serial line, a congested connection) can part a key's bytes
// by more than the wait after an Esc.  The wait then gives what has come as
// it stands.  What comes after it is dropped when it completes the CSI or
// SS3 form of an arrow, editing or function key, however late; anything else
// acts as the key it is.
TEST(KeyDecoder, KeysPartedInTimeNeverArriveAsOtherKeys) {
  struct Parted {
    const char* what;
    std::vector<std::string> pieces;  ///< the wait runs out after each
    Keys keys;
  };
  // The first flush fixes what is given: after Esc alone it is Esc, after Esc O it is Alt-O (24),
  // after an unfinished Esc [ 3 nothing. A piece that completes the key then adds nothing. In Esc,
  // `[`, x the `[` stays held through its own flush, and comes out before the x once that shows no
  // key was meant.
  const std::vector<Parted> cases = {
      {"Left after its Esc (not D at the save dialog)", {"\x1b", "[D"}, {"\x1b"}},
      {"Up after its Esc (not A at the echo menu)", {"\x1b", "[A"}, {"\x1b"}},
      {"F2 after its Esc (not Q)", {"\x1b", "OQ"}, {"\x1b"}},
      {"F2 after Esc O", {"\x1bO", "Q"}, {ext(24)}},
      {"Left after Esc [", {"\x1b[", "D"}, {ext(26)}},
      {"Ctrl-Left after its Esc", {"\x1b", "[1;5D"}, {"\x1b"}},
      {"F5 after its Esc", {"\x1b", "[15~"}, {"\x1b"}},
      {"linux F1 after its Esc", {"\x1b", "[[A"}, {"\x1b"}},
      {"Shift-Tab after its Esc", {"\x1b", "[Z"}, {"\x1b"}},
      {"rxvt Ctrl-Up after its Esc", {"\x1b", "Oa"}, {"\x1b"}},
      {"old xterm Shift-F1 after its Esc", {"\x1b", "O2P"}, {"\x1b"}},
      {"Ctrl-F1 inside its parameters", {"\x1b[1;", "5P"}, {}},
      {"Del before its tilde", {"\x1b[3", "~"}, {}},
      {"linux F1 before its letter", {"\x1b[[", "A"}, {}},
      {"parted at every byte", {"\x1b", "[", "1", ";", "5", "D"}, {"\x1b"}},
      {"typed glyph inside its UTF-8", {"\xe2\x96", "\x91"}, {}},
      {"keys after the rest are typed", {"\x1b", "[Dq", "r"}, {"\x1b", "q", "r"}},
      {"a letter after a lone Esc acts", {"\x1b", "y"}, {"\x1b", "y"}},
      {"a capital after a lone Esc acts", {"\x1b", "Y"}, {"\x1b", "Y"}},
      {"a word after a lone Esc", {"\x1b", "def\r"}, {"\x1b", "d", "e", "f", "\r"}},
      {"[ then a letter that ends no key", {"\x1b", "[x"}, {"\x1b", "[", "x"}},
      {"[ waits for the key after it", {"\x1b", "[", "x"}, {"\x1b", "[", "x"}},
      {"[ then Enter", {"\x1b", "[", "\r"}, {"\x1b", "[", "\r"}},
      {"[ then digits that end no key", {"\x1b", "[1;5", "x"}, {"\x1b", "[", "1", ";", "5", "x"}},
      {"O then a letter that ends no key", {"\x1b", "OK"}, {"\x1b", "O", "K"}},
      {"O then a digit and a letter", {"\x1b", "O1", "k"}, {"\x1b", "O", "1", "k"}},
      {"Alt-[ then a letter that ends no key", {"\x1b[", "x"}, {ext(26), "x"}},
      {"Alt-O then a letter that ends no key", {"\x1bO", "K"}, {ext(24), "K"}},
      {"[ then a new Esc", {"\x1b", "[\x1b[A"}, {"\x1b", "[", ext(72)}},
      {"an Esc after a lone Esc begins a key of its own", {"\x1b", "\x1b[A"}, {"\x1b", ext(72)}},
      {"a control byte after a lone Esc is typed", {"\x1b", "\x01"}, {"\x1b", "\x01"}},
      {"a broken rest does not take the key after it", {"\x1b[1", "\x01"}, {"\x01"}},
      {"keys that end before the wait are not parted",
       {"\x1b[A", "\x1bOQ",
        "\x1b"
        "d"},
       {ext(72), ext(60), ext(32)}},
  };
  for (const Parted& c : cases) EXPECT_EQ(show(decode_parted(c.pieces)), show(c.keys)) << c.what;
}

// Digits after a late `[` wait only as long as a key's sequence could be:
// past that they are typed, as they must be plain keys.
TEST(KeyDecoder, ALateRestLongerThanAnyKeyIsTyped) {
  // The Esc comes from the first flush; after it, each held byte must come out as a key of its own
  // and in the order typed, the `[` first. The tilde is expected as a key too: it can no longer
  // complete a numbered key.
  Keys expected = {"\x1b", "["};
  for (int i = 0; i < 80; ++i) expected.push_back("1");
  expected.push_back("~");
  expected.push_back("x");
  EXPECT_EQ(show(decode_parted({"\x1b", "[" + std::string(80, '1'), "~x"})), show(expected));
}

// The start of a possible rest waits without a timer: the terminal blocks
// until the next byte, which decides.
TEST(KeyDecoder, APossibleRestWaitsUntimed) {
  KeyDecoder d;
  std::deque<std::string> keys;
  key_decoder_feed(d, "\x1b", keys);
  key_decoder_flush(d, keys);
  key_decoder_feed(d, "[1", keys);
  // Two bytes are held here, yet the answer is false. terminal_read_keys then gives pselect no
  // timeout and sleeps until input or a signal comes.
  EXPECT_FALSE(key_decoder_waiting(d));
  // A flush at this point must neither give nor forget the held `[1`, or the tilde below would be
  // typed.
  key_decoder_flush(d, keys);
  EXPECT_EQ(show(Keys(keys.begin(), keys.end())), show({"\x1b"}));
  key_decoder_feed(d, "~", keys);  // Home's rest: dropped
  // Completing the late key must also clear the memory of the early Esc; otherwise this `[` would
  // be held as the start of another rest.
  key_decoder_feed(d, "[", keys);  // a [ typed after the rest: a key again
  EXPECT_EQ(show(Keys(keys.begin(), keys.end())), show({"\x1b", "["}));
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
  KeyDecoder d;
  std::deque<std::string> keys;
  const std::string bytes =
      "\x1b[15;2~"
      "\xe2\x96\x91"
      "\x1bOP"
      "a";
  // One byte per call is the hardest split: the borders fall inside the CSI parameters, the three
  // UTF-8 bytes and the SS3 pair. There is no flush, so each key must come out on its own last
  // byte.
  for (char c : bytes) key_decoder_feed(d, std::string(1, c), keys);
  EXPECT_FALSE(key_decoder_waiting(d));
  EXPECT_EQ(show(Keys(keys.begin(), keys.end())), show({ext(88), "\xb0", ext(59), "a"}));
}

TEST(KeyDecoder, EscWaitsUntilFlushed) {
  KeyDecoder d;
  std::deque<std::string> keys;
  key_decoder_feed(d, "x\x1b", keys);
  // The x is given at once; only the Esc after it is held back.
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(key_decoder_waiting(d));
  key_decoder_feed(d, "[", keys);
  // In time, Esc [ still wants the timer, since a flush would turn it into Alt-[. After a flush,
  // the same `[` would wait without one.
  EXPECT_TRUE(key_decoder_waiting(d));
  key_decoder_feed(d, "A", keys);  // the rest arrives in time: one key, Up
  EXPECT_FALSE(key_decoder_waiting(d));
  // ASSERT stops the test here if the key is absent, so the index below cannot reach past the end
  // of the deque.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1], ext(72));
  key_decoder_feed(d, "\x1b", keys);
  key_decoder_flush(d, keys);
  EXPECT_FALSE(key_decoder_waiting(d));
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2], "\x1b");
  // The decoder still remembers that it gave the Esc early, and must not give it again.
  key_decoder_flush(d, keys);  // a second wait gives nothing more
  EXPECT_EQ(keys.size(), 3u);
}

TEST(KeyDecoder, OverlongUnknownSequenceIsDroppedToItsEnd) {
  KeyDecoder d;
  std::deque<std::string> keys;
  key_decoder_feed(d, "\x1b[", keys);
  // This makes 300 parameter bytes over 50 calls, so the dropping has to carry on from one call to
  // the next.
  for (int i = 0; i < 50; ++i) key_decoder_feed(d, "1;2;3;", keys);
  // The tilde ends the sequence and goes with it, and q is the first byte read as a key again. The
  // same kind of overlong input after a lone, flushed Esc is typed instead, as the test of the
  // late rest shows.
  key_decoder_feed(d, "~q", keys);
  EXPECT_FALSE(key_decoder_waiting(d));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], "q");
}

namespace {

std::string click(int column, int row) {
  return mouse_report_text({MouseReport::click, row, column});
}
std::string wheel(bool up, int column, int row) {
  return mouse_report_text({up ? MouseReport::wheel_up : MouseReport::wheel_down, row, column});
}

}  // namespace

// A mouse report of any protocol is never typed: a left press and the
// wheel come out as reports, the rest is swallowed whole.
TEST(KeyDecoder, MouseReportsAreNeverTyped) {
  check({
      {"X10 left press", "\x1b[M %%", {click(5, 5)}},
      {"X10 press then release", "\x1b[M 5(\x1b[M#5(", {click(21, 8)}},
      {"X10 right press", "\x1b[M\"!!", {}},
      {"X10 wheel up and down", "\x1b[M`!!\x1b[Ma!!", {wheel(true, 1, 1), wheel(false, 1, 1)}},
      {"X10 drag", "\x1b[M@!!", {}},
      {"X10 shift-click", "\x1b[M$!!", {click(1, 1)}},
      {"X10 far right, a raw byte", "\x1b[M \xe0!", {click(192, 1)}},
      {"UTF-8 coordinates (1005)", "\x1b[M \xc4\x80!", {click(224, 1)}},
      {"SGR press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", {click(10, 5)}},
      {"SGR wheel", "\x1b[<64;3;4M\x1b[<65;3;4M", {wheel(true, 3, 4), wheel(false, 3, 4)}},
      {"SGR middle and right", "\x1b[<1;3;4M\x1b[<2;3;4M", {}},
      {"SGR motion", "\x1b[<32;3;4M\x1b[<35;3;4M", {}},
      {"SGR ctrl-click", "\x1b[<16;3;4M", {click(3, 4)}},
      {"SGR far beyond the screen", "\x1b[<0;300;400M", {click(255, 255)}},
      {"SGR with a part missing", "\x1b[<0;3M", {}},
      {"urxvt press", "\x1b[32;10;5M", {click(10, 5)}},
      {"urxvt release", "\x1b[35;10;5M", {}},
      {"keys around a report", "a\x1b[M %%b", {"a", click(5, 5), "b"}},
      {"X10 report broken off at the end", "\x1b[M %", {}},
  });
}

// Split anywhere, or parted in time by a slow link (the wait for more ran
// out between the pieces), a report stays one report: no piece is typed.
// (A report parted in time is dropped: what it was cannot be told.)
TEST(KeyDecoder, MouseReportsSplitAcrossReadsOrInTime) {
  for (const std::string& report :
       {std::string("\x1b[M %%"), std::string("\x1b[<0;10;5M"), std::string("\x1b[32;10;5M"),
        std::string("\x1b[M \xc4\x80!")}) {
    for (std::size_t cut = 1; cut < report.size(); ++cut) {
      SCOPED_TRACE(show({report}) + " cut at " + std::to_string(cut));
      KeyDecoder d;
      std::deque<std::string> keys;
      key_decoder_feed(d, report.substr(0, cut), keys);
      key_decoder_feed(d, report.substr(cut), keys);
      key_decoder_feed(d, "x", keys);
      ASSERT_EQ(keys.size(), 2u) << show(Keys(keys.begin(), keys.end()));
      EXPECT_TRUE(is_mouse_report(keys[0]));
      EXPECT_EQ(keys[1], "x");

      Keys parted = decode_parted({report.substr(0, cut), report.substr(cut), "x"});
      ASSERT_FALSE(parted.empty());
      EXPECT_EQ(parted.back(), "x");
      // Before the x: the report, or what the wait gives for the bytes it
      // ran out on, as for any key's sequence parted there (Esc, or Alt-[
      // for Esc [); never a byte of the report as typed text.
      for (std::size_t k = 0; k + 1 < parted.size(); ++k) {
        const bool given_by_the_wait =
            (cut == 1 && parted[k] == "\x1b") || (cut == 2 && parted[k] == ext(26));
        EXPECT_TRUE(is_mouse_report(parted[k]) || given_by_the_wait) << show(parted);
      }
      EXPECT_LE(parted.size(), 2u) << show(parted);
    }
  }
}
