/*
 * Exercises SqlBridge::batch on a real database file, with a fresh table for each test. The tests
 * send a list of statements, compare the reply or the refusal, and then read the table back to see
 * whether the writes landed or were undone together.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sql/sql_bridge.hpp"
#include "temp_directory.hpp"

namespace tenvra::sql {
namespace {

using json = nlohmann::ordered_json;

// Builds one batch entry; without a second argument "values" is an empty list.
json statement(const std::string& query, json values = json::array()) {
  return json{{"query", query}, {"values", std::move(values)}};
}

class SqlBridgeBatch : public ::testing::Test {
 protected:
  testing::TempDirectory dir;
  SqlBridge bridge{dir.path()};
  const std::string db = "sqlite:batch.db";
  void SetUp() override {
    bridge.load(db);
    bridge.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)", json::array());
  }
  // Ordered by id, so the expected text does not depend on the order in which SQLite visits the
  // rows.
  std::string names() { return bridge.select(db, "SELECT name FROM t ORDER BY id", json::array()); }
};

// The insert adds two rows, the last with id 2, giving [2,2]. The update changes one row and
// inserts none, giving [1,0] and not the id left over from the insert.
TEST_F(SqlBridgeBatch, EveryStatementLandsAndEachReportsItsOwnCounts) {
  const json list = json::array({
      statement("INSERT INTO t (name) SELECT value FROM json_each(?)", json::array({R"(["a","b"])"})),
      statement("UPDATE t SET name = 'c' WHERE name = ?", json::array({"a"})),
  });
  EXPECT_EQ(bridge.batch(db, list), "[[2,2],[1,0]]");
  EXPECT_EQ(names(), R"([{"name":"c"},{"name":"b"}])");
}

// Both entries insert the same name into a UNIQUE column, so the first succeeds and the second
// fails.
TEST_F(SqlBridgeBatch, AFailingStatementUndoesTheEarlierOnesAndIsNamed) {
  const json list = json::array({
      statement("INSERT INTO t (name) VALUES ('kept?')"),
      statement("INSERT INTO t (name) VALUES (?)", json::array({"kept?"})),
  });
  try {
    bridge.batch(db, list);
    FAIL() << "the batch should fail";
  } catch (const SqlError& error) {
    EXPECT_EQ(std::string(error.what()), "statement 2: error returned from database: UNIQUE constraint failed: t.name");
  }
  EXPECT_EQ(names(), "[]");
  // The connection went back without an open transaction: a plain write still works.
  bridge.execute(db, "INSERT INTO t (name) VALUES ('after')", json::array());
  EXPECT_EQ(names(), R"([{"name":"after"}])");
}

// The insert before COMMIT must vanish too; had COMMIT run, the row would have stayed.
TEST_F(SqlBridgeBatch, AStatementThatEndsTheTransactionIsRefused) {
  const json list = json::array({statement("INSERT INTO t (name) VALUES ('x')"), statement("COMMIT")});
  EXPECT_THROW(bridge.batch(db, list), SqlError);
  EXPECT_EQ(names(), "[]");
}

TEST_F(SqlBridgeBatch, AnEntryWithoutQueryTextIsRefusedAndNothingLands) {
  const json list = json::array({statement("INSERT INTO t (name) VALUES ('x')"), json{{"values", json::array()}}});
  EXPECT_THROW(bridge.batch(db, list), SqlError);
  EXPECT_EQ(names(), "[]");
}

}  // namespace
}  // namespace tenvra::sql
