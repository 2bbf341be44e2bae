#include "util/json_input.hpp"

#include "util/text.hpp"

namespace tenvra::util {

namespace {
template <class Json>
Json parse_capped(std::string_view text, std::size_t max_depth) {
  // The scan agrees with the parser on every valid prefix, and the parser stops at the first
  // invalid byte, so no tree it builds is deeper than the scan says.
  if (json_nesting_depth(text) > max_depth) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}
}  // namespace

nlohmann::json parse_outside_json(std::string_view text, std::size_t max_depth) {
  return parse_capped<nlohmann::json>(text, max_depth);
}

nlohmann::ordered_json parse_outside_ordered_json(std::string_view text, std::size_t max_depth) {
  return parse_capped<nlohmann::ordered_json>(text, max_depth);
}

}  // namespace tenvra::util
