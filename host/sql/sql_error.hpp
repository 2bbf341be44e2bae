#pragma once

#include <stdexcept>
#include <string>

namespace tenvra::sql {

// The one failure type of the bridge. what() is exactly the text the page shows,
// so the router can pass it on without rewording.
class SqlError : public std::runtime_error {
 public:
  explicit SqlError(const std::string& message) : std::runtime_error(message) {}
};

// Prefix of every refusal that comes from SQLite itself.
inline constexpr const char* kDatabaseErrorPrefix = "error returned from database: ";

}  // namespace tenvra::sql
