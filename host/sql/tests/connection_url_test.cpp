/*
 * Pins down how databaseFileOf splits a connection string and which strings it refuses. Accepted
 * strings are compared as paths; refused ones run through a parameterized test that compares the
 * whole SqlError text. Nothing here opens a database.
 */
#include "sql/connection_url.hpp"

#include <gtest/gtest.h>

#include "sql/sql_error.hpp"

namespace tenvra::sql {
namespace {

// Later colons belong to the file name, as in "odd:name.db". "..data.db" passes because the two
// dots are only the start of a name, not a path component of their own.
TEST(ConnectionUrlTest, TakesTheTextAfterTheFirstColonAsARelativeFile) {
  EXPECT_EQ(databaseFileOf("sqlite:tenvra.db"), std::filesystem::path("tenvra.db"));
  EXPECT_EQ(databaseFileOf("sqlite:backups/old.db"), std::filesystem::path("backups/old.db"));
  EXPECT_EQ(databaseFileOf("sqlite:odd:name.db"), std::filesystem::path("odd:name.db"));
  EXPECT_EQ(databaseFileOf("sqlite:..data.db"), std::filesystem::path("..data.db"));
}

struct RefusedCase {
  const char* name;
  std::string connection;
  std::string expectedMessage;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedConnectionTest : public ::testing::TestWithParam<RefusedCase> {};

// FAIL() returns from the test when no exception comes. An exception of another type is not caught
// here, and GoogleTest reports it as a failure.
TEST_P(RefusedConnectionTest, RefusesWithAClearText) {
  try {
    databaseFileOf(GetParam().connection);
    FAIL() << "accepted " << GetParam().connection;
  } catch (const SqlError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().expectedMessage);
  }
}

// Ending shared by the refusals of absolute paths and of paths with a ".." component.
const std::string kOutside = " (the database file must be a relative path inside the configuration directory)";

// "a\..\x.db" would end up inside the directory again, yet is refused: a parent step counts
// wherever it stands and with either slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedConnectionTest,
    ::testing::Values(
        RefusedCase{"noColon", "tenvra.db", "invalid connection url: tenvra.db"},
        RefusedCase{"otherScheme", "postgres:tenvra.db", "invalid connection url: postgres:tenvra.db"},
        RefusedCase{"schemeCaseMatters", "SQLITE:tenvra.db", "invalid connection url: SQLITE:tenvra.db"},
        RefusedCase{"emptyFile", "sqlite:", "invalid connection url: sqlite: (the database file name is empty)"},
        RefusedCase{"absolute", "sqlite:/etc/passwd", "invalid connection url: sqlite:/etc/passwd" + kOutside},
        RefusedCase{"parentAtStart", "sqlite:../x.db", "invalid connection url: sqlite:../x.db" + kOutside},
        RefusedCase{"parentInside", "sqlite:a/../../x.db", "invalid connection url: sqlite:a/../../x.db" + kOutside},
        RefusedCase{"parentWithBackslash", "sqlite:a\\..\\x.db",
                    "invalid connection url: sqlite:a\\..\\x.db" + kOutside},
        RefusedCase{"bareParent", "sqlite:..", "invalid connection url: sqlite:.." + kOutside}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tenvra::sql
