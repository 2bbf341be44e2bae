/*
 * Saves a text through the command under test, with a callback in place of the save dialog that
 * receives the request and returns a path or nothing. Files go to a folder made and removed around
 * each test. A written file replies with its path as JSON, a cancel replies null, and a path that
 * cannot be written throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/file_commands.hpp"

namespace {

using json = nlohmann::ordered_json;
using tenvra::app::saveTextFile;

// Binary mode keeps the byte order mark and the \r\n line ends as they are, so the comparison is
// byte for byte.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SaveText : public ::testing::Test {
 protected:
  // The process id keeps test programs that run at the same time out of each other's folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tenvra-save-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SaveText, WritesTheTextWhereTheUserChoseAndRepliesWithThePath) {
  const auto target = dir / "联系人.csv";
  tenvra::platform::SaveRequest asked;
  const auto reply = saveTextFile(json{{"name", "联系人.csv"},
                                       {"text", "\xEF\xBB\xBF姓名\r\n张三\r\n"},
                                       {"filterName", "CSV"},
                                       {"pattern", "*.csv"}},
                                  [&](const tenvra::platform::SaveRequest& request) {
                                    asked = request;
                                    return std::optional(target);
                                  });
  // The reply is a JSON string, quoted and escaped, so it is parsed before it is compared with the
  // path.
  EXPECT_EQ(json::parse(reply), target.string());
  EXPECT_EQ(readAll(target), "\xEF\xBB\xBF姓名\r\n张三\r\n");
  EXPECT_EQ(asked.suggestedName, "联系人.csv");
  EXPECT_EQ(asked.pattern, "*.csv");
}

TEST_F(SaveText, ACancelledDialogWritesNothing) {
  EXPECT_EQ(saveTextFile(json{{"name", "a.vcf"}, {"text", "x"}}, [](const auto&) { return std::nullopt; }), "null");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(SaveText, AFileThatCannotBeWrittenIsReported) {
  // The parent folder is never created, so the file cannot be opened for writing.
  const auto target = dir / "missing-folder" / "a.vcf";
  EXPECT_THROW(saveTextFile(json{{"name", "a.vcf"}, {"text", "x"}}, [&](const auto&) { return std::optional(target); }),
               tenvra::bridge::CommandError);
}

}  // namespace
