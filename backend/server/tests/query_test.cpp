/*
 * Checks how a URL query string and a Prefer header become the structures the statement builders
 * work from. Most tests are tables of input and expected result, run in a loop with the input as
 * the trace, so a failure names its case. Parsing only looks at the form of the input: names must
 * look like columns, but no table is consulted here. Malformed query input must throw QueryError,
 * while unknown Prefer values are passed over.
 */
#include "rest/query.hpp"

#include <gtest/gtest.h>

using namespace tenvra::rest;

TEST(TableQuery, ReadsWhatSupabaseJsSends) {
  // Only user_id, changed_at, deleted_at and id become filters, kept in the order sent; select,
  // order, limit and offset are read into their own fields. The encoded commas in select and in
  // the list still separate items, while the one inside quotes belongs to the value, so the list
  // has three entries and not four.
  auto q = parse_table_query(
      "select=id%2Cname&user_id=eq.u1&changed_at=gt.2026-01-01T00%3A00%3A00.000Z&deleted_at=is.null"
      "&id=in.(a%2Cb%2C%22x%2Cy%22)&order=strength.desc.nullslast&limit=10&offset=5");
  EXPECT_EQ(q.select, (std::vector<std::string>{"id", "name"}));
  ASSERT_EQ(q.filters.size(), 4u);
  EXPECT_EQ(q.filters[1].values[0], "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(q.filters[2].op, "is");
  EXPECT_EQ(q.filters[3].values, (std::vector<std::string>{"a", "b", "x,y"}));
  ASSERT_EQ(q.order.size(), 1u);
  EXPECT_FALSE(q.order[0].ascending);
  EXPECT_EQ(q.limit, 10);
  EXPECT_EQ(q.offset, 5);
}

TEST(TableQuery, ReadsOneFilterAsTheClientEncodesIt) {
  struct Case {
    const char* query;
    const char* op;
    bool negated;
    std::vector<std::string> values;
  };
  // An empty eq value is one empty string, but an empty in list has no values at all. A not prefix
  // is taken off into its own flag, leaving the operator behind it, and is values come out in
  // lower case.
  const Case cases[] = {
      {"name=eq.Ann+Lee", "eq", false, {"Ann Lee"}},  // URLSearchParams sends blanks as '+'
      {"name=eq.a%2Bb", "eq", false, {"a+b"}},
      {"notes=eq.50%25+off", "eq", false, {"50% off"}},
      {"name=eq.%C3%A9", "eq", false, {"\xc3\xa9"}},
      {"name=eq.a.b", "eq", false, {"a.b"}},  // only the first dot ends the operator
      {"name=eq.", "eq", false, {""}},
      {"strength=gte.10", "gte", false, {"10"}},
      {"id=not.eq.c1", "eq", true, {"c1"}},
      {"id=in.(a,b,%22x,y%22)", "in", false, {"a", "b", "x,y"}},
      {"id=in.(%22a(b)%22,c)", "in", false, {"a(b)", "c"}},
      {"id=in.(%22a%5C%22b%22)", "in", false, {"a\"b"}},
      {"id=in.(+a+,%22+b+%22)", "in", false, {"a", " b "}},  // quoted values keep their blanks
      {"id=in.()", "in", false, {}},
      {"id=not.in.(a)", "in", true, {"a"}},
      {"deleted_at=is.NULL", "is", false, {"null"}},
      {"deleted_at=not.is.null", "is", true, {"null"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto q = parse_table_query(c.query);
    // A wrong count ends the whole test here, because the checks below index the first filter.
    ASSERT_EQ(q.filters.size(), 1u);
    EXPECT_EQ(q.filters[0].op, c.op);
    EXPECT_EQ(q.filters[0].negated, c.negated);
    EXPECT_EQ(q.filters[0].values, c.values);
  }
}

TEST(TableQuery, ReadsSelectOrderAndWriteOptions) {
  auto q = parse_table_query(
      "select=id,+name&order=strength.desc.nullsfirst,name&on_conflict=user_id%2Ccontact_id"
      "&columns=%22id%22%2C%22user_id%22");
  EXPECT_EQ(q.select, (std::vector<std::string>{"id", "name"}));
  ASSERT_EQ(q.order.size(), 2u);
  // The null placement is optional: true for nullsfirst and unset when the client named none, so
  // unset can be told apart from an explicit choice.
  EXPECT_EQ(q.order[0].nulls_first, true);
  EXPECT_TRUE(q.order[1].ascending);
  EXPECT_FALSE(q.order[1].nulls_first.has_value());
  EXPECT_EQ(q.on_conflict, (std::vector<std::string>{"user_id", "contact_id"}));
  EXPECT_EQ(q.columns, (std::vector<std::string>{"id", "user_id"}));
  // A star and an empty select both leave the list empty, and the empty pairs between ampersands
  // are skipped instead of refused.
  EXPECT_TRUE(parse_table_query("select=*").select.empty());
  EXPECT_TRUE(parse_table_query("select=&&").select.empty());
}

TEST(TableQuery, RefusesMalformedOrHostileInputWithAClearMessage) {
  // Each message is only a fragment to look for. The names are checked after decoding, so %3B and
  // %20 are refused as the characters they stand for. Double quotes are refused around a filter's
  // name although the columns list accepts them. The 20-digit limit has valid digits but is too
  // large for a 64-bit integer, and must be refused instead of wrapping.
  const std::pair<const char*, const char*> cases[] = {
      {"name=eq.%zz", "malformed percent-encoding"},
      {"name=eq.%4", "malformed percent-encoding"},
      {"na%2=eq.a", "malformed percent-encoding"},
      {"name=like.a*", "unknown operator \"like\""},
      {"name=Ann", "expected operator.value"},
      {"Name=eq.a", "invalid column name"},
      {"na%20me=eq.a", "invalid column name"},
      {"id%3Bdrop+table+contacts=eq.1", "invalid column name"},
      {"%22id%22=eq.1", "invalid column name"},
      {"id=in.a,b", "expected (a,b,"},
      {"id=in.(%22a)", "unterminated quote"},
      {"deleted_at=is.maybe", "invalid value for is"},
      {"limit=-1", "invalid limit"},
      {"limit=ten", "invalid limit"},
      {"limit=99999999999999999999", "invalid limit"},
      {"offset=1.5", "invalid offset"},
      {"order=name.sideways", "invalid order direction"},
      {"order=", "invalid order column"},
      {"order=name;drop", "invalid order column"},
      {"select=id;drop+table+contacts", "invalid select column"},
      {"select=id,(select+1)", "invalid select column"},
      {"on_conflict=id)", "invalid on_conflict column"},
      {"columns=%22a+b%22", "invalid columns entry"},
  };
  for (const auto& [query, message] : cases) {
    SCOPED_TRACE(query);
    try {
      parse_table_query(query);
      // Reached only if parsing did not throw; it records the failure and lets the remaining cases
      // run. An exception of another type is not caught below and fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const QueryError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(Prefer, SplitsTheJoinedValuesAndIgnoresUnknownOnes) {
  using R = Preferences::Return;
  using S = Preferences::Resolution;
  struct Case {
    const char* header;
    R returning;
    S resolution;
    bool missing_default;
  };
  // When return is given twice the last one wins, so representation followed by minimal gives
  // minimal. Blank entries between commas are skipped, and an empty header leaves the defaults.
  const Case cases[] = {
      {"", R::minimal, S::none, false},
      {"return=representation", R::representation, S::none, false},
      {"resolution=merge-duplicates, return=representation", R::representation, S::merge, false},
      {"resolution=ignore-duplicates,missing=default", R::minimal, S::ignore, true},
      {"count=exact, return=representation, tx=rollback", R::representation, S::none, false},
      {"return=representation, return=minimal", R::minimal, S::none, false},
      {" ,, ,", R::minimal, S::none, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    auto p = parse_prefer(c.header);
    EXPECT_EQ(p.returning, c.returning);
    EXPECT_EQ(p.resolution, c.resolution);
    EXPECT_EQ(p.missing_default, c.missing_default);
  }
}
