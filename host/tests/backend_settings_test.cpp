/*
 * Checks that backendSettings prefers the environment, then backend.json in the given directory,
 * and otherwise returns an empty url. The environment is a map behind a lookup function, so the
 * variables of the real process play no part.
 */
#include "config/backend_settings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace tenvra::config;
namespace fs = std::filesystem;

namespace {
EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

struct TempDir {
  // The process id keeps test processes running side by side apart.
  fs::path path = fs::temp_directory_path() / ("tenvra-backend-settings-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  // The temporary stream truncates the old file and closes at the end of the statement, so the
  // text is written before backendSettings reads it.
  void write(const std::string& text) const { std::ofstream(path / "backend.json") << text; }
};
}  // namespace

TEST(BackendSettings, EnvironmentFirstThenFileThenNothing) {
  TempDir dir;
  EXPECT_EQ(backendSettings(dir.path, fakeEnv({})).url, "");

  dir.write(R"({"url": "http://127.0.0.1:54321", "key": "file-key"})");
  auto fromFile = backendSettings(dir.path, fakeEnv({}));
  EXPECT_EQ(fromFile.url, "http://127.0.0.1:54321");
  EXPECT_EQ(fromFile.key, "file-key");

  auto fromEnv = backendSettings(
      dir.path, fakeEnv({{"TENVRA_BACKEND_URL", "https://sync.example.org"}, {"TENVRA_BACKEND_KEY", "env-key"}}));
  EXPECT_EQ(fromEnv.url, "https://sync.example.org");
  EXPECT_EQ(fromEnv.key, "env-key");
}

TEST(BackendSettings, RefusesUnusableEntries) {
  TempDir dir;
  // In turn: not JSON, a scheme other than http, no key, a url that is a number, and an array
  // instead of an object.
  for (const char* text : {"not json", R"({"url": "file:///etc/passwd", "key": "k"})", R"({"url": "http://h"})",
                           R"({"url": 5, "key": "k"})", R"(["http://h", "k"])"}) {
    dir.write(text);
    EXPECT_EQ(backendSettings(dir.path, fakeEnv({})).url, "") << text;
  }
}
