#pragma once
// SQL text with the values bound to it. `bind` keeps a value and gives back its placeholder, so
// the $n are numbered by the order the values are added, never by hand.
#include <string>
#include <vector>

#include "db/pg.hpp"

namespace tenvra::db {

struct Statement {
  std::string sql;
  std::vector<Param> params;

  std::string bind(Param value) {
    params.push_back(std::move(value));
    return "$" + std::to_string(params.size());
  }
};

}  // namespace tenvra::db
