/*
 * Runs configDirectory through a table of cases for Linux, macOS and Windows. Environment and
 * system are passed in, so each system's rule can be tested on another one. A case expects the
 * system's base directory with the app id appended, the override path exactly as given, or nullopt
 * when the variable it needs is absent.
 */
#include "config/config_dir.hpp"

#include <gtest/gtest.h>

#include <map>

using tenvra::config::configDirectory;
using tenvra::config::OsFamily;

namespace {

using Env = std::map<std::string, std::string>;

tenvra::config::EnvLookup env(Env vars) {
  // The map is captured by value, so the lookup stays valid after env returns.
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

struct Case {
  const char* name;
  OsFamily os;
  Env vars;
  std::optional<std::filesystem::path> expected;
};

// The override cases also set the variable the system would use by itself, so they test
// precedence. Several others set a variable of another system, which must not be picked up.
const Case kCases[] = {
    {"override wins on Linux", OsFamily::Linux, {{"TENVRA_CONFIG_DIR", "/tmp/t"}, {"HOME", "/home/u"}}, "/tmp/t"},
    {"override wins on macOS", OsFamily::MacOS, {{"TENVRA_CONFIG_DIR", "/tmp/t"}, {"HOME", "/Users/u"}}, "/tmp/t"},
    {"override wins on Windows", OsFamily::Windows, {{"TENVRA_CONFIG_DIR", "/tmp/t"}, {"APPDATA", "/r"}}, "/tmp/t"},
    {"Linux: XDG_CONFIG_HOME before HOME",
     OsFamily::Linux,
     {{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/home/u"}},
     "/x/app.id"},
    {"Linux: ~/.config without XDG", OsFamily::Linux, {{"HOME", "/home/u"}}, "/home/u/.config/app.id"},
    {"Linux: relative XDG_CONFIG_HOME is ignored",
     OsFamily::Linux,
     {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}},
     "/h/.config/app.id"},
    {"Linux: nothing set", OsFamily::Linux, {}, std::nullopt},
    {"macOS: Application Support, XDG ignored",
     OsFamily::MacOS,
     {{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/Users/u"}},
     "/Users/u/Library/Application Support/app.id"},
    {"macOS: no HOME", OsFamily::MacOS, {{"APPDATA", "/r"}}, std::nullopt},
    {"Windows: APPDATA, HOME ignored",
     OsFamily::Windows,
     {{"APPDATA", "/Users/u/AppData/Roaming"}, {"HOME", "/h"}},
     "/Users/u/AppData/Roaming/app.id"},
    {"Windows: no APPDATA", OsFamily::Windows, {{"HOME", "/h"}}, std::nullopt},
};

}  // namespace

TEST(ConfigDirectory, FollowsTheOverrideThenEachSystemsRule) {
  for (const auto& c : kCases) {
    // All cases share one EXPECT line, so the trace names the one that failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(configDirectory("app.id", env(c.vars), c.os), c.expected);
  }
}

TEST(ConfigDirectory, ThisBuildUsesTheLinuxRule) {
#if defined(__linux__)
  EXPECT_EQ(tenvra::config::hostOs(), OsFamily::Linux);
  // Without the third argument, the system is the one the program was built for.
  EXPECT_EQ(configDirectory("app.id", env({{"HOME", "/home/u"}})), std::filesystem::path("/home/u/.config/app.id"));
#else
  GTEST_SKIP() << "built for another system";
#endif
}
