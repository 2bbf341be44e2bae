/*
 * Checks how SqlBridge turns SQLite values into JSON text and what execute reports. The fixture
 * loads one database in a new temporary directory before each test body, so tests start without
 * tables and share no data. select replies with an array of objects keyed by column name, execute
 * with a pair of change count and inserted id.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sql/sql_bridge.hpp"
#include "temp_directory.hpp"

namespace tenvra::sql {
namespace {

using nlohmann::json;
const std::string kDb = "sqlite:values.db";

class SqlBridgeValues : public ::testing::Test {
 protected:
  testing::TempDirectory dir;
  // Declared after dir, so it is built once the path exists and destroyed before the directory is
  // removed.
  SqlBridge bridge{dir.path()};
  void SetUp() override { bridge.load(kDb); }
};

TEST_F(SqlBridgeValues, ReturnsEveryRowInOrderAndAnEmptyListForNone) {
  bridge.execute(kDb, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)", json::array());
  bridge.execute(kDb, "INSERT INTO t (name) VALUES (?), (?), (?)", json::array({"a", "b", nullptr}));
  EXPECT_EQ(bridge.select(kDb, "SELECT id, name FROM t ORDER BY id", json::array()),
            R"([{"id":1,"name":"a"},{"id":2,"name":"b"},{"id":3,"name":null}])");
  EXPECT_EQ(bridge.select(kDb, "SELECT * FROM t WHERE id > ?", json::array({10})), "[]");
  EXPECT_EQ(bridge.select(kDb, "SELECT COUNT(*) AS c FROM t", json::array()), R"([{"c":3}])");
}

TEST_F(SqlBridgeValues, LargeRepliesStayIntact) {
  bridge.execute(kDb, "CREATE TABLE t (id INTEGER PRIMARY KEY, note TEXT)", json::array());
  // The quote, newline and multi-byte character come after 100000 plain bytes, so escaping is
  // tested at the far end of a long value.
  const std::string longNote = std::string(100000, 'x') + "\"\n张";
  bridge.execute(kDb, "INSERT INTO t (note) VALUES (?)", json::array({longNote}));
  // i runs from 0 to 1999, adding 2000 rows to the one above: 2001 in all, the last with id 2001
  // and i = 1999. char(9) is a tab.
  bridge.execute(kDb,
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
                 "INSERT INTO t (note) SELECT 'row ' || char(9) || i FROM n",
                 json::array());
  const json rows = json::parse(bridge.select(kDb, "SELECT id, note FROM t ORDER BY id", json::array()));
  ASSERT_EQ(rows.size(), 2001u);
  EXPECT_EQ(rows[0]["note"], longNote);
  EXPECT_EQ(rows[2000], (json{{"id", 2001}, {"note", "row \t1999"}}));
}

TEST_F(SqlBridgeValues, TextWithInvalidUtf8ComesBackAsValidJson) {
  bridge.execute(kDb, "CREATE TABLE t (s TEXT)", json::array());
  bridge.execute(kDb, "INSERT INTO t VALUES (CAST(x'41ff42' AS TEXT))", json::array());
  const std::string reply = bridge.select(kDb, "SELECT s FROM t", json::array());
  ASSERT_TRUE(json::accept(reply));
  // 0xFF cannot occur in UTF-8 and comes back as U+FFFD, the bytes EF BF BD. The literal is split
  // because "\xBDB" would read the B as another hex digit.
  EXPECT_EQ(json::parse(reply)[0]["s"],
            "A\xEF\xBF\xBD"
            "B");
}

TEST_F(SqlBridgeValues, ExecuteReportsThisStatementsChangesAndInsertedId) {
  bridge.execute(kDb, "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)", json::array());
  EXPECT_EQ(bridge.execute(kDb, "INSERT INTO t (id, n) VALUES (7, 1)", json::array()), "[1,7]");
  // The new ids 8 and 9 follow 7; the reply carries the last one.
  EXPECT_EQ(bridge.execute(kDb, "INSERT INTO t (n) VALUES (?), (?)", json::array({2, 3})), "[2,9]");
  // SQLite remembers the last inserted id per connection, yet an UPDATE reports 0 here, not 9.
  EXPECT_EQ(bridge.execute(kDb, "UPDATE t SET n = n + 1", json::array()), "[3,0]");
  EXPECT_EQ(bridge.execute(kDb, "DELETE FROM t WHERE n > 100", json::array()), "[0,0]");
  EXPECT_EQ(bridge.execute(kDb, "CREATE INDEX t_n ON t (n)", json::array()), "[0,0]");
}

// Which queries count as holding no statement is in the shared case table; here, what execute replies then.
TEST_F(SqlBridgeValues, ExecuteOfNoStatementReportsNoChange) {
  EXPECT_EQ(bridge.execute(kDb, " ; ", json::array()), "[0,0]");
  EXPECT_EQ(bridge.execute(kDb, "-- nothing\n", json::array()), "[0,0]");
}

}  // namespace

}  // namespace tenvra::sql
