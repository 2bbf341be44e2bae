#pragma once
// Feeds one input to one of the server's parsers and checks that it either succeeds or refuses
// with the error its caller turns into a 4xx. Shared by the short fuzz run in the unit tests and
// the longer runs under bench/backend/.
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tenvra::fuzz {

enum class Target { query, prefer, json_body, phoenix_frame, text };
inline constexpr Target all_targets[] = {Target::query, Target::prefer, Target::json_body, Target::phoenix_frame,
                                         Target::text};
const char* name_of(Target t);

// A parser that crashed would stop the process; one that misbehaves throws this.
struct Misbehaviour : std::logic_error {
  using std::logic_error::logic_error;
};

// Throws Misbehaviour (with the reason) when the parser broke its contract for `input`.
void check_one(Target target, std::string_view input);

// Realistic inputs, as supabase-js and its realtime client send them, to mutate from.
const std::vector<std::string>& seeds(Target target);

// A random edit of `input`: byte flips, inserted syntax fragments, cut or doubled spans, splices.
std::string mutate(std::string input, std::mt19937_64& rng);

}  // namespace tenvra::fuzz
