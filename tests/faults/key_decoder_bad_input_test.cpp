// Terminal input the key decoder has never seen: long and unknown escape
// sequences.  The keys must not depend on how read() cut the bytes, so that
// the same typing gives the same keys on a slow and a fast connection.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

std::deque<std::string> decode_in_pieces(const std::string& bytes, std::size_t piece) {
  KeyDecoder d;
  std::deque<std::string> keys;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    key_decoder_feed(d, std::string_view(bytes).substr(at, piece), keys);
  }
  key_decoder_flush(d, keys);
  return keys;
}

std::string repeated(const std::string& part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

TEST(KeyDecoderBadInput, KeysDoNotDependOnHowTheInputIsCut) {
  const std::vector<std::string> inputs = {
      "\x1b[A\x1b[1;5B\x1bOP\x1b[15~x",         // known keys
      "\x1b[?1049h\x1b]0;title\x07z",           // screen commands, not keys
      "\x1b[99;99;99~q",                        // unknown numbered key
      "\x1b[1" + std::string(65, '<') + "3;~",  // found by fuzz_key_decoder
      "\x1b[" + repeated("1;", 35) + "5~",      // 70 parameter bytes
      "\x1b"
      "O" +
          std::string(70, '1') + "P",  // a long SS3 sequence
      "\x1b[" + std::string(100, '9') +
          "A"
          "after",
      // Long runs of intermediate bytes broken off by a parameter byte, then
      // keys typed after them (found by fuzz_key_decoder).
      "\x1b[" + std::string(70, '!') + "0+",
      "\x1b[:1+++$++/" + std::string(60, '!') + "0+",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input));
    std::deque<std::string> whole = decode_in_pieces(input, input.size());
    for (std::size_t piece : {1, 2, 3, 7, 64}) {
      EXPECT_EQ(decode_in_pieces(input, piece), whole) << "in pieces of " << piece;
    }
  }
}

}  // namespace
