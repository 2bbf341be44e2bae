// The text helpers under every parser: percent-decoding and base64url.
#include "util/text.hpp"

#include <gtest/gtest.h>

using namespace tenvra::util;

// The expected value is an optional, so an input that decodes to empty text ("" gives "") stays
// distinct from one that is refused (nullopt). "%+1" must be refused because both characters after
// '%' have to be hex digits, though common number parsers accept a sign. "%00" needs the counted
// string constructor, as a plain literal would end at the NUL.
TEST(Text, UrlDecode) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a+b", "a b"},
      {"a%2Bb", "a+b"},
      {"%41%62%2c", "Ab,"},
      {"%E2%82%AC", "\xe2\x82\xac"},
      {"%00", std::string(1, '\0')},
      {"", ""},
      {"%", std::nullopt},
      {"%4", std::nullopt},
      {"a%4", std::nullopt},
      {"%zz", std::nullopt},
      {"%+1", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(url_decode(in), out) << in;
  EXPECT_EQ(url_decode("/a+b%20c", false), "/a+b c") << "paths keep their '+'";
}

TEST(Text, Base64Url) {
  // Each pair is checked in both directions. The bytes fb ff are 111110 111111 1111 in groups of
  // six bits; padded with two zero bits these are 62, 63 and 60, hence "-_8".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}, {"\xff\xfe\xfd", "__79"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64url_encode(bytes), text);
    EXPECT_EQ(base64url_decode(text), bytes) << text;
  }
  // "Zh" and "Zm9" spell the bytes of "Zg" and "Zm8" with unused bits set: one text per value only.
  for (const char* bad : {"Zg==", "Z", "Zm9v!", "Zm 9", "+/8", "Zh", "Zm9", "-_9"})
    EXPECT_EQ(base64url_decode(bad), std::nullopt) << bad;
}

TEST(Text, PrintableEscapesWhatCouldForgeALogLine) {
  // The backslash is escaped too, so text that already contains "\x0d" cannot pass for an escaped
  // carriage return. UTF-8 bytes above 7f stay as they are. The length 9 keeps the NUL inside the
  // third input.
  const std::pair<std::string, std::string> cases[] = {
      {"/assets/app.js", "/assets/app.js"},
      {"/a\r\nGET /admin 200", "/a\\x0d\\x0aGET /admin 200"},
      {std::string("/a\0b\x1b[31m", 9), "/a\\x00b\\x1b[31m"},
      {"/back\\slash\x7f", "/back\\x5cslash\\x7f"},
      {"/caf\xc3\xa9", "/caf\xc3\xa9"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(printable(in), out) << out;
}

TEST(Text, SplitAndTrim) {
  // There is one field more than there are separators: three commas give four fields, and empty
  // input gives one empty field.
  EXPECT_EQ(split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trim("   "), "");
}

TEST(Text, JsonNestingDepth) {
  // The result is the deepest point reached, not the final balance. Brackets inside strings do not
  // count, even after an escaped quote. Stray closers must not take the depth below zero: "]]]]["
  // would otherwise never get back up to 1.
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},
      {"1", 0},
      {"{}", 1},
      {R"([{"a":[1,{"b":[]}]}])", 5},
      {R"({"a":"[[[{{{"})", 1},
      {R"({"a":"\"[[["})", 1},
      {"]]]][", 1},
      {"[[[", 3},
  };
  for (const auto& [text, depth] : cases) EXPECT_EQ(json_nesting_depth(text), depth) << text;
}
