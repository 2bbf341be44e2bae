// Table write bodies checked as they stream by: the shapes taken and refused, the rows' keys, the
// nesting cap, and the limit each route puts on a body before it is read.
#include "rest/body_shape.hpp"

#include <gtest/gtest.h>

#include "http/body_limits.hpp"

using tenvra::rest::read_body_keys;
using Keys = std::vector<std::string>;

// An empty optional means the body is refused, while an empty key list means it is taken but names
// no column, as for []. Keys are expected once each, in first-seen order, and from the rows' top
// level alone.
TEST(BodyShape, TakesAnObjectOrAnArrayOfObjectsAndGathersTheirKeys) {
  const std::tuple<std::string, bool, std::optional<Keys>> cases[] = {
      {R"({"id":"c1","name":"A"})", false, Keys{"id", "name"}},
      {R"([{"id":"c1"},{"name":"B","id":"c2"},{}])", true, Keys{"id", "name"}},
      {R"([])", true, Keys{}},
      {R"([{"id":"c1","notes":{"inner":[{"not_a_column":1}]}}])", true, Keys{"id", "notes"}},
      {R"({"id":1,"id":2})", false, Keys{"id"}},
      {R"([{"id":"c1"}])", false, std::nullopt},  // PATCH takes one object
      {R"([{"id":"c1"},2])", true, std::nullopt},
      {R"([[{"id":"c1"}]])", true, std::nullopt},
      {R"("text")", true, std::nullopt},
      {"12", true, std::nullopt},
      {"", true, std::nullopt},
      {R"({"id":)", true, std::nullopt},
      {R"({"id":"c1"} x)", true, std::nullopt},
      {"{\"id\":\"\xff\"}", true, std::nullopt},  // not UTF-8
  };
  for (const auto& [body, allow_array, keys] : cases) EXPECT_EQ(read_body_keys(body, allow_array, 128), keys) << body;
}

TEST(BodyShape, RefusesNestingPastTheCapWithoutRecursing) {
  auto nested = [](std::size_t depth) {
    // The array and the object around the value take two levels, so nested(126) is 128 deep,
    // exactly at the cap, and nested(127) is 129.
    return R"([{"notes":)" + std::string(depth, '[') + std::string(depth, ']') + "}]";
  };
  EXPECT_TRUE(read_body_keys(nested(126), true, 128));
  EXPECT_FALSE(read_body_keys(nested(127), true, 128));
  // A reader that recursed once per level could run out of stack on a million levels.
  EXPECT_FALSE(read_body_keys(nested(1'000'000), true, 128));
}

TEST(BodyLimits, EachRouteTakesWhatItNeeds) {
  using namespace tenvra::http;
  // The limit follows from the raw target: a query string makes no difference, and %72 is not
  // decoded to r, so that path gets the limit for other paths.
  const std::pair<const char*, std::size_t> cases[] = {
      {"/rest/v1/contacts?on_conflict=id", table_body_bytes},
      {"/auth/v1/token?grant_type=password", auth_body_bytes},
      {"/functions/v1/ai-assist", function_body_bytes},
      {"/index.html", other_body_bytes},
      {"/%72est/v1/contacts", other_body_bytes},
      {"/realtime/v1/websocket", other_body_bytes},
  };
  for (const auto& [target, limit] : cases) EXPECT_EQ(body_limit_for(target), limit) << target;
  EXPECT_LE(auth_body_bytes, 8 * 1024u);
}
