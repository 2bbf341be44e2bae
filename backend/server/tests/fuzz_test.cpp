// A few seconds of mutated input for every parser: each input must be parsed or refused with the
// parser's own error, never crash or throw anything else. TENVRA_FUZZ_SECONDS and
// TENVRA_FUZZ_SEED lengthen or replay a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "fuzz/parser_checks.hpp"

using namespace tenvra::fuzz;

namespace {

double seconds_per_target() {
  const char* v = std::getenv("TENVRA_FUZZ_SECONDS");
  double total = v ? std::atof(v) : 3.0;
  return total / static_cast<double>(std::size(all_targets));
}

std::uint64_t seed() {
  const char* v = std::getenv("TENVRA_FUZZ_SEED");
  return v ? std::strtoull(v, nullptr, 10)
           : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '\\')
      out.push_back(static_cast<char>(c));
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

class ParserFuzz : public ::testing::TestWithParam<Target> {};

TEST_P(ParserFuzz, ParsesOrRefusesMutatedInput) {
  const Target target = GetParam();
  const auto run_seed = seed();
  std::mt19937_64 rng(run_seed);
  const auto& corpus = seeds(target);
  for (const auto& s : corpus) ASSERT_NO_THROW(check_one(target, s)) << "seed input: " << printable(s);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds_per_target());
  long inputs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string input = corpus[rng() % corpus.size()];
    // Stack edits now and then so inputs drift further from the seeds.
    for (int depth = 1 + static_cast<int>(rng() % 3); depth > 0; --depth) input = mutate(std::move(input), rng);
    try {
      check_one(target, input);
    } catch (const Misbehaviour& e) {
      FAIL() << name_of(target) << ": " << e.what() << "\ninput: " << printable(input)
             << "\nreplay with TENVRA_FUZZ_SEED=" << run_seed;
    }
    ++inputs;
  }
  RecordProperty("inputs", std::to_string(inputs));
}

INSTANTIATE_TEST_SUITE_P(EveryParser, ParserFuzz, ::testing::ValuesIn(all_targets), [](const auto& info) {
  std::string n = name_of(info.param);
  for (auto& c : n)
    if (c == ' ') c = '_';
  return n;
});
