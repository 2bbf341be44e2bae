#include "config/config_dir.hpp"

#include <gtest/gtest.h>

#include <map>

using tenvra::config::configDirectory;

namespace {

tenvra::config::EnvLookup env(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace

TEST(ConfigDirectory, FollowsOverrideThenXdgThenHome) {
  EXPECT_EQ(configDirectory("app.id", env({{"TENVRA_CONFIG_DIR", "/tmp/t"}, {"HOME", "/home/u"}})),
            std::filesystem::path("/tmp/t"));
  EXPECT_EQ(configDirectory("app.id", env({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/home/u"}})),
            std::filesystem::path("/x/app.id"));
  EXPECT_EQ(configDirectory("app.id", env({{"HOME", "/home/u"}})), std::filesystem::path("/home/u/.config/app.id"));
  // A relative XDG_CONFIG_HOME is not valid and is ignored.
  EXPECT_EQ(configDirectory("app.id", env({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})),
            std::filesystem::path("/h/.config/app.id"));
  EXPECT_EQ(configDirectory("app.id", env({})), std::nullopt);
}
