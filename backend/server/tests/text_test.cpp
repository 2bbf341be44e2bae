// The text helpers under every parser: percent-decoding and base64url.
#include "util/text.hpp"

#include <gtest/gtest.h>

using namespace tenvra::util;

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
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}, {"\xff\xfe\xfd", "__79"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64url_encode(bytes), text);
    EXPECT_EQ(base64url_decode(text), bytes) << text;
  }
  for (const char* bad : {"Zg==", "Z", "Zm9v!", "Zm 9", "+/8"}) EXPECT_EQ(base64url_decode(bad), std::nullopt) << bad;
}

TEST(Text, SplitAndTrim) {
  EXPECT_EQ(split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trim("   "), "");
}

TEST(Text, JsonNestingDepth) {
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
