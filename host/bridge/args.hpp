/*
 * Reads named arguments out of a command's JSON and turns a missing or mistyped one into a
 * CommandError that names it, so handlers need no type checks of their own.
 */
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/router.hpp"

namespace tenvra::bridge {

// Absent, null and non-string values fail alike; an empty string is accepted.
inline std::string stringArg(const nlohmann::ordered_json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) throw CommandError(std::string("missing text argument: ") + name);
  return it->get<std::string>();
}

// A list argument; absent or null means an empty list.
inline nlohmann::ordered_json listArg(const nlohmann::ordered_json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return nlohmann::ordered_json::array();
  if (!it->is_array()) throw CommandError(std::string("argument ") + name + " must be a list");
  return *it;
}

inline std::string jsonText(const nlohmann::ordered_json& value) {
  return value.dump();
}

}  // namespace tenvra::bridge
