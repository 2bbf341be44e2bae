// libFuzzer entry for the server's parsers: the first byte picks the parser, the rest is the input.
// Built by fuzz.sh with clang when it is installed; the checks are the unit tests' own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/parser_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tenvra::fuzz;
  if (size == 0) return 0;
  const Target target = all_targets[data[0] % std::size(all_targets)];
  check_one(target, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));  // throws on a fault
  return 0;
}
