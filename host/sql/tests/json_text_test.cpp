/*
 * Checks the JSON text that JsonBuffer writes for strings, reals and integers, each produced
 * through jsonText. Strings are compared with the exact expected bytes and also parsed by
 * nlohmann::json as an independent judge. Numbers are checked for exact text or for reading back
 * to the same value.
 */
#include "sql/json_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace tenvra::sql {
namespace {

struct StringCase {
  const char* name;
  std::string input;
  std::string expectedJson;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StringCase& c, std::ostream* os) {
  *os << c.name;
}

class JsonStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonStringTest, WritesValidJsonThatMatchesTheExpectedText) {
  const std::string out = jsonText([](JsonBuffer& buffer) { buffer.appendString(GetParam().input); });
  EXPECT_EQ(out, GetParam().expectedJson);
  EXPECT_TRUE(nlohmann::json::accept(out)) << out;
}

// Invalid UTF-8 becomes U+FFFD (EF BF BD) once per offending byte: the cut-off "\xE5\xBC" gives
// two, the surrogate "\xED\xA0\x80" three. The control case passes its length, 4, because the text
// holds a zero byte that would otherwise end it. "a\x80" and "b" are separate literals because the
// hex escape would take the b as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringTest,
    ::testing::Values(StringCase{"plain", "Ada Lovelace", "\"Ada Lovelace\""}, StringCase{"empty", "", "\"\""},
                      StringCase{"quotesAndBackslash", "say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
                      StringCase{"namedControls", "a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
                      StringCase{"otherControls", std::string("\x01\x1f\0z", 4), R"("\u0001\u001f\u0000z")"},
                      StringCase{"unicodeKeptRaw", "张三 🌟 café", "\"张三 🌟 café\""},
                      StringCase{"loneContinuationByte",
                                 "a\x80"
                                 "b",
                                 "\"a\xEF\xBF\xBD"
                                 "b\""},
                      StringCase{"truncatedSequenceAtEnd", "ab\xE5\xBC", "\"ab\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      StringCase{"overlongSlash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      StringCase{"surrogateHalf", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                      StringCase{"aboveUnicodeRange", "\xF4\x90\x80\x80",
                                 "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole real keeps ".0" so that 1.0 is not mistaken for the integer 1; "1e+21" already shows it
// by its exponent. One third is compared after parsing, since what counts is that no bit is lost.
// JSON has no infinity or NaN, hence null.
TEST(JsonNumberTest, RealsReadBackExactlyAndStayRecognisableAsReals) {
  const auto real = [](double value) { return jsonText([&](JsonBuffer& buffer) { buffer.appendReal(value); }); };
  EXPECT_EQ(real(2.5), "2.5");
  EXPECT_EQ(real(1.0), "1.0");
  EXPECT_EQ(real(-3.0), "-3.0");
  EXPECT_EQ(real(0.1), "0.1");
  EXPECT_EQ(real(1e21), "1e+21");
  EXPECT_EQ(nlohmann::json::parse(real(1.0 / 3.0)).get<double>(), 1.0 / 3.0);
  EXPECT_EQ(real(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(real(std::numeric_limits<double>::quiet_NaN()), "null");

  // The smallest 64-bit integer has no positive counterpart, so code that negates first and then
  // writes digits would overflow on it.
  EXPECT_EQ(jsonText([](JsonBuffer& buffer) { buffer.appendInteger(std::numeric_limits<std::int64_t>::min()); }),
            "-9223372036854775808");
}

}  // namespace
}  // namespace tenvra::sql
