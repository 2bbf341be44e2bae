#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writers of JSON text fragments, appended to one growing buffer. The select
// reply is built with these directly: no per-row JSON objects.
namespace tenvra::sql::json_text {

// Appends `text` as a quoted JSON string. Valid UTF-8 is copied unchanged;
// control characters are escaped as \b \f \n \r \t or \u00xx; every byte that
// is not part of a valid UTF-8 sequence becomes U+FFFD, so the result is always
// valid JSON.
void appendString(std::string& out, std::string_view text);

void appendInteger(std::string& out, std::int64_t value);

// Shortest text that reads back as the same double; whole numbers keep a ".0"
// so a REAL stays recognisable. Non-finite values are written as null.
void appendReal(std::string& out, double value);

}  // namespace tenvra::sql::json_text
