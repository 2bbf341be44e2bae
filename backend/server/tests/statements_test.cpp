// What reaches PostgreSQL: names only from the table's own columns, every value bound.
#include "rest/statements.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tenvra::rest;

namespace {

// A schema built by hand, so no database is needed. The known set is copied from the columns and
// has to be filled after them.
TableSchema contacts() {
  TableSchema s;
  s.name = "contacts";
  s.columns = {"id", "user_id", "name", "strength", "deleted_at", "changed_at"};
  s.known = {s.columns.begin(), s.columns.end()};
  s.primary_key = {"id"};
  return s;
}

Preferences resolution(Preferences::Resolution r) {
  Preferences p;
  p.resolution = r;
  return p;
}

// Looks for a substring, since a bound value may sit inside an array literal or the JSON body.
// Parameters without a value are skipped before being read.
bool params_hold(const Statement& s, const std::string& value) {
  for (const auto& p : s.params)
    if (p && p->find(value) != std::string::npos) return true;
  return false;
}

// Mixes what could end a literal, start a comment, pose as a placeholder or break the quoting of
// an array element.
const std::string hostile = "x'); drop table contacts; -- $1 \"\\";

}  // namespace

TEST(Statements, BindEveryValueAndNeverSpliceIt) {
  const auto table = contacts();
  // Leaves out the double quote and backslash of the hostile text, so it can be put into the JSON
  // without escaping.
  const std::string body = R"({"name":")" + std::string("x'); drop table contacts; --") + R"("})";
  auto q = parse_table_query("name=eq.a&id=in.(b,%22c,d%22)&strength=not.gt.5");
  // The values are replaced after parsing, so the builders get the hostile text directly. The in
  // filter comes second, which is why its parameter is found at index 1 below.
  q.filters[0].values = {hostile};
  q.filters[1].values = {hostile, "other"};
  const Statement statements[] = {
      select_statement(table, q),
      delete_statement(table, q),
      update_statement(table, q, body, {"name"}),
      insert_statement(table, q, resolution(Preferences::Resolution::merge), body, {"id", "name"}),
  };
  for (const auto& s : statements) {
    SCOPED_TRACE(s.sql);
    EXPECT_EQ(s.sql.find("drop table"), std::string::npos);
    // The harmless list entry must be bound as well, not just text that looks dangerous.
    EXPECT_EQ(s.sql.find("other"), std::string::npos);
    EXPECT_TRUE(params_hold(s, "drop table contacts"));
  }
  // The `in` list travels as one array parameter, quoted so commas and quotes stay inside values.
  EXPECT_EQ(statements[0].params[1], "{\"x'); drop table contacts; -- $1 \\\"\\\\\",\"other\"}");
}

TEST(Statements, RefuseColumnsTheTableDoesNotHave) {
  const auto table = contacts();
  const Preferences merge = resolution(Preferences::Resolution::merge);
  // Each build is wrapped in a function so that it throws inside the try below. The name secret is
  // well formed and passes the parser, so the refusal has to come from comparing it with the
  // table's columns.
  const std::pair<const char*, std::function<Statement()>> cases[] = {
      {"select", [&] { return select_statement(table, parse_table_query("select=id,secret")); }},
      {"filter", [&] { return select_statement(table, parse_table_query("secret=eq.1")); }},
      {"order", [&] { return select_statement(table, parse_table_query("order=secret.desc")); }},
      {"delete filter", [&] { return delete_statement(table, parse_table_query("secret=is.null")); }},
      {"insert key",
       [&] {
         return insert_statement(table, {}, {}, "{}", {"id", "secret"});
       }},
      {"on_conflict",
       [&] { return insert_statement(table, parse_table_query("on_conflict=secret"), merge, "{}", {"id"}); }},
      {"update key", [&] { return update_statement(table, {}, "{}", {"secret"}); }},
      {"returned column", [&] { return update_statement(table, parse_table_query("select=secret"), "{}", {"name"}); }},
  };
  for (const auto& [what, build] : cases) {
    SCOPED_TRACE(what);
    try {
      build();
      ADD_FAILURE() << "accepted";
    } catch (const QueryError& e) {
      EXPECT_NE(std::string(e.what()).find("'secret' column of 'contacts'"), std::string::npos) << e.what();
    }
  }
  // With no keys there is no column to insert or set, so both builders refuse instead of producing
  // broken SQL.
  EXPECT_THROW(insert_statement(table, {}, {}, "{}", {}), QueryError);
  EXPECT_THROW(update_statement(table, {}, "{}", {}), QueryError);
}

TEST(Statements, UpsertUpdatesOnlyTheSentColumnsOfTheConflictRow) {
  const auto table = contacts();
  // Without on_conflict the primary key is the target. It is left out of the set list, so of the
  // three columns sent only name and strength are updated.
  auto merge =
      insert_statement(table, {}, resolution(Preferences::Resolution::merge), "[]", {"id", "name", "strength"});
  EXPECT_NE(
      merge.sql.find(R"(on conflict ("id") do update set "name" = excluded."name", "strength" = excluded."strength")"),
      std::string::npos)
      << merge.sql;
  auto ignore = insert_statement(table, {}, resolution(Preferences::Resolution::ignore), "[]", {"id", "name"});
  EXPECT_NE(ignore.sql.find(R"(on conflict ("id") do nothing)"), std::string::npos) << ignore.sql;
  // With no resolution asked for there is no conflict clause, leaving a duplicate key to fail in
  // the database.
  auto plain = insert_statement(table, {}, {}, "[]", {"id"});
  EXPECT_EQ(plain.sql.find("on conflict"), std::string::npos);
  // Both columns sent belong to the conflict target, so nothing remains to update and the merge
  // turns into do nothing. The target keeps the order the client gave.
  auto keyed = insert_statement(table, parse_table_query("on_conflict=user_id,id"),
                                resolution(Preferences::Resolution::merge), "[]", {"id", "user_id"});
  EXPECT_NE(keyed.sql.find(R"(on conflict ("user_id", "id") do nothing)"), std::string::npos) << keyed.sql;
}

TEST(Statements, UpdateFiltersNameTheTableNotThePatch) {
  // The patch and the filter both use id, so an unqualified name could mean either side. The patch
  // body is bound first as $1, which makes the filter value c1 $2.
  auto s = update_statement(contacts(), parse_table_query("id=eq.c1"), R"({"id":"c2"})", {"id"});
  EXPECT_NE(s.sql.find(R"(where public."contacts"."id" = $2)"), std::string::npos) << s.sql;
  EXPECT_EQ(s.params.size(), 2u);
}

TEST(Statements, LimitAndOffsetAreCheckedNumbers) {
  // The limit and offset were already parsed into integers, so they are written into the SQL as
  // digits and no parameter is bound.
  auto s = select_statement(contacts(), parse_table_query("limit=10&offset=20&order=changed_at.asc"));
  EXPECT_NE(s.sql.find(R"(order by "changed_at" asc limit 10 offset 20)"), std::string::npos) << s.sql;
  EXPECT_TRUE(s.params.empty());
}

TEST(Statements, MinimalReturnCountsRowsWithoutBuildingThem) {
  // Relies on the default being a minimal return, with no need to set it.
  Preferences minimal;
  auto counted = insert_statement(contacts(), {}, minimal, "[]", {"id"});
  EXPECT_EQ(counted.sql.find("json_agg"), std::string::npos) << counted.sql;
  Preferences representation;
  representation.returning = Preferences::Return::representation;
  EXPECT_NE(insert_statement(contacts(), {}, representation, "[]", {"id"}).sql.find("json_agg"), std::string::npos);
  // The select list is checked even though a minimal return sends no rows back, so a bad column is
  // refused whatever the preference.
  EXPECT_THROW(insert_statement(contacts(), parse_table_query("select=secret"), minimal, "[]", {"id"}), QueryError);
}
