#pragma once
// Applies the SQL files of the migration folders in order (folder by folder, files by name).
// The files are written to be run again safely, so they run at every start.
#include <filesystem>
#include <string>
#include <vector>

namespace tenvra::db {

// Returns the files applied; throws PgError naming the file that failed.
std::vector<std::string> apply_migrations(const std::string& conninfo,
                                          const std::vector<std::filesystem::path>& folders);

}  // namespace tenvra::db
