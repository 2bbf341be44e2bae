#pragma once

#include <functional>
#include <string>

#include "sql/sql_error.hpp"

namespace tenvra::sql::testing {

// The text `call` is refused with, or "<no error>" when it is not refused.
inline std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const SqlError& error) {
    return error.what();
  }
  return "<no error>";
}

}  // namespace tenvra::sql::testing
