/*
 * Builds the SQL for the four kinds of table request. Names go into the text only after
 * require_column has found them in the table's schema, and then quoted; filter values and the
 * request body are bound as parameters. The clause helpers return an empty string when there is
 * nothing to add, so the builders can simply join the pieces. Each result is wrapped so that it
 * yields exactly one row: a JSON array and a count.
 */
#include "rest/statements.hpp"

#include <algorithm>

namespace tenvra::rest {

namespace {

// Throws QueryError, which the table API answers with a 400, so a misspelt column never reaches
// PostgreSQL.
void require_column(const TableSchema& table, const std::string& column) {
  if (!table.has(column))
    throw QueryError("Could not find the '" + column + "' column of '" + table.name + "' in the schema cache");
}

std::string qualified(const TableSchema& table) {
  return "public." + quote_ident(table.name);
}

// The named columns, each checked against the table, quoted and comma-separated.
std::string column_list(const TableSchema& table, const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) {
    require_column(table, c);
    if (!out.empty()) out += ", ";
    out += quote_ident(c);
  }
  return out;
}

std::string projection(const TableSchema& table, const std::vector<std::string>& select) {
  return select.empty() ? "*" : column_list(table, select);
}

// Joins the filters with `and` and binds their values into `s`, the statement the clause will
// belong to. `qualifier` goes before each column name, for statements where a bare name would be
// ambiguous. Without filters the result is empty, and the statement covers all rows the role can
// reach.
std::string where_clause(const TableSchema& table, const std::vector<Filter>& filters, Statement& s,
                         const std::string& qualifier = "") {
  std::string out;
  for (const auto& f : filters) {
    require_column(table, f.column);
    std::string col = qualifier + quote_ident(f.column);
    std::string cond;
    if (f.op == "is") {
      cond = col + " is " +
             (f.values[0] == "null"    ? "null"
              : f.values[0] == "true"  ? "true"
              : f.values[0] == "false" ? "false"
                                       : "unknown");
    } else if (f.op == "in") {
      // The whole list travels as one array parameter, so the SQL text does not grow with it. An
      // empty list matches no row.
      cond = col + " = any(" + s.bind(db::text_array_literal(f.values)) + ")";
    } else {
      static const std::pair<const char*, const char*> ops[] = {{"eq", "="},   {"neq", "<>"}, {"gt", ">"},
                                                                {"gte", ">="}, {"lt", "<"},   {"lte", "<="}};
      // parse_filter lets only these six operators get this far, so exactly one entry matches and
      // supplies the column and the comparison sign.
      for (auto [name, sql] : ops)
        if (f.op == name) cond = col + " " + sql;
      cond += " " + s.bind(f.values[0]);
    }
    out += out.empty() ? " where " : " and ";
    // The parentheses make `not` cover the whole condition. By SQL's rules a null column satisfies
    // neither `eq` nor its negation; only `is` tests for null.
    out += f.negated ? "not (" + cond + ")" : cond;
  }
  return out;
}

std::string order_clause(const TableSchema& table, const std::vector<Order>& order) {
  std::string out;
  for (const auto& o : order) {
    require_column(table, o.column);
    out += out.empty() ? " order by " : ", ";
    out += quote_ident(o.column) + (o.ascending ? " asc" : " desc");
    if (o.nulls_first) out += *o.nulls_first ? " nulls first" : " nulls last";
  }
  return out;
}

// PostgreSQL allows a writing statement with `returning` inside a top-level `with`, but not as a
// subquery in `from`, hence the CTE. json_agg over no rows is null, which coalesce turns into an
// empty array.
std::string wrap(const std::string& cte, const std::string& cols) {
  return "with _rows as (" + cte + ") select coalesce(json_agg(_r), '[]')::text, count(*) from (select " + cols +
         " from _rows) _r";
}

}  // namespace

Statement select_statement(const TableSchema& table, const TableQuery& q) {
  Statement s;
  std::string sql = "select " + projection(table, q.select) + " from " + qualified(table) +
                    where_clause(table, q.filters, s) + order_clause(table, q.order);
  // Limit and offset can be written straight into the text because whole_number has made them
  // non-negative integers. The count outside covers only the rows left after both.
  if (q.limit) sql += " limit " + std::to_string(*q.limit);
  if (q.offset) sql += " offset " + std::to_string(*q.offset);
  s.sql = "select coalesce(json_agg(_r), '[]')::text, count(*) from (" + sql + ") _r";
  return s;
}

Statement insert_statement(const TableSchema& table, const TableQuery& q, const Preferences& prefer,
                           const std::string& body, const std::vector<std::string>& keys) {
  if (keys.empty()) throw QueryError("nothing to insert: the body has no columns");
  Statement s;
  // Refuses unknown keys and fixes the column order, used both for the insert and for the select
  // that feeds it.
  const std::string cols = column_list(table, keys);
  // Bound once and then named three times below, so the body is sent a single time.
  const std::string rows = s.bind(body) + "::json";
  // The null row supplies the table's types, by which PostgreSQL converts the JSON values, and a
  // single object is wrapped into an array of one. A row that lacks one of the keys gets null
  // there, not the column's default.
  std::string sql = "insert into " + qualified(table) + " (" + cols + ") select " + cols +
                    " from json_populate_recordset(null::" + qualified(table) + ", case when json_typeof(" + rows +
                    ") = 'array' then " + rows + " else json_build_array(" + rows + ") end)";
  if (prefer.resolution != Preferences::Resolution::none) {
    // Without on_conflict the primary key decides what counts as a duplicate.
    auto target = q.on_conflict.empty() ? table.primary_key : q.on_conflict;
    const std::string conflict = column_list(table, target);
    std::string updates;
    for (const auto& k : keys) {
      // The target columns are equal in both rows already, so they are not set again. Keys id and
      // name with target id give `do update set "name" = excluded."name"`; with id alone nothing
      // is left to update and the clause becomes `do nothing`.
      if (std::find(target.begin(), target.end(), k) != target.end()) continue;
      if (!updates.empty()) updates += ", ";
      updates += quote_ident(k) + " = excluded." + quote_ident(k);
    }
    sql += " on conflict (" + conflict + ")";
    sql += (prefer.resolution == Preferences::Resolution::ignore || updates.empty()) ? " do nothing"
                                                                                     : " do update set " + updates;
  }
  if (prefer.returning == Preferences::Return::minimal) {
    // Nobody reads the rows back: count them without turning a large push into JSON.
    projection(table, q.select);  // still refuse unknown columns
    // Rows passed over by `do nothing` are not returned, so the count covers only those inserted
    // or updated.
    s.sql = "with _rows as (" + sql + " returning 1) select '[]'::text, count(*) from _rows";
  } else {
    s.sql = wrap(sql + " returning *", projection(table, q.select));
  }
  return s;
}

Statement update_statement(const TableSchema& table, const TableQuery& q, const std::string& body,
                           const std::vector<std::string>& keys) {
  if (keys.empty()) throw QueryError("nothing to update: the body has no columns");
  Statement s;
  // json_populate_record takes one object, not an array; the table API accepts arrays only for
  // POST, so none arrives here.
  const std::string patch = s.bind(body) + "::json";
  std::string sets;
  for (const auto& k : keys) {
    require_column(table, k);
    if (!sets.empty()) sets += ", ";
    // Only the columns named in `keys` are set. `_p` is the body read as a row of this table, so
    // it has the same column names as the table itself.
    sets += quote_ident(k) + " = _p." + quote_ident(k);
  }
  std::string sql = "update " + qualified(table) + " set " + sets +
                    " from json_populate_record(null::" + qualified(table) + ", " + patch + ") _p" +
                    where_clause(table, q.filters, s, qualified(table) + ".");
  // Filters name the table's own columns; qualify them so they never bind to the patch row.
  s.sql = wrap(sql + " returning " + qualified(table) + ".*", projection(table, q.select));
  return s;
}

// Of the query only filters and select count here; order, limit and offset are not applied. The
// deleted rows are returned even if the caller did not ask for them, and the table API then leaves
// them out of the response.
Statement delete_statement(const TableSchema& table, const TableQuery& q) {
  Statement s;
  std::string sql = "delete from " + qualified(table) + where_clause(table, q.filters, s) + " returning *";
  s.sql = wrap(sql, projection(table, q.select));
  return s;
}

}  // namespace tenvra::rest
