/*
 * Runs each folder's .sql files over one connection of its own, wrapping each file in begin and
 * commit, while a session-level advisory lock is held. The first file that fails ends the run, and
 * the files committed before it stay applied. In that case the lock is released by the connection
 * closing as the exception leaves.
 */
#include "db/migrations.hpp"

#include <algorithm>
#include <fstream>

#include "db/pg.hpp"

namespace tenvra::db {

std::vector<std::string> apply_migrations(const std::string& conninfo,
                                          const std::vector<std::filesystem::path>& folders) {
  Connection conn(conninfo);
  conn.exec("set client_min_messages = warning");
  // One migration run at a time, even with several servers on one database.
  conn.exec("select pg_advisory_lock(hashtextextended('tenvra_migrations', 0))");
  std::vector<std::string> applied;
  for (const auto& folder : folders) {
    if (!std::filesystem::is_directory(folder)) continue;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".sql") files.push_back(entry.path());
    // Directory iteration has no defined order, so names decide: 002.sql runs after 001.sql, but
    // only within its own folder.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file);
      std::string sql((std::istreambuf_iterator<char>(in)), {});
      try {
        conn.exec_script("begin;\n" + sql + "\ncommit;");
      } catch (const PgError& e) {
        // The failed script can leave its transaction open. An error from the rollback is
        // swallowed so that the file's own error is the one reported.
        try {
          conn.exec("rollback");
        } catch (...) {
        }
        throw PgError(file.filename().string() + ": " + e.what(), e.sqlstate, e.detail, e.hint);
      }
      applied.push_back(file.filename().string());
    }
  }
  conn.exec("select pg_advisory_unlock(hashtextextended('tenvra_migrations', 0))");
  return applied;
}

}  // namespace tenvra::db
