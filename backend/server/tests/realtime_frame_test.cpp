// Reading realtime frames and other outside JSON: deep nesting is refused before a tree exists,
// and a hostile access token value is read without a recursive copy.
#include <gtest/gtest.h>

#include <string>

#include "realtime/phoenix_frame.hpp"
#include "util/json_input.hpp"

using namespace tenvra;

namespace {
std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}
std::string token_frame(const std::string& value) {
  return R"(["1","2","realtime:contacts","access_token",{"access_token":)" + value + "}]";
}
}  // namespace

TEST(OutsideJson, RefusesNestingPastTheCapWhateverTheSyntax) {
  const std::pair<std::string, bool> cases[] = {
      {nested(128), true},
      {nested(129), false},
      {R"({"a":)" + nested(127) + "}", true},
      {R"({"a":)" + nested(128) + "}", false},
      {"[\"" + std::string(500, '[') + "\"]", true},  // brackets inside a string do not count
      {nested(200'000), false},
      {std::string(200'000, '['), false},  // unbalanced: refused before the parser starts
      {"not json", false},
  };
  for (const auto& [text, accepted] : cases)
    EXPECT_EQ(!util::parse_outside_json(text).is_discarded(), accepted) << text.substr(0, 40);
  EXPECT_TRUE(util::parse_outside_ordered_json(nested(129)).is_discarded());
}

TEST(PhoenixFrame, ReadsFramesAndRefusesDeepOrMalformedOnes) {
  auto frame = realtime::read_frame(token_frame(R"("tok")"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->join_ref, "1");
  EXPECT_EQ(frame->topic, "realtime:contacts");
  EXPECT_EQ(frame->event, "access_token");
  EXPECT_EQ(realtime::access_token_of(frame->payload), "tok");

  const std::string refused[] = {
      token_frame(nested(200'000)),  // once a crash of the whole server while the value was copied
      token_frame(R"({"a":)" + nested(200) + "}"),
      "[1,2,3]",
      R"(["1","2",3,"phx_join",{}])",
      "{}",
  };
  for (const auto& text : refused) EXPECT_FALSE(realtime::read_frame(text)) << text.substr(0, 60);
}

TEST(PhoenixFrame, AccessTokenOfOnlyTakesAString) {
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"access_token", "t"}}, "t"},
      {{{"access_token", 5}}, ""},
      {{{"access_token", nlohmann::json::parse(nested(120))}}, ""},
      {{{"other", "t"}}, ""},
      {nlohmann::json::array({"access_token", "t"}), ""},
      {nullptr, ""},
  };
  for (const auto& [payload, token] : cases) EXPECT_EQ(realtime::access_token_of(payload), token) << payload.dump();
}
