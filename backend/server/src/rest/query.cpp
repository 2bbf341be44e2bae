/*
 * Turns the raw query string and the Prefer header into plain structs, refusing a malformed query
 * string with QueryError before any SQL exists. parse_table_query splits and decodes the pairs,
 * hands the reserved keys to their own parsers and reads any other key as a filter on the column
 * of that name. Names must pass is_plain_identifier here; whether the table has them is checked
 * when the statement is built. Filter values stay text, to be converted by PostgreSQL.
 */
#include "rest/query.hpp"

#include <charconv>

#include "util/text.hpp"

namespace tenvra::rest {

namespace {

// Splits on commas, trims each name and drops one pair of surrounding double quotes before the
// check, so `"id",name` gives id and name. An empty entry, as in `id,,name`, is refused because an
// empty name is no identifier.
std::vector<std::string> identifier_list(std::string_view text, const char* what) {
  std::vector<std::string> names;
  for (auto& part : util::split(text, ',')) {
    std::string name = util::trim(part);
    // supabase-js quotes the names of `columns`.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (!is_plain_identifier(name)) throw QueryError(std::string("invalid ") + what + ": \"" + name + "\"");
    names.push_back(name);
  }
  return names;
}

// The whole text has to be digits: from_chars stops at the first character it cannot use, so `10x`
// is caught by comparing the end pointer, and a number too large for long by the error code.
long whole_number(std::string_view text, const char* what) {
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0)
    throw QueryError(std::string("invalid ") + what + ": \"" + std::string(text) + "\"");
  return v;
}

// `(a,b,"x,y")`: values with commas or parentheses come double-quoted; a backslash escapes.
std::vector<std::string> in_list(std::string_view text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    throw QueryError("invalid list for in: expected (a,b,…)");
  std::vector<std::string> values;
  std::string current;
  bool quoted = false, was_quoted = false;
  // Walks the text between the outer parentheses as a small state machine: `(a,"x,y")` gives a and
  // x,y, since a comma inside quotes is ordinary text.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // The bound keeps an escape from swallowing the closing parenthesis: the character after the
      // backslash must still lie inside the list.
      if (c == '\\' && i + 2 < text.size())
        current.push_back(text[++i]);
      else if (c == '"')
        quoted = false;
      else
        current.push_back(c);
    } else if (c == '"') {
      quoted = was_quoted = true;
    } else if (c == ',') {
      // Quoted values keep their spaces, unquoted ones are trimmed.
      values.push_back(was_quoted ? current : util::trim(current));
      current.clear();
      was_quoted = false;
    } else {
      current.push_back(c);
    }
  }
  if (quoted) throw QueryError("invalid list for in: unterminated quote");
  // The last value has no comma after it and is added here. `()` stays an empty list, while `(a,)`
  // gives a and an empty string.
  if (text.size() > 2 || was_quoted) values.push_back(was_quoted ? current : util::trim(current));
  return values;
}

Filter parse_filter(const std::string& column, std::string_view expr) {
  Filter f;
  f.column = column;
  if (!is_plain_identifier(column)) throw QueryError("invalid column name: \"" + column + "\"");
  // `not.` may stand before any operator: `not.in.(a,b)` leaves `in.(a,b)` to be parsed and sets
  // the flag.
  if (expr.substr(0, 4) == "not.") {
    f.negated = true;
    expr.remove_prefix(4);
  }
  // Only the first dot separates operator and operand, so `eq.1.5` compares with 1.5.
  auto dot = expr.find('.');
  if (dot == std::string_view::npos) throw QueryError("invalid filter on " + column + ": expected operator.value");
  f.op = std::string(expr.substr(0, dot));
  auto operand = expr.substr(dot + 1);
  static const char* plain_ops[] = {"eq", "neq", "gt", "gte", "lt", "lte"};
  for (const char* op : plain_ops) {
    if (f.op == op) {
      f.values.emplace_back(operand);
      return f;
    }
  }
  if (f.op == "is") {
    // where_clause writes these words as SQL keywords instead of binding them, so the four are the
    // only ones accepted, in any letter case.
    std::string v = util::to_lower(operand);
    if (v != "null" && v != "true" && v != "false" && v != "unknown")
      throw QueryError("invalid value for is: \"" + std::string(operand) + "\" (null, true, false or unknown)");
    f.values.push_back(v);
    return f;
  }
  if (f.op == "in") {
    f.values = in_list(operand);
    return f;
  }
  throw QueryError("unknown operator \"" + f.op + "\" on " + column);
}

// Reads items such as `name.desc.nullslast`. Modifiers may come in any order, and the last of a
// kind wins. Without a nulls modifier nulls_first stays unset, which leaves the placement to
// PostgreSQL's default for the direction.
std::vector<Order> parse_order(std::string_view text) {
  std::vector<Order> orders;
  for (auto& item : util::split(text, ',')) {
    auto parts = util::split(util::trim(item), '.');
    Order o;
    o.column = parts[0];
    if (!is_plain_identifier(o.column)) throw QueryError("invalid order column: \"" + o.column + "\"");
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] == "asc")
        o.ascending = true;
      else if (parts[i] == "desc")
        o.ascending = false;
      else if (parts[i] == "nullsfirst")
        o.nulls_first = true;
      else if (parts[i] == "nullslast")
        o.nulls_first = false;
      else
        throw QueryError("invalid order direction: \"" + parts[i] + "\"");
    }
    orders.push_back(o);
  }
  return orders;
}

}  // namespace

bool is_plain_identifier(std::string_view name) {
  if (name.empty() || name.size() > 63) return false;
  // A digit may not come first: `_a1` passes, `1a` does not.
  if (!(name[0] == '_' || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  for (char c : name)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

TableQuery parse_table_query(std::string_view raw_query) {
  TableQuery q;
  if (raw_query.empty()) return q;
  for (auto& pair : util::split(raw_query, '&')) {
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    // Decoding comes after the split on & and =, so an encoded %26 or %3D inside a value stays
    // part of that value. A pair without = gets an empty value.
    auto key = util::url_decode(pair.substr(0, eq));
    auto value = util::url_decode(eq == std::string::npos ? std::string_view() : std::string_view(pair).substr(eq + 1));
    if (!key || !value) throw QueryError("malformed percent-encoding in the query string");
    if (*key == "select") {
      std::string compact;
      for (char c : *value)
        if (c != ' ') compact.push_back(c);
      // Both `*` and an empty value leave select empty, which stands for all columns.
      if (compact != "*" && !compact.empty()) q.select = identifier_list(compact, "select column");
    } else if (*key == "order") {
      q.order = parse_order(*value);
    } else if (*key == "limit") {
      q.limit = whole_number(*value, "limit");
    } else if (*key == "offset") {
      q.offset = whole_number(*value, "offset");
    } else if (*key == "on_conflict") {
      q.on_conflict = identifier_list(*value, "on_conflict column");
    } else if (*key == "columns") {
      q.columns = identifier_list(*value, "columns entry");
    } else {
      // Filters add up instead of replacing each other: `age=gte.18&age=lt.65` gives two
      // conditions on age, which where_clause joins with `and`.
      q.filters.push_back(parse_filter(*key, *value));
    }
  }
  return q;
}

// Unknown preferences are skipped rather than refused, and where two of the same kind disagree the
// later one wins.
Preferences parse_prefer(std::string_view header) {
  Preferences p;
  for (auto& item : util::split(header, ',')) {
    auto v = util::trim(item);
    if (v == "return=representation")
      p.returning = Preferences::Return::representation;
    else if (v == "return=minimal" || v == "return=headers-only")
      p.returning = Preferences::Return::minimal;
    else if (v == "resolution=merge-duplicates")
      p.resolution = Preferences::Resolution::merge;
    else if (v == "resolution=ignore-duplicates")
      p.resolution = Preferences::Resolution::ignore;
    else if (v == "missing=default")
      p.missing_default = true;
  }
  return p;
}

}  // namespace tenvra::rest
