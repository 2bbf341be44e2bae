#include "rest/database_errors.hpp"

namespace tenvra::rest {

namespace {

// A five-character entry names one SQLSTATE, a two-character one its class. Single codes are
// looked up first: each is an exception within its class.
struct StatusRule {
  std::string_view sqlstate;
  int status;
};

constexpr StatusRule kSingleCodes[] = {
    // insufficient_privilege: row-level security or a missing grant refused the statement. The
    // caller may not do this (403), or, without a sign-in, should sign in first (401).
    {"42501", 403},
    // unique_violation, foreign_key_violation: the request is well formed but conflicts with rows
    // that exist (or do not): the client resolves it, as with any 409.
    {"23505", 409},
    {"23503", 409},
    // query_canceled: our own statement timeout ended it. Not the client's fault, and the same
    // request would take as long again, so no 4xx and no 503 that invites a retry.
    {"57014", 500},
    // raise_exception: a check the schema's own functions make refused the values.
    {"P0001", 400},
};

constexpr StatusRule kClasses[] = {
    // connection_exception, insufficient_resources, operator_intervention: the database cannot
    // answer now (gone, disk or memory full, shutting down); the request may succeed later.
    {"08", 503},
    {"53", 503},
    {"57", 503},
    // data_exception (a value the column cannot hold), integrity_constraint_violation (not null,
    // check), syntax_error_or_access_rule_violation (a wrong type in a filter): the request's
    // values are wrong, so the client has to change them.
    {"22", 400},
    {"23", 400},
    {"42", 400},
};

// Everything else (internal errors, triggers failing in unforeseen ways) is the server's fault.
constexpr int kOtherwise = 500;

}  // namespace

int http_status_for(std::string_view sqlstate, bool anonymous) {
  for (const auto& rule : kSingleCodes) {
    if (rule.sqlstate != sqlstate) continue;
    return rule.status == 403 && anonymous ? 401 : rule.status;
  }
  for (const auto& rule : kClasses)
    if (sqlstate.substr(0, 2) == rule.sqlstate) return rule.status;
  return kOtherwise;
}

http::ApiError database_error(const db::PgError& e, bool anonymous) {
  return {http_status_for(e.sqlstate, anonymous), e.sqlstate, e.what(), e.detail, e.hint};
}

}  // namespace tenvra::rest
