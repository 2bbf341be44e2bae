// The table API's answer to a database error: the status its SQLSTATE maps to, and the body.
#include "rest/database_errors.hpp"

#include <gtest/gtest.h>

using namespace tenvra;

TEST(DatabaseErrors, MapEachSqlstateToItsStatus) {
  struct Case {
    const char* sqlstate;
    bool anonymous;
    int status;
  };
  const Case cases[] = {
      // A refused right: sign in first without a sign-in, otherwise not allowed.
      {"42501", true, 401},
      {"42501", false, 403},
      // Conflicts with existing rows.
      {"23505", false, 409},
      {"23503", true, 409},
      // Values the client must change: not null and check are their class, not conflicts.
      {"23502", false, 400},
      {"23514", false, 400},
      {"22P02", false, 400},
      {"22001", false, 400},
      {"42703", false, 400},
      {"42883", true, 400},
      {"P0001", false, 400},
      // The database cannot answer now.
      {"57P01", false, 503},
      {"08006", false, 503},
      {"08001", true, 503},
      {"53100", false, 503},
      {"53300", false, 503},
      // Our own statement timeout, and everything nobody mapped.
      {"57014", false, 500},
      {"XX000", false, 500},
      {"P0002", false, 500},
      {"40001", false, 500},
      {"", false, 500},
      {"4", false, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sqlstate) + (c.anonymous ? " anonymous" : ""));
    EXPECT_EQ(rest::http_status_for(c.sqlstate, c.anonymous), c.status);
  }
}

TEST(DatabaseErrors, CarryPostgresWordsAndNullForWhatItLeftOut) {
  auto body = [](const db::PgError& e) {
    auto res = rest::database_error(e, false).response();
    EXPECT_EQ(res.status, 409);
    return nlohmann::json::parse(res.body);
  };
  EXPECT_EQ(body({"duplicate key", "23505", "Key (id)=(c1) already exists.", "use upsert"}),
            nlohmann::json::parse(R"({"code":"23505","message":"duplicate key",
                                      "details":"Key (id)=(c1) already exists.","hint":"use upsert"})"));
  EXPECT_EQ(body({"duplicate key", "23505", "", ""}),
            nlohmann::json::parse(R"({"code":"23505","message":"duplicate key","details":null,"hint":null})"));
}
