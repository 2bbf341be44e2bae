/*
 * Checks the refusals of SqlBridge: their wording, and that the bridge and its files are in order
 * afterwards. The fixture's tests start from a loaded database with one row, 'taken', and provoke
 * errors while running commands. The SqlBridgeLoadErrors tests build their own bridges, because
 * there load itself has to fail. messageOf turns an SqlError into its text and yields "<no error>"
 * when the call went through.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "error_text.hpp"
#include "sql/sql_bridge.hpp"
#include "temp_directory.hpp"

namespace tenvra::sql {
namespace {

using nlohmann::json;
using testing::messageOf;

class SqlBridgeErrors : public ::testing::Test {
 protected:
  testing::TempDirectory dir;
  SqlBridge bridge{dir.path()};
  const std::string db = "sqlite:errors.db";
  void SetUp() override {
    bridge.load(db);
    bridge.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)", json::array());
    bridge.execute(db, "INSERT INTO t (name) VALUES ('taken')", json::array());
  }
};

// Closing a database that is not loaded is no error but answers "false". After a successful close
// the name is refused like one that was never loaded.
TEST_F(SqlBridgeErrors, CommandsOnADatabaseThatIsNotLoaded) {
  const auto none = json::array();
  EXPECT_EQ(messageOf([&] { bridge.execute("sqlite:tenvra.db", "SELECT 1", none); }),
            "database sqlite:tenvra.db not loaded");
  EXPECT_EQ(messageOf([&] { bridge.select("sqlite:tenvra.db", "SELECT 1", none); }),
            "database sqlite:tenvra.db not loaded");
  EXPECT_EQ(bridge.close("sqlite:tenvra.db"), "false");
  EXPECT_EQ(bridge.close(db), "true");
  EXPECT_EQ(messageOf([&] { bridge.select(db, "SELECT 1", none); }), "database sqlite:errors.db not loaded");
}

// The refusals of SQLite, of several statements and of a wrong number of values are in the
// shared case table. Values that are no list at all are refused by the command router before
// they reach the bridge, with a text of its own.
TEST_F(SqlBridgeErrors, RefusesValuesThatAreNoList) {
  EXPECT_EQ(messageOf([&] { bridge.execute(db, "INSERT INTO t (name) VALUES (?)", json::object()); }),
            "the values must be a list, not object");
  EXPECT_EQ(bridge.select(db, "SELECT name FROM t", json::array()), R"([{"name":"taken"}])");
}

// BEGIN itself succeeds; the refusal comes afterwards, when the connection is found outside
// autocommit mode. The later insert gets id 2 because 'taken' holds id 1.
TEST_F(SqlBridgeErrors, ATransactionLeftOpenIsRolledBackAndReported) {
  EXPECT_EQ(messageOf([&] { bridge.execute(db, "BEGIN", json::array()); }),
            "a transaction cannot stay open across calls; it was rolled back");
  // Had the transaction stayed open, this write would wait on its lock and fail.
  EXPECT_EQ(bridge.execute(db, "INSERT INTO t (name) VALUES ('next')", json::array()), "[1,2]");
  EXPECT_EQ(bridge.select(db, "SELECT COUNT(*) AS n FROM t", json::array()), R"([{"n":2}])");
}

TEST_F(SqlBridgeErrors, StatementsCannotReachFilesOutsideTheirOwnDatabase) {
  const auto outside = dir.path() / "outside.db";
  const auto none = json::array();
  // The std::string wrappers are needed: a braced list in a range-for must have one element type,
  // and the joined texts are already std::string.
  for (const std::string& query :
       {"ATTACH DATABASE '" + outside.string() + "' AS a", std::string("ATTACH DATABASE ? AS a"),
        "VACUUM INTO '" + outside.string() + "'", std::string("DETACH DATABASE main")}) {
    // The number of values must match the number of parameters, so only the ATTACH with a "?" gets
    // the path.
    const json values = query.find('?') != std::string::npos ? json::array({outside.string()}) : none;
    // SQLite words it "not authorized" when preparing, "authorization denied" when VACUUM runs.
    const std::string message = messageOf([&] { bridge.execute(db, query, values); });
    // rfind with position 0 tests for a prefix. The next check looks for "authoriz", the part both
    // of SQLite's wordings share.
    EXPECT_EQ(message.rfind("error returned from database: ", 0), 0u) << query;
    EXPECT_NE(message.find("authoriz"), std::string::npos) << query << ": " << message;
    EXPECT_FALSE(std::filesystem::exists(outside)) << query;
  }
  // Compacting the file in place still works.
  EXPECT_EQ(bridge.execute(db, "VACUUM", none), "[0,0]");
  EXPECT_EQ(bridge.select(db, "SELECT name FROM t", none), R"([{"name":"taken"}])");
}

// "config" does not exist beforehand, so its absence at the end shows that the connection string
// was refused before the directory was created.
TEST(SqlBridgeLoadErrors, InvalidConnectionStringsAreRefusedBeforeAnythingIsCreated) {
  testing::TempDirectory dir;
  SqlBridge bridge(dir.path() / "config");
  EXPECT_EQ(messageOf([&] { bridge.load("tenvra.db"); }), "invalid connection url: tenvra.db");
  EXPECT_EQ(messageOf([&] { bridge.load("mysql:tenvra.db"); }), "invalid connection url: mysql:tenvra.db");
  EXPECT_EQ(messageOf([&] { bridge.load("sqlite:../escape.db"); }),
            "invalid connection url: sqlite:../escape.db (the database file must be a relative path inside "
            "the configuration directory)");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape.db"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "config"));

  // This directory lookup would throw, yet the error is about the connection string, so the string
  // is checked first.
  SqlBridge noDirectory([]() -> std::filesystem::path { throw std::runtime_error("unknown"); });
  EXPECT_EQ(messageOf([&] { noDirectory.load("tenvra.db"); }), "invalid connection url: tenvra.db");
}

TEST(SqlBridgeLoadErrors, ConfigurationDirectoryThatCannotBeFoundOrCreated) {
  SqlBridge unknown([]() -> std::filesystem::path { throw std::runtime_error("HOME is not set"); });
  EXPECT_EQ(messageOf([&] { unknown.load("sqlite:tenvra.db"); }),
            "the configuration directory cannot be found: HOME is not set");

  // An empty path counts as not found as well; with no exception behind it, the message ends
  // without a reason.
  SqlBridge empty([] { return std::filesystem::path(); });
  EXPECT_EQ(messageOf([&] { empty.load("sqlite:tenvra.db"); }), "the configuration directory cannot be found");

  testing::TempDirectory dir;
  const auto blocker = dir.path() / "file";
  std::ofstream(blocker) << "not a directory";
  // A directory cannot be created beneath a regular file. Only the start of the message is
  // compared, since the reason after it comes from the system.
  SqlBridge blocked(blocker / "config");
  EXPECT_EQ(messageOf([&] {
              blocked.load("sqlite:tenvra.db");
            }).rfind("the configuration directory " + (blocker / "config").string() + " cannot be created: ", 0),
            0u);
}

// SQLite opens files lazily and notices a bad header only on the first read, so this expects load
// to read the file and not leave the error to a later query.
TEST(SqlBridgeLoadErrors, FilesThatCannotBeOpenedAsADatabase) {
  testing::TempDirectory dir;
  SqlBridge bridge(dir.path());
  std::ofstream(dir.path() / "junk.db") << "this is no database, just some text long enough for a header";
  EXPECT_EQ(messageOf([&] { bridge.load("sqlite:junk.db"); }), "error returned from database: file is not a database");

  std::filesystem::create_directory(dir.path() / "folder.db");
  // Only the refusal counts here; the wording is left open.
  EXPECT_NE(messageOf([&] { bridge.load("sqlite:folder.db"); }), "<no error>");
  // A failed load must not leave the database registered, so a query gets the same answer as for
  // one never loaded.
  EXPECT_EQ(messageOf([&] { bridge.select("sqlite:junk.db", "SELECT 1", json::array()); }),
            "database sqlite:junk.db not loaded");
}

}  // namespace
}  // namespace tenvra::sql
