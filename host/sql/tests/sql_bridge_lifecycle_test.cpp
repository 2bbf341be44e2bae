/*
 * Drives SqlBridge against real SQLite files in temporary directories, from the first load to
 * close. A database has to be loaded under its "sqlite:" name before statements run on it;
 * parameters go in as a JSON array and replies are compared as exact JSON text. Tests of what
 * stays on disk let one bridge go out of scope and open a second on the same directory, while the
 * threaded tests share one bridge between threads.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "read_only_folder.hpp"
#include "sql/sql_bridge.hpp"
#include "temp_directory.hpp"

namespace tenvra::sql {
namespace {

using nlohmann::json;

TEST(SqlBridgeLifecycle, LoadCreatesMissingDirectoriesAndTheFile) {
  testing::TempDirectory dir;
  // None of these levels exists yet, so load has to create the whole chain, including a folder
  // with a space in its name.
  const auto config = dir.path() / "Library" / "Application Support" / "app.tenvra";
  int asked = 0;
  SqlBridge bridge([&] {
    ++asked;
    return config;
  });
  EXPECT_EQ(asked, 0);  // the directory is looked up by load, not at construction
  EXPECT_EQ(bridge.load("sqlite:tenvra.db"), R"("sqlite:tenvra.db")");
  EXPECT_TRUE(std::filesystem::is_regular_file(config / "tenvra.db"));
  // Folders inside the database name are created too. The reply is the name as a JSON string,
  // hence the quotes within the raw literal.
  EXPECT_EQ(bridge.load("sqlite:nested/more/other.db"), R"("sqlite:nested/more/other.db")");
  EXPECT_TRUE(std::filesystem::is_regular_file(config / "nested" / "more" / "other.db"));
}

TEST(SqlBridgeLifecycle, LocateNamesTheFileWithoutCreatingIt) {
  testing::TempDirectory dir;
  SqlBridge bridge(dir.path() / "config");
  // The expected path goes through dump() because the reply is JSON text, with quotes and escapes.
  EXPECT_EQ(bridge.locate("sqlite:tenvra.db"), json((dir.path() / "config" / "tenvra.db").string()).dump());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "config"));
  // A name that climbs out of the directory with ".." is refused.
  EXPECT_THROW(bridge.locate("sqlite:../x.db"), SqlError);
}

// A database in a folder the app may not write is shown, not refused: in either journal mode.
TEST(SqlBridgeLifecycle, AnExistingDatabaseInAReadOnlyFolderOpensForReading) {
  // WAL is the harder case: SQLite normally keeps -wal and -shm files beside the database, and a
  // read-only folder cannot take new ones.
  for (const char* journal : {"WAL", "DELETE"}) {
    testing::TempDirectory dir;
    const auto config = dir.path() / "config";
    {
      SqlBridge writer(config);
      writer.load("sqlite:tenvra.db");
      writer.execute("sqlite:tenvra.db", std::string("PRAGMA journal_mode=") + journal, json::array());
      writer.execute("sqlite:tenvra.db", "CREATE TABLE t (s TEXT)", json::array());
      writer.execute("sqlite:tenvra.db", "INSERT INTO t VALUES ('kept')", json::array());
    }
    testing::ReadOnlyFolder readOnly(config);
    // GTEST_SKIP returns from the whole test, so the remaining journal mode is not tried either.
    if (!readOnly.holds()) GTEST_SKIP() << "no way to make a folder read-only here";
    SqlBridge reader(config);
    ASSERT_NO_THROW(reader.load("sqlite:tenvra.db")) << journal;
    EXPECT_EQ(reader.select("sqlite:tenvra.db", "SELECT s FROM t", json::array()), R"([{"s":"kept"}])") << journal;
    // With query_only at 1 the connection itself refuses writes, so the INSERT below ends in
    // SqlError.
    EXPECT_EQ(reader.select("sqlite:tenvra.db", "PRAGMA query_only", json::array()), R"([{"query_only":1}])");
    EXPECT_THROW(reader.execute("sqlite:tenvra.db", "INSERT INTO t VALUES ('x')", json::array()), SqlError);
    // A missing file still cannot be created there.
    EXPECT_THROW(reader.load("sqlite:other.db"), SqlError);
  }
}

TEST(SqlBridgeLifecycle, DataOutlivesTheBridgeAndJournalIsWal) {
  testing::TempDirectory dir;
  {
    SqlBridge bridge(dir.path());
    bridge.load("sqlite:tenvra.db");
    bridge.execute("sqlite:tenvra.db", "CREATE TABLE t (s TEXT)", json::array());
    bridge.execute("sqlite:tenvra.db", "INSERT INTO t VALUES (?)", json::array({"kept"}));
  }
  SqlBridge reopened(dir.path());
  reopened.load("sqlite:tenvra.db");
  EXPECT_EQ(reopened.select("sqlite:tenvra.db", "SELECT s FROM t", json::array()), R"([{"s":"kept"}])");
  // No statement here asks for WAL, so the mode comes from the bridge.
  EXPECT_EQ(reopened.select("sqlite:tenvra.db", "PRAGMA journal_mode", json::array()), R"([{"journal_mode":"wal"}])");
}

TEST(SqlBridgeLifecycle, LoadingTwiceSucceedsAndLaterCallsUseTheNewerFile) {
  testing::TempDirectory first;
  testing::TempDirectory second;
  std::filesystem::path current = first.path();
  // The lambda captures current by reference, so assigning to it changes the directory the next
  // load gets.
  SqlBridge bridge([&] { return current; });
  const std::string db = "sqlite:tenvra.db";
  bridge.load(db);
  bridge.execute(db, "CREATE TABLE t (s TEXT)", json::array());
  bridge.execute(db, "INSERT INTO t VALUES ('first')", json::array());

  EXPECT_EQ(bridge.load(db), R"("sqlite:tenvra.db")");  // same file again
  EXPECT_EQ(bridge.select(db, "SELECT s FROM t", json::array()), R"([{"s":"first"}])");

  current = second.path();  // a newer pool on another file replaces the old one
  bridge.load(db);
  // An empty sqlite_master shows that the same name now reaches the second file, where table t was
  // never created.
  EXPECT_EQ(bridge.select(db, "SELECT name FROM sqlite_master", json::array()), "[]");
}

TEST(SqlBridgeLifecycle, SeveralThreadsWriteAndReadOneDatabaseAtOnce) {
  testing::TempDirectory dir;
  SqlBridge bridge(dir.path());
  const std::string db = "sqlite:tenvra.db";
  bridge.load(db);
  bridge.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, worker INTEGER, n INTEGER)", json::array());

  constexpr int kThreads = 4;
  constexpr int kInserts = 200;
  // Each worker writes just its own slot, so no lock is needed. The catch matters: an exception
  // leaving a thread function would end the process.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int worker = 0; worker < kThreads; ++worker) {
    threads.emplace_back([&, worker] {
      try {
        for (int n = 0; n < kInserts; ++n) {
          bridge.execute(db, "INSERT INTO t (worker, n) VALUES (?, ?)", json::array({worker, n}));
          // Reads at n = 0, 20, ... 180 put ten selects per worker among the writes.
          if (n % 20 == 0) bridge.select(db, "SELECT COUNT(*) AS c FROM t", json::array());
        }
      } catch (const std::exception& error) {
        failures[static_cast<std::size_t>(worker)] = error.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  // As n stays below 1000, worker * 1000 + n differs for every pair (worker 3, n 199 gives 3199).
  // 4 * 200 = 800 in both counts means no insert was lost or doubled.
  EXPECT_EQ(bridge.select(db, "SELECT COUNT(*) AS c, COUNT(DISTINCT worker * 1000 + n) AS d FROM t", json::array()),
            R"([{"c":800,"d":800}])");
}

TEST(SqlBridgeLifecycle, CloseDuringUseLetsRunningCallsFinish) {
  testing::TempDirectory dir;
  SqlBridge bridge(dir.path());
  const std::string db = "sqlite:tenvra.db";
  bridge.load(db);
  std::thread reader([&] {
    for (int i = 0; i < 200; ++i) {
      try {
        bridge.select(db, "SELECT 1 AS one", json::array());
      } catch (const SqlError& error) {
        // Depending on when close lands, the reader finishes all 200 selects or meets this one
        // error; another text fails the test.
        EXPECT_EQ(std::string(error.what()), "database sqlite:tenvra.db not loaded");
        return;
      }
    }
  });
  EXPECT_EQ(bridge.close(db), "true");
  // The thread uses bridge and db by reference, so it must end before they are destroyed.
  reader.join();
}

}  // namespace
}  // namespace tenvra::sql
