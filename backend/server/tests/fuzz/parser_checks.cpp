/*
 * Feeds arbitrary bytes to the server's parsers and throws Misbehaviour when one breaks a rule.
 * check_one picks the check for a Target; a refusal the parser is meant to make ends the check
 * quietly, while an unexpected exception becomes a finding. The checks look for more than crashes:
 * filter values must not alter SQL text, the streaming body reader must agree with a full parse,
 * and base64url must round-trip. seeds supplies starting inputs and mutate alters them, so a
 * caller can loop from one to the other and on to check_one. Randomness comes from the generator
 * the caller passes in.
 */
#include "fuzz/parser_checks.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "auth/jwt.hpp"
#include "realtime/channel_rules.hpp"
#include "realtime/phoenix_frame.hpp"
#include "rest/body_shape.hpp"
#include "rest/query.hpp"
#include "rest/statements.hpp"
#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tenvra::fuzz {

namespace {

using nlohmann::json;
using rest::Preferences;
using rest::QueryError;
using rest::TableQuery;
using rest::TableSchema;

// A fixed table, so statements can be built without a database. known is filled from columns, so
// columns must be set first.
const TableSchema& contacts() {
  static const TableSchema schema = [] {
    TableSchema s;
    s.name = "contacts";
    s.columns = {"id", "user_id", "name", "notes", "strength", "deleted_at", "changed_at"};
    s.known = {s.columns.begin(), s.columns.end()};
    s.primary_key = {"id"};
    return s;
  }();
  return schema;
}

void expect(bool ok, const std::string& what) {
  if (!ok) throw Misbehaviour(what);
}

// The highest $n in the text must be the number of bound parameters.
void expect_placeholders_match(const rest::Statement& s) {
  std::size_t highest = 0;
  // Digits are read as a whole number, so $12 counts as 12 and not as 1. Taking the highest number
  // instead of counting lets one parameter be used twice.
  for (std::size_t i = s.sql.find('$'); i != std::string::npos; i = s.sql.find('$', i + 1)) {
    std::size_t n = 0, j = i + 1;
    while (j < s.sql.size() && s.sql[j] >= '0' && s.sql[j] <= '9')
      n = n * 10 + static_cast<std::size_t>(s.sql[j++] - '0');
    highest = std::max(highest, n);
  }
  expect(highest == s.params.size(), "placeholders and bound parameters differ in: " + s.sql);
}

// Runs `build` for the query and for a copy whose filter values are blanked: values are bound,
// so they must never change the SQL text.
template <typename Build>
void expect_values_never_shape_sql(const TableQuery& q, Build build) {
  rest::Statement real;
  try {
    // A query the builder refuses has no SQL to compare, so it ends the check without a finding.
    real = build(q);
  } catch (const QueryError&) {
    return;
  }
  expect_placeholders_match(real);
  TableQuery blank = q;
  for (auto& f : blank.filters) {
    // An emptied in list must give the same text as a full one, so the list cannot be written as
    // one placeholder per element.
    if (f.op == "in")
      f.values.clear();
    else if (f.op != "is")
      f.values = {"v"};  // `is` takes one of four fixed words
  }
  // This build is outside the try on purpose of the rule: if the blanked copy is refused where the
  // real query was taken, the exception goes on to the caller instead of being ignored.
  expect(build(blank).sql == real.sql, "a filter value changed the SQL text: " + real.sql);
}

void check_query(std::string_view input) {
  TableQuery q;
  try {
    // Refusing the input is a valid answer; whatever is accepted has to pass the checks below.
    q = rest::parse_table_query(input);
  } catch (const QueryError&) {
    return;
  }
  for (const auto& f : q.filters) {
    // PostgreSQL cannot take a column name as a bound parameter, so the name has to be harmless as
    // SQL text.
    expect(rest::is_plain_identifier(f.column), "a filter column passed that is not a plain name: " + f.column);
    expect(f.op == "in" || f.values.size() == 1, "operator " + f.op + " without exactly one value");
  }
  const auto& table = contacts();
  Preferences merge;
  merge.resolution = Preferences::Resolution::merge;
  // The write builders need column names. The query's own columns list is used when there is one,
  // and a builder may still refuse it with a QueryError.
  const std::vector<std::string> keys = q.columns.empty() ? std::vector<std::string>{"id", "name"} : q.columns;
  // The same query goes through all four builders, since each puts the filters into a different
  // kind of statement.
  expect_values_never_shape_sql(q, [&](const TableQuery& x) { return rest::select_statement(table, x); });
  expect_values_never_shape_sql(q, [&](const TableQuery& x) { return rest::delete_statement(table, x); });
  expect_values_never_shape_sql(q, [&](const TableQuery& x) { return rest::update_statement(table, x, "{}", keys); });
  expect_values_never_shape_sql(
      q, [&](const TableQuery& x) { return rest::insert_statement(table, x, merge, "[{}]", keys); });
}

// The result is not looked at. No refusal is expected from this parser, so check_one reports a
// standard exception from it as a finding.
void check_prefer(std::string_view input) {
  rest::parse_prefer(input);
}

void check_json_body(std::string_view input) {
  // The table API reads bodies in one streaming pass; it must agree with a full parse (capped).
  auto streamed = rest::read_body_keys(input, true, util::max_json_depth);
  // The default cap equals the one given to the streaming pass; with different caps, a body nested
  // between the two would be reported as a disagreement.
  json body = util::parse_outside_json(input);
  // Stays empty for a refused body. An accepted body without keys, such as {}, holds an empty list
  // instead, and the two must not be confused.
  std::optional<std::vector<std::string>> parsed;
  if (!body.is_discarded()) {
    std::vector<std::string> keys;
    // Shared by all rows, so a key that occurs in several objects is listed once.
    std::set<std::string> seen;
    auto take = [&](const json& obj) {
      for (auto it = obj.begin(); it != obj.end(); ++it)
        if (seen.insert(it.key()).second) keys.push_back(it.key());
    };
    if (body.is_object()) {
      take(body);
      parsed = keys;
    } else if (body.is_array() && std::all_of(body.begin(), body.end(), [](const json& j) { return j.is_object(); })) {
      // all_of holds for an empty array, so [] is accepted with no keys, while [1] leaves parsed
      // empty.
      for (const auto& item : body) take(item);
      parsed = keys;
    }
  }
  if (streamed.has_value() != parsed.has_value())
    throw Misbehaviour(streamed ? "the streaming pass took a body the parser refuses"
                                : "the streaming pass refused a body the parser takes");
  if (!streamed) return;
  // Keys in first-seen order; a full parse sorts an object's keys, so compare as sets.
  if (std::set<std::string>(streamed->begin(), streamed->end()) !=
      std::set<std::string>(parsed->begin(), parsed->end()))
    throw Misbehaviour("the streaming pass gathered other keys than the parser");
  const auto& keys = *streamed;
  const std::string text(input);
  for (auto resolution :
       {Preferences::Resolution::none, Preferences::Resolution::merge, Preferences::Resolution::ignore}) {
    Preferences p;
    p.resolution = resolution;
    // The try sits inside the loop, so a refusal under one preference does not skip the others.
    try {
      auto s = rest::insert_statement(contacts(), {}, p, text, keys);
      // The body must be bound byte for byte as it came in, not printed again from a parsed tree.
      expect(s.params.size() == 1 && s.params[0] == text, "the body is not bound as the one parameter");
      // With the same keys, an empty array must give the same SQL: the text may depend on the keys
      // but not on the rows.
      expect(rest::insert_statement(contacts(), {}, p, "[]", keys).sql == s.sql, "the body's values changed the SQL");
    } catch (const QueryError&) {
    }
  }
  try {
    auto s = rest::update_statement(contacts(), {}, text, keys);
    expect(rest::update_statement(contacts(), {}, "{}", keys).sql == s.sql, "the patch's values changed the SQL");
  } catch (const QueryError&) {
  }
}

void check_phoenix_frame(std::string_view input) {
  auto frame = realtime::read_frame(input);  // the session's own reading, capped
  if (!frame) return;
  const json& payload = frame->payload;
  long next_id = 1001;
  std::vector<realtime::Binding> bindings;
  try {
    // std::invalid_argument is the accepted way to refuse a join; other exceptions go on to
    // check_one.
    bindings = realtime::read_bindings(payload, next_id);
  } catch (const std::invalid_argument&) {
    return;
  }
  expect(realtime::bindings_reply(bindings).size() == bindings.size(), "the join reply lost bindings");
  // Rows that are awkward for a filter: a text id, a numeric id, a null user_id, and an insert and
  // a delete in which one of the two rows is null.
  static const realtime::Change changes[] = {
      {"contacts",
       "INSERT",
       "u1",
       "2026-01-01T00:00:00Z",
       {{"id", "c1"}, {"user_id", "u1"}},
       json(),
       json::array(),
       nullptr},
      {"contacts",
       "UPDATE",
       "u1",
       "2026-01-01T00:00:00Z",
       {{"id", 5}, {"user_id", nullptr}},
       {{"id", 5}},
       json::array(),
       nullptr},
      {"rel_categories", "DELETE", "u2", "2026-01-01T00:00:00Z", json(), {{"user_id", "u2"}}, json::array(), nullptr},
  };
  // The answers are ignored; each pairing just has to finish without throwing.
  for (const auto& b : bindings)
    for (const auto& c : changes) realtime::matches(b, c);
}

void check_text(std::string_view input) {
  // Both meanings of + are tried, and malformed escapes are fine as long as neither call throws.
  util::url_decode(input);
  util::url_decode(input, false);
  // Any bytes can be encoded, so this has to hold for every input, the empty one included.
  expect(util::base64url_decode(util::base64url_encode(input)) == std::string(input), "base64url does not round-trip");
  // Here the input itself is taken as encoded text, so the check applies just when it decodes.
  if (auto bytes = util::base64url_decode(input))
    expect(util::base64url_decode(util::base64url_encode(*bytes)) == *bytes, "decoded base64url does not round-trip");
  // Static, so the signer is built once and not again for each input.
  static const auth::TokenSigner signer(std::string(48, 'k'));
  auto claims = signer.verify(input);
  expect(!claims || claims->is_object(), "a token verified to claims that are not an object");
}

}  // namespace

const char* name_of(Target t) {
  switch (t) {
    case Target::query:
      return "query string";
    case Target::prefer:
      return "Prefer header";
    case Target::json_body:
      return "JSON body";
    case Target::phoenix_frame:
      return "Phoenix frame";
    case Target::text:
      return "text helpers";
  }
  // Reached for a value that is not a named Target. Without a default case, compilers can warn
  // when a new Target has no name here.
  return "?";
}

// Returns normally when the input shows nothing wrong; the exception is the whole report.
void check_one(Target target, std::string_view input) {
  try {
    switch (target) {
      case Target::query:
        return check_query(input);
      case Target::prefer:
        return check_prefer(input);
      case Target::json_body:
        return check_json_body(input);
      case Target::phoenix_frame:
        return check_phoenix_frame(input);
      case Target::text:
        return check_text(input);
    }
  } catch (const Misbehaviour&) {
    // A finding from the checks goes on with its own message, without the prefix added below.
    throw;
  } catch (const std::exception& e) {
    // Anything but the parser's own refusal escapes the request handler as a 500 or worse.
    throw Misbehaviour(std::string("unexpected exception: ") + e.what());
  }
}

// The lists are static, so they are built once and the returned reference stays valid while the
// program runs. A new Target needs its own list and case, or it falls through to the text seeds.
const std::vector<std::string>& seeds(Target target) {
  // Several are percent-encoded as a client sends them. The in filter decodes to in.(a,b,"x,y"),
  // where the quotes keep a comma inside the third element.
  static const std::vector<std::string> query = {
      "select=*",
      "select=id%2Cname&user_id=eq.u1",
      "select=*&user_id=eq.u1&changed_at=gt.2026-01-01T00%3A00%3A00.000Z&order=changed_at.asc&limit=1000",
      "id=in.(a%2Cb%2C%22x%2Cy%22)",
      "deleted_at=is.null&name=eq.Ann+Lee&notes=neq.a%2Bb",
      "on_conflict=user_id%2Ccontact_id&columns=%22id%22%2C%22user_id%22%2C%22name%22",
      "id=not.eq.c1&offset=5&limit=10&order=strength.desc.nullslast,name.asc",
      "select=*&id=eq.c1&user_id=eq.u1&strength=gte.10&strength=lt.90",
  };
  static const std::vector<std::string> prefer = {
      "return=representation",
      "resolution=merge-duplicates, return=representation",
      "resolution=ignore-duplicates, missing=default",
      "return=minimal",
      "",
  };
  // Includes escapes a reader must step over, such as a quote inside a string and a surrogate
  // pair, and bodies without keys.
  static const std::vector<std::string> body = {
      R"({"id":"c1","user_id":"u1","name":"Ann","strength":70})",
      R"([{"id":"c1","name":"A"},{"id":"c2","notes":"x\"y","strength":null}])",
      R"({"name":"\u00e9\ud83d\ude00","notes":"line\nbreak"})",
      R"([])",
      R"({})",
  };
  // The two joins carry bindings to echo and match; the other frames have none and exercise the
  // frame reader with an empty binding list.
  static const std::vector<std::string> frames = {
      R"(["6","6","realtime:rt-u1","phx_join",{"config":{"broadcast":{"ack":false,"self":false},"presence":{"key":"","enabled":false},"postgres_changes":[{"event":"*","schema":"public","table":"contacts","filter":"user_id=eq.u1"}],"private":false},"access_token":"t"}])",
      R"(["7","7","realtime:x","phx_join",{"config":{"postgres_changes":[{"event":"INSERT","schema":"public","table":"rel_categories"},{"event":"DELETE","table":"*","filter":"id=eq.5"}]}}])",
      R"([null,"8","phoenix","heartbeat",{}])",
      R"(["6","9","realtime:rt-u1","access_token",{"access_token":"t2"}])",
      R"(["6","10","realtime:rt-u1","phx_leave",{}])",
  };
  // The last seed uses the two characters that base64url has in place of + and /, and the dotted
  // one has the three parts of a token.
  static const std::vector<std::string> text = {
      "a%20b+c", "%E2%82%AC%2C", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2ln", "AQID", "", "-_-_",
  };
  switch (target) {
    case Target::query:
      return query;
    case Target::prefer:
      return prefer;
    case Target::json_body:
      return body;
    case Target::phoenix_frame:
      return frames;
    case Target::text:
      return text;
  }
  return text;
}

// Makes 1 to 4 random edits to its own copy of the input. Choices come from rng alone, so in one
// build the same input and generator state give the same result.
std::string mutate(std::string input, std::mt19937_64& rng) {
  // Pieces of the parsers' own grammars get further than random bytes would. Among them are
  // cut-off escapes, numbers too large for 64 bits or a double, and bytes that are not valid
  // UTF-8, such as \xff and the encoded surrogate \xed\xa0\x80.
  static const char* const fragments[] = {"%",
                                          "%2",
                                          "%zz",
                                          "%00",
                                          "%22",
                                          "%2C",
                                          "%28",
                                          "+",
                                          "&",
                                          "=",
                                          ".",
                                          ",",
                                          "(",
                                          ")",
                                          "\"",
                                          "\\",
                                          "not.",
                                          "in.(",
                                          "eq.",
                                          "is.",
                                          "gt.",
                                          "order=",
                                          "select=",
                                          "limit=",
                                          "offset=",
                                          "on_conflict=",
                                          "columns=",
                                          "*",
                                          "{",
                                          "}",
                                          "[",
                                          "]",
                                          ":",
                                          "null",
                                          "true",
                                          "1e999",
                                          "-1",
                                          "99999999999999999999",
                                          "\"filter\":",
                                          "\"event\":",
                                          "\"table\":",
                                          "\"postgres_changes\":",
                                          "\"config\":",
                                          "=eq.",
                                          "\xff",
                                          "\xc3\xa9",
                                          "\xed\xa0\x80",
                                          "return=representation",
                                          "resolution=merge-duplicates",
                                          "missing=default",
                                          ";",
                                          "--",
                                          "'",
                                          "$1",
                                          "\\u0000",
                                          "{\"a\":",
                                          "[[[["};
  // Gives an index below n; the zero case avoids a division by zero.
  auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : static_cast<std::size_t>(rng() % n); };
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 6) {
      case 0:
        if (!input.empty()) input[pick(input.size())] = static_cast<char>(rng() & 0xff);
        break;
      case 1:
        // The + 1 lets a fragment also land after the last byte, and makes an empty input usable.
        input.insert(pick(input.size() + 1), fragments[pick(std::size(fragments))]);
        break;
      case 2:
        if (!input.empty()) {
          auto at = pick(input.size());
          // Erases 1 to 16 bytes without running past the end: with 3 bytes left, pick(3) gives 0
          // to 2, so 1 to 3 go.
          input.erase(at, 1 + pick(std::min<std::size_t>(16, input.size() - at)));
        }
        break;
      case 3:
        if (!input.empty()) {
          auto at = pick(input.size());
          // Copied out before the insertion shifts the text. substr stops at the end if fewer than
          // the drawn 1 to 32 bytes are left.
          auto piece = input.substr(at, 1 + pick(32));
          input.insert(pick(input.size() + 1), piece);
        }
        break;
      case 4:
        // Adds 1 to 8 bytes, drawing a new place for each because the text has grown by one.
        for (std::size_t n = 1 + pick(8); n > 0; --n)
          input.insert(input.begin() + static_cast<long>(pick(input.size() + 1)), static_cast<char>(rng() & 0xff));
        break;
      // Can turn user_id=eq.u1 into user_id=not.eq.u1. The search starts at a random place, so a
      // later = may be hit, and nothing changes if none follows.
      default:
        // A value turned into something else of the same family.
        if (auto at = input.find('=', pick(input.size() + 1)); at != std::string::npos) input.insert(at + 1, "not.");
        break;
    }
  }
  // Keeps inputs from growing without limit when results are mutated again. The cut may split an
  // escape or a character, which is just another malformed input.
  if (input.size() > 4096) input.resize(4096);
  return input;
}

}  // namespace tenvra::fuzz
