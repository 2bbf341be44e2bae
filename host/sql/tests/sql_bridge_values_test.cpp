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
  SqlBridge bridge{dir.path()};
  void SetUp() override { bridge.load(kDb); }
};

struct BindCase {
  const char* name;
  const char* columnType;
  json bound;
  std::string expectedRows;  // reply to SELECT value, typeof(value)
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BindCase& c, std::ostream* os) {
  *os << c.name;
}

class BindAndDecode : public SqlBridgeValues, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BindAndDecode, StoresAndReadsBackTheValue) {
  const BindCase& c = GetParam();
  bridge.execute(kDb, std::string("CREATE TABLE v (value ") + c.columnType + ")", json::array());
  EXPECT_EQ(bridge.execute(kDb, "INSERT INTO v (value) VALUES (?)", json::array({c.bound})), "[1,1]");
  const std::string reply = bridge.select(kDb, "SELECT value, typeof(value) AS type FROM v", json::array());
  EXPECT_EQ(reply, c.expectedRows);
  EXPECT_TRUE(json::accept(reply));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BindAndDecode,
    ::testing::Values(BindCase{"null", "TEXT", nullptr, R"([{"value":null,"type":"null"}])"},
                      BindCase{"wholeNumberIntoInteger", "INTEGER", 1, R"([{"value":1,"type":"integer"}])"},
                      BindCase{"integer50", "INTEGER", 50, R"([{"value":50,"type":"integer"}])"},
                      BindCase{"numberIsBoundAsDouble", "", 50, R"([{"value":50.0,"type":"real"}])"},
                      BindCase{"real", "REAL", 2.5, R"([{"value":2.5,"type":"real"}])"},
                      BindCase{"fractionIntoInteger", "INTEGER", 2.5, R"([{"value":2.5,"type":"real"}])"},
                      BindCase{"textStaysText", "TEXT", "1", R"([{"value":"1","type":"text"}])"},
                      BindCase{"unicodeAndEscapes", "TEXT", "张三 \"q\" \\ \n\t\x01 🌟",
                               R"([{"value":"张三 \"q\" \\ \n\t\u0001 🌟","type":"text"}])"},
                      BindCase{"trueAsJsonText", "", true, R"([{"value":"true","type":"text"}])"},
                      BindCase{"falseAsJsonText", "", false, R"([{"value":"false","type":"text"}])"},
                      BindCase{"listAsJsonText", "", json::array({1, "a"}), R"([{"value":"[1,\"a\"]","type":"text"}])"},
                      BindCase{"objectAsJsonText", "", json{{"k", 1}}, R"([{"value":"{\"k\":1}","type":"text"}])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlBridgeValues, DecodesEveryStorageClass) {
  const std::string reply = bridge.select(
      kDb, "SELECT NULL AS n, 50 AS i, 2.5 AS r, 'it''s' AS t, x'00ff10' AS b, x'' AS e, 9e999 AS inf, -9e999 AS ninf",
      json::array());
  EXPECT_EQ(reply, R"([{"n":null,"i":50,"r":2.5,"t":"it's","b":[0,255,16],"e":[],"inf":null,"ninf":null}])");
}

TEST_F(SqlBridgeValues, KeepsColumnOrderAndLetsTheLaterDuplicateWin) {
  EXPECT_EQ(bridge.select(kDb, "SELECT 1 AS z, 2 AS a, 3 AS z, 4 AS m", json::array()), R"([{"z":3,"a":2,"m":4}])");
}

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
  const std::string longNote = std::string(100000, 'x') + "\"\n张";
  bridge.execute(kDb, "INSERT INTO t (note) VALUES (?)", json::array({longNote}));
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
  EXPECT_EQ(json::parse(reply)[0]["s"],
            "A\xEF\xBF\xBD"
            "B");
}

TEST_F(SqlBridgeValues, ExecuteReportsThisStatementsChangesAndInsertedId) {
  bridge.execute(kDb, "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)", json::array());
  EXPECT_EQ(bridge.execute(kDb, "INSERT INTO t (id, n) VALUES (7, 1)", json::array()), "[1,7]");
  EXPECT_EQ(bridge.execute(kDb, "INSERT INTO t (n) VALUES (?), (?)", json::array({2, 3})), "[2,9]");
  EXPECT_EQ(bridge.execute(kDb, "UPDATE t SET n = n + 1", json::array()), "[3,0]");
  EXPECT_EQ(bridge.execute(kDb, "DELETE FROM t WHERE n > 100", json::array()), "[0,0]");
  EXPECT_EQ(bridge.execute(kDb, "CREATE INDEX t_n ON t (n)", json::array()), "[0,0]");
}

TEST_F(SqlBridgeValues, AcceptsATrailingSemicolonOrCommentAndIgnoresAnEmptyQuery) {
  EXPECT_EQ(bridge.select(kDb, "  SELECT 1 AS one ;  -- done\n", json::array()), R"([{"one":1}])");
  EXPECT_EQ(bridge.select(kDb, "/* lead */ SELECT 2 AS two; /* tail */ ;", json::array()), R"([{"two":2}])");
  EXPECT_EQ(bridge.execute(kDb, " ; ", json::array()), "[0,0]");
  EXPECT_EQ(bridge.select(kDb, "", json::array()), "[]");
}

}  // namespace

// The page's objects arrive in its own key order; binding them must not reorder the keys.
TEST_F(SqlBridgeValues, ObjectKeepsTheKeyOrderOfThePage) {
  bridge.execute(kDb, "CREATE TABLE o (value TEXT)", json::array());
  const auto values = nlohmann::ordered_json::parse(R"([{"z":1,"a":{"y":true,"b":null}}])");
  bridge.execute(kDb, "INSERT INTO o (value) VALUES (?)", values);
  EXPECT_EQ(bridge.select(kDb, "SELECT value FROM o", json::array()),
            R"([{"value":"{\"z\":1,\"a\":{\"y\":true,\"b\":null}}"}])");
}

}  // namespace tenvra::sql
