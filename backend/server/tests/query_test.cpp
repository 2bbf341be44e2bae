#include <gtest/gtest.h>

#include "rest/query.hpp"

using namespace tenvra::rest;

TEST(TableQuery, ReadsWhatSupabaseJsSends) {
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
