// Realtime joins: the bindings a client asks for, their echo, and which changes reach them.
#include "realtime/channel_rules.hpp"

#include <gtest/gtest.h>

using namespace tenvra::realtime;
using nlohmann::json;

namespace {
// Puts the requested changes under config.postgres_changes, where read_bindings looks for them.
json join_payload(json changes) {
  return {{"config", {{"postgres_changes", std::move(changes)}}}, {"access_token", "t"}};
}

// Builds a change owned by u1. The row goes into old_record for a DELETE and into record
// otherwise; the other field keeps its default, so a filter on a delete has to look at old_record.
Change change(std::string table, std::string type, json row) {
  Change c;
  c.table = std::move(table);
  c.type = std::move(type);
  c.user_id = "u1";
  (c.type == "DELETE" ? c.old_record : c.record) = std::move(row);
  return c;
}
}  // namespace

TEST(ChannelRules, EchoesTheBindingsInRequestOrderWithFreshIds) {
  // read_bindings takes the counter by reference and moves it on by one for each binding: 1001 and
  // 1002 are given out here, and 1003 is left for the next join.
  long next = 1001;
  auto bindings = read_bindings(join_payload(json::parse(R"([
      {"event":"*","schema":"public","table":"contacts","filter":"user_id=eq.u1"},
      {"event":"UPDATE","schema":"public","table":"rel_categories"}])")),
                                next);
  // The echo keeps the request's order and leaves out filter where none was asked for.
  EXPECT_EQ(bindings_reply(bindings), json::parse(R"([
      {"id":1001,"event":"*","schema":"public","table":"contacts","filter":"user_id=eq.u1"},
      {"id":1002,"event":"UPDATE","schema":"public","table":"rel_categories"}])"));
  EXPECT_EQ(next, 1003);
  // A join without postgres_changes (broadcast or presence only) binds nothing.
  EXPECT_TRUE(read_bindings(json::parse(R"({"config":{"broadcast":{"self":false}}})"), next).empty());
  EXPECT_TRUE(read_bindings(json::parse("{}"), next).empty());
}

// Besides wrong types, the cases cover a list that is not an array, an entry that is not an
// object, an unknown event, an operator other than eq, and a filter without a column name.
TEST(ChannelRules, RefusesMalformedBindingsWithAReason) {
  const char* cases[] = {
      R"({"config":{"postgres_changes":{"event":"*"}}})",
      R"({"config":{"postgres_changes":["contacts"]}})",
      R"({"config":{"postgres_changes":[{"event":"TRUNCATE","table":"contacts"}]}})",
      R"({"config":{"postgres_changes":[{"event":"*","table":"contacts","filter":"user_id=gt.u1"}]}})",
      R"({"config":{"postgres_changes":[{"event":"*","table":"contacts","filter":"=eq.u1"}]}})",
      // Fields of the wrong type are refused like any other bad binding, not thrown past the session.
      R"({"config":{"postgres_changes":[{"event":5,"table":"contacts"}]}})",
      R"({"config":{"postgres_changes":[{"event":"*","table":["contacts"]}]}})",
      R"({"config":{"postgres_changes":[{"event":"*","schema":null,"table":"contacts"}]}})",
      R"({"config":{"postgres_changes":[{"event":"*","table":"contacts","filter":7}]}})",
  };
  for (const char* payload : cases) {
    SCOPED_TRACE(payload);
    long next = 1;
    // The JSON library's own parse and type errors are not std::invalid_argument, so letting one
    // of them escape fails the test.
    EXPECT_THROW(read_bindings(json::parse(payload), next), std::invalid_argument);
  }
}

TEST(ChannelRules, MatchesTableEventAndEqualsFilter) {
  auto bind = [](json spec) {
    long next = 1;
    // The return type is deduced by value, so the binding is copied out before the temporary
    // vector is destroyed.
    return read_bindings(join_payload(json::array({std::move(spec)})), next).at(0);
  };
  auto all = bind({{"event", "*"}, {"schema", "public"}, {"table", "contacts"}, {"filter", "user_id=eq.u1"}});
  // With no filter and * as the table, an insert matches whatever its row holds, even the null
  // that {} gives below.
  auto inserts = bind({{"event", "INSERT"}, {"schema", "public"}, {"table", "*"}});
  auto by_strength = bind({{"event", "*"}, {"schema", "public"}, {"table", "contacts"}, {"filter", "strength=eq.5"}});
  // Table and event fit the change it is tried on, so just the schema can keep it from matching.
  auto other_schema = bind({{"event", "*"}, {"schema", "private"}, {"table", "contacts"}});
  struct Case {
    // A reference, so the bindings above must outlive the cases; the change is held by value
    // because it is built in place.
    const Binding& binding;
    Change change;
    bool expected;
  };
  // A filter needs its column to be present, not null, and equal as whole text: 50 does not match
  // eq.5.
  const Case cases[] = {
      {all, change("contacts", "UPDATE", {{"user_id", "u1"}}), true},
      {all, change("contacts", "DELETE", {{"user_id", "u1"}}), true},  // deletes match on the old row
      {all, change("contacts", "INSERT", {{"user_id", "u2"}}), false},
      {all, change("contacts", "INSERT", {{"user_id", nullptr}}), false},
      {all, change("contacts", "INSERT", {{"id", "c1"}}), false},
      {all, change("rel_categories", "INSERT", {{"user_id", "u1"}}), false},
      {inserts, change("rel_categories", "INSERT", {}), true},
      {inserts, change("contacts", "UPDATE", {}), false},
      {by_strength, change("contacts", "UPDATE", {{"strength", 5}}), true},  // numbers compare as their text
      {by_strength, change("contacts", "UPDATE", {{"strength", 50}}), false},
      {other_schema, change("contacts", "UPDATE", {}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change.table + " " + c.change.type + " " + c.change.record.dump() + c.change.old_record.dump());
    EXPECT_EQ(matches(c.binding, c.change), c.expected);
  }
}

// The bindings get the ids 7, 8 and 9. An update of u1's row matches 7 alone, since 8 filters on
// u2 and 9 wants deletes. An update of u2's row matches 7 and 8, yet must reach u2 and not u1.
TEST(ChannelRules, DeliverRowsOnlyToTheirOwnersChannel) {
  long next = 7;
  auto bindings = read_bindings(join_payload(json::parse(R"([
      {"event":"*","schema":"public","table":"contacts"},
      {"event":"*","schema":"public","table":"contacts","filter":"user_id=eq.u2"},
      {"event":"DELETE","schema":"public","table":"contacts"}])")),
                                next);
  auto signed_in = [](std::string role, std::string user_id) {
    return std::optional<tenvra::auth::Identity>({std::move(role), json::object(), std::move(user_id)});
  };
  Change own = change("contacts", "UPDATE", {{"user_id", "u1"}});
  Change foreign = own;
  // The owner and the row's user_id are changed together, so the owner check and the filter both
  // see u2.
  foreign.user_id = "u2";
  foreign.record = {{"user_id", "u2"}};
  struct Case {
    const char* what;
    std::optional<tenvra::auth::Identity> who;
    const Change& change;
    // Braces build a JSON array here: {7} is the list [7], not the number 7.
    json ids;
  };
  const Case cases[] = {
      {"the owner", signed_in("authenticated", "u1"), own, {7}},
      // A filter naming another owner's id reaches nothing of theirs.
      {"another user", signed_in("authenticated", "u1"), foreign, json::array()},
      {"the other owner", signed_in("authenticated", "u2"), foreign, {7, 8}},
      {"no sign-in", std::nullopt, own, json::array()},
      {"the anon key", signed_in("anon", "u1"), own, json::array()},
      {"the service key", signed_in("service_role", "u1"), own, json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(delivered_ids(c.who, bindings, c.change), c.ids);
    // Carrying the owner's id is not enough: anon and service_role get no rows even with u1 as
    // their user id.
    EXPECT_EQ(receives_rows(c.who), c.who && c.who->role == "authenticated");
  }
}
