#pragma once
// The table API's query string and Prefer header, parsed into plain values. Nothing here touches
// SQL: names are checked against the table's columns and values are bound later.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tenvra::rest {

// A request the table API refuses; the message is shown to the caller as it is.
struct QueryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Filter {
  std::string column;
  std::string op;  // eq neq gt gte lt lte is in
  bool negated = false;
  std::vector<std::string> values;  // one value, or the list of `in`
};

struct Order {
  std::string column;
  bool ascending = true;
  std::optional<bool> nulls_first;
};

struct TableQuery {
  std::vector<std::string> select;  // empty means every column
  std::vector<Filter> filters;
  std::vector<Order> order;
  std::optional<long> limit;
  std::optional<long> offset;
  std::vector<std::string> on_conflict;
  std::vector<std::string> columns;
};

TableQuery parse_table_query(std::string_view raw_query);

struct Preferences {
  enum class Return { minimal, representation } returning = Return::minimal;
  enum class Resolution { none, merge, ignore } resolution = Resolution::none;
  bool missing_default = false;
};

Preferences parse_prefer(std::string_view header);

// PostgreSQL identifiers the API accepts: lower-case letters, digits and underscores.
bool is_plain_identifier(std::string_view name);

}  // namespace tenvra::rest
