/*
 * Takes the file part out of a connection string by looking at the text alone, without touching
 * the disk. databaseFileOf runs its checks in order, and the first that fails ends in refuse. The
 * SqlError thrown there quotes the whole string, with the reason in brackets if one was given.
 */
#include "sql/connection_url.hpp"

#include <string>

#include "sql/sql_error.hpp"

namespace tenvra::sql {

namespace {

[[noreturn]] void refuse(std::string_view connection, std::string_view reason = {}) {
  std::string message = "invalid connection url: ";
  message += connection;
  if (!reason.empty()) {
    message += " (";
    message += reason;
    message += ")";
  }
  throw SqlError(message);
}

bool hasParentComponent(std::string_view file) {
  // Split on both separators so "a\..\b" is caught as well as "a/../b".
  std::size_t start = 0;
  while (start <= file.size()) {
    const std::size_t end = file.find_first_of("/\\", start);
    const std::string_view part =
        file.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A whole part must match: "a/../b" is refused at its second part, while "a..b" is one part
    // and passes.
    if (part == "..") return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::filesystem::path databaseFileOf(std::string_view connection) {
  const std::size_t colon = connection.find(':');
  if (colon == std::string_view::npos || connection.substr(0, colon) != "sqlite") {
    refuse(connection);
  }
  const std::string_view file = connection.substr(colon + 1);
  constexpr std::string_view outside = "the database file must be a relative path inside the configuration directory";
  if (file.empty()) refuse(connection, "the database file name is empty");
  if (file.find('\0') != std::string_view::npos) refuse(connection, "the file name holds a NUL byte");
  const std::filesystem::path path{std::string(file)};
  // The front() tests refuse a leading backslash even where the platform's paths do not treat it
  // as a separator.
  if (path.is_absolute() || path.has_root_path() || file.front() == '/' || file.front() == '\\' ||
      hasParentComponent(file)) {
    refuse(connection, outside);
  }
  return path;
}

}  // namespace tenvra::sql
