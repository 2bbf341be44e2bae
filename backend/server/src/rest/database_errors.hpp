#pragma once
// How a PostgreSQL error reaches the caller of the table API: its SQLSTATE picks the HTTP status
// (the table in database_errors.cpp says why each maps where it does), and PostgreSQL's own
// message, detail and hint go out as they are.
#include <string_view>

#include "db/pg.hpp"
#include "http/api_error.hpp"

namespace tenvra::rest {

// `anonymous`: the request carried no sign-in, so a refused right asks for one (401) rather than
// saying the signed-in caller may not (403).
int http_status_for(std::string_view sqlstate, bool anonymous);

http::ApiError database_error(const db::PgError& e, bool anonymous);

}  // namespace tenvra::rest
