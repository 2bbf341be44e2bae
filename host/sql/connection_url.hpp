#pragma once

#include <filesystem>
#include <string_view>

namespace tenvra::sql {

// Returns the file part of a connection string such as "sqlite:tenvra.db", as a
// path relative to the configuration directory. Throws SqlError when the string
// has no "sqlite:" scheme, or when its file part is empty, absolute, holds a NUL
// byte or a ".." component: such a file would lie outside the configuration
// directory.
std::filesystem::path databaseFileOf(std::string_view connection);

}  // namespace tenvra::sql
