// Runs the shared case table (test/bridge-cases.json) against the real bridge. The interface's
// SQLite stand-in runs the same table, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "error_text.hpp"
#include "sql/connection_url.hpp"
#include "sql/sql_bridge.hpp"
#include "temp_directory.hpp"

namespace tenvra::sql {
namespace {

using json = nlohmann::ordered_json;
using testing::messageOf;

// Parsed on the first call and kept for the whole run, so references into the table stay valid in
// the suites and tests that hold them. A missing file throws instead of yielding an empty table,
// which would leave the suites without cases.
const json& caseTable() {
  static const json table = [] {
    std::ifstream file(TENVRA_BRIDGE_CASES);
    if (!file) throw std::runtime_error(std::string("cannot read the case table ") + TENVRA_BRIDGE_CASES);
    return json::parse(file);
  }();
  return table;
}

// One case of a section: its name for the test output, and the case itself.
struct Case {
  std::string name;
  json data;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the whole
// case.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Copies each entry into its Case. An entry without a "name" makes at() throw.
std::vector<Case> casesOf(const json& list) {
  std::vector<Case> cases;
  for (const json& entry : list) cases.push_back(Case{entry.at("name").get<std::string>(), entry});
  return cases;
}

// GoogleTest accepts only letters, digits and underscores here, and a name may occur once per
// suite, so the names in the table must keep to that.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class ConnectionCase : public ::testing::TestWithParam<Case> {};

// A case holds either "file", the expected path, or "error", the exact refusal text.
TEST_P(ConnectionCase, GivesTheFileOrTheRefusal) {
  const json& c = GetParam().data;
  const std::string db = c.at("db").get<std::string>();
  if (c.contains("file")) {
    EXPECT_EQ(databaseFileOf(db), std::filesystem::path(c.at("file").get<std::string>()));
  } else {
    EXPECT_EQ(messageOf([&] { databaseFileOf(db); }), c.at("error").get<std::string>());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionCase, ::testing::ValuesIn(casesOf(caseTable().at("connections"))), caseName);

// GoogleTest builds a new fixture for each case, so each gets its own directory and database.
// `dir` must stay declared before `bridge`, which is built from its path and destroyed first.
class OnALoadedDatabase : public ::testing::TestWithParam<Case> {
 protected:
  static constexpr const char* kDb = "sqlite:cases.db";
  testing::TempDirectory dir;
  SqlBridge bridge{dir.path()};
  void SetUp() override { bridge.load(kDb); }
};

class BindCase : public OnALoadedDatabase {};

TEST_P(BindCase, StoresTheValueAndReadsItBack) {
  const json& c = GetParam().data;
  // The column declaration is joined into the text because SQLite does not take a type as a bound
  // parameter.
  bridge.execute(kDb, "CREATE TABLE v (value " + c.at("column").get<std::string>() + ")", json::array());
  // One row changed, and the first row of a new table has rowid 1.
  EXPECT_EQ(bridge.execute(kDb, "INSERT INTO v (value) VALUES (?)", json::array({c.at("value")})), "[1,1]");
  // "stored" can differ from "value", because the column's affinity may convert what was bound;
  // typeof() shows the storage class that resulted.
  const json expected = json::array({json{{"value", c.at("stored")}, {"type", c.at("type")}}});
  EXPECT_EQ(bridge.select(kDb, "SELECT value, typeof(value) AS type FROM v", json::array()), expected.dump());
}

INSTANTIATE_TEST_SUITE_P(Table, BindCase, ::testing::ValuesIn(casesOf(caseTable().at("binding").at("cases"))),
                         caseName);

class DecodeCase : public OnALoadedDatabase {};

// The reply text itself is compared, so column order and a REAL's ".0" count.
TEST_P(DecodeCase, RepliesWithTheRows) {
  const json& c = GetParam().data;
  const std::string reply = bridge.select(kDb, c.at("query").get<std::string>(), c.value("values", json::array()));
  EXPECT_EQ(reply, c.at("rows").dump());
  EXPECT_TRUE(json::accept(reply));

  // The same rows with each column name sent once; rebuilt as the page does.
  const json table =
      json::parse(bridge.selectColumns(kDb, c.at("query").get<std::string>(), c.value("values", json::array())));
  json rows = json::array();
  for (const json& cells : table.at("rows")) {
    json row = json::object();
    // Cells are matched to names by position. If two columns share a name, the later value
    // replaces the earlier one under the same key.
    for (std::size_t i = 0; i < cells.size(); ++i) row[table.at("columns").at(i).get<std::string>()] = cells.at(i);
    rows.push_back(row);
  }
  // ordered_json keeps keys in the order of insertion, so comparing the text also checks the order
  // of "columns".
  EXPECT_EQ(rows.dump(), c.at("rows").dump());
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeCase, ::testing::ValuesIn(casesOf(caseTable().at("decoding"))), caseName);

class RefusalCase : public OnALoadedDatabase {
 protected:
  // The base SetUp must run first, since it loads the database these statements write to. They run
  // anew for each case, so no case sees what another left behind.
  void SetUp() override {
    OnALoadedDatabase::SetUp();
    for (const json& statement : caseTable().at("refusals").at("setup")) {
      bridge.execute(kDb, statement.get<std::string>(), json::array());
    }
  }
};

TEST_P(RefusalCase, RefusesWithTheTextAndChangesNothing) {
  const json& c = GetParam().data;
  // A case may name another database, for instance one that was not loaded; without "db" it uses
  // the loaded one.
  const std::string db = c.value("db", std::string(kDb));
  const std::string query = c.at("query").get<std::string>();
  const json& values = c.at("values");
  const std::string message = messageOf([&] {
    if (c.at("command") == "select") {
      bridge.select(db, query, values);
    } else {
      bridge.execute(db, query, values);
    }
  });
  EXPECT_EQ(message, c.at("error").get<std::string>());
  // The check query runs on the loaded database even when the case named another, and proves that
  // the refused command left the rows from the setup as they were.
  const json& check = caseTable().at("refusals").at("check");
  EXPECT_EQ(bridge.select(kDb, check.at("query").get<std::string>(), json::array()), check.at("rows").dump());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusalCase, ::testing::ValuesIn(casesOf(caseTable().at("refusals").at("cases"))),
                         caseName);

}  // namespace
}  // namespace tenvra::sql
