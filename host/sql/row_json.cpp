/*
 * Writes result rows as JSON, reading column values from SQLite straight into the caller's
 * JsonBuffer. A RowLayout, built once per statement, holds ready-made key texts, and appendRow
 * pairs them with the values of the current row; appendRowValues writes values without keys. Both
 * use appendValue, which chooses the JSON form by the value's own type. The statement is never
 * stepped here, so the caller must have it on a row before asking for values.
 */
#include "sql/row_json.hpp"

#include <string_view>
#include <unordered_map>

#include "sql/json_text.hpp"
#include "sql/sql_error.hpp"
#include "sql/statement.hpp"

namespace tenvra::sql {

namespace {

void appendText(JsonBuffer& out, sqlite3_stmt* statement, int column) {
  // The text is fetched before its length, because the fetch may convert the value to UTF-8 and
  // the byte count must be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int length = sqlite3_column_bytes(statement, column);
  if (text == nullptr) {
    if (sqlite3_errcode(sqlite3_db_handle(statement)) == SQLITE_NOMEM) {
      throwDatabaseError(sqlite3_db_handle(statement));
    }
    out.appendRaw("\"\"");
    return;
  }
  out.appendString(std::string_view(text, static_cast<std::size_t>(length)));
}

void appendBlob(JsonBuffer& out, sqlite3_stmt* statement, int column) {
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
  const int length = sqlite3_column_bytes(statement, column);
  out.appendChar('[');
  // SQLite gives a null pointer for an empty blob, which comes out as []; the bytes 01 FF become
  // [1,255].
  for (int i = 0; i < length && bytes != nullptr; ++i) {
    if (i != 0) out.appendChar(',');
    out.appendInteger(bytes[i]);
  }
  out.appendChar(']');
}

void appendValue(JsonBuffer& out, sqlite3_stmt* statement, int column) {
  const int type = sqlite3_column_type(statement, column);
  switch (type) {
    case SQLITE_NULL:
      out.appendRaw("null");
      return;
    case SQLITE_INTEGER:
      out.appendInteger(sqlite3_column_int64(statement, column));
      return;
    case SQLITE_FLOAT:
      out.appendReal(sqlite3_column_double(statement, column));
      return;
    case SQLITE_TEXT:
      appendText(out, statement, column);
      return;
    case SQLITE_BLOB:
      appendBlob(out, statement, column);
      return;
    default:
      throw SqlError("unsupported datatype: " + std::to_string(type));
  }
}

}  // namespace

RowLayout::RowLayout(sqlite3_stmt* statement) {
  const int columns = sqlite3_column_count(statement);
  std::unordered_map<std::string, std::size_t> fieldOfName;
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    if (name == nullptr) throwDatabaseError(sqlite3_db_handle(statement));
    // With columns id, name, id the third finds id at position 0 and only changes its column to 2,
    // so the row has two keys, id first.
    const auto [found, isNew] = fieldOfName.try_emplace(name, fields_.size());
    if (!isNew) {
      fields_[found->second].column = column;
      continue;
    }
    std::string keyText = jsonText([&](JsonBuffer& key) {
      // Storing the comma with the key saves appendRow a position test: the keys become "id": and
      // then ,"name":.
      if (!fields_.empty()) key.appendChar(',');
      key.appendString(name);
      key.appendChar(':');
    });
    fields_.push_back(Field{std::move(keyText), column});
  }
}

void RowLayout::appendRow(JsonBuffer& out, sqlite3_stmt* statement) const {
  out.appendChar('{');
  for (const Field& field : fields_) {
    out.appendRaw(field.keyText);
    appendValue(out, statement, field.column);
  }
  out.appendChar('}');
}

void appendColumnNames(JsonBuffer& out, sqlite3_stmt* statement) {
  out.appendChar('[');
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    if (name == nullptr) throwDatabaseError(sqlite3_db_handle(statement));
    if (column != 0) out.appendChar(',');
    out.appendString(name);
  }
  out.appendChar(']');
}

void appendRowValues(JsonBuffer& out, sqlite3_stmt* statement) {
  out.appendChar('[');
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    if (column != 0) out.appendChar(',');
    appendValue(out, statement, column);
  }
  out.appendChar(']');
}

}  // namespace tenvra::sql
