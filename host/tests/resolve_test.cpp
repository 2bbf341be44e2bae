#include "assets/resolve.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using tenvra::assets::mimeTypeFor;
using tenvra::assets::percentDecode;
using tenvra::assets::resolveAssetPath;

namespace {

const std::set<std::string, std::less<>> kAssets{
    "/index.html", "/404.html", "/assets/app.js", "/docs/index.html", "/caf\xC3\xA9.txt", "/a b.css",
};

std::optional<std::string> resolve(std::string_view path, const std::set<std::string, std::less<>>& assets = kAssets) {
  return resolveAssetPath(path, [&](std::string_view p) { return assets.contains(p); });
}

}  // namespace

struct ResolveCase {
  const char* request;
  const char* served;
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, ServesTheExpectedAsset) {
  EXPECT_EQ(resolve(GetParam().request), std::optional<std::string>(GetParam().served)) << GetParam().request;
}

INSTANTIATE_TEST_SUITE_P(Routes, ResolveTest,
                         testing::Values(ResolveCase{"/", "/index.html"}, ResolveCase{"", "/index.html"},
                                         ResolveCase{"/index.html", "/index.html"},
                                         ResolveCase{"/assets/app.js", "/assets/app.js"},
                                         ResolveCase{"/404", "/404.html"},           // ".html" appended
                                         ResolveCase{"/docs", "/docs/index.html"},   // folder index
                                         ResolveCase{"/docs/", "/docs/index.html"},  // one trailing slash removed
                                         ResolveCase{"/contacts", "/index.html"},    // route of the page
                                         ResolveCase{"/assets/missing.js", "/index.html"},   // missing script
                                         ResolveCase{"/caf%C3%A9.txt", "/caf\xC3\xA9.txt"},  // percent-decoded
                                         ResolveCase{"/a%20b.css", "/a b.css"},
                                         ResolveCase{"/bad%zzescape", "/index.html"},  // malformed escape is a miss
                                         ResolveCase{"/trailing%", "/index.html"},
                                         ResolveCase{"/trailing%4", "/index.html"},
                                         ResolveCase{"/%2e%2e/%2e%2e/etc/passwd", "/index.html"}));

TEST(Resolve, FailsWhenNotEvenTheMainPageExists) {
  EXPECT_EQ(resolve("/anything", {"/other.html"}), std::nullopt);
  EXPECT_EQ(resolve("/other", {"/other.html"}), std::optional<std::string>("/other.html"));
}

TEST(Resolve, PercentDecoding) {
  EXPECT_EQ(percentDecode("%41%62c"), std::optional<std::string>("Abc"));
  EXPECT_EQ(percentDecode("%"), std::nullopt);
  EXPECT_EQ(percentDecode("%g0"), std::nullopt);
}

TEST(Resolve, MimeTypes) {
  EXPECT_EQ(mimeTypeFor("/index.html", ""), "text/html");
  EXPECT_EQ(mimeTypeFor("/assets/x.JS", ""), "text/javascript");
  EXPECT_EQ(mimeTypeFor("/assets/f.woff2", ""), "font/woff2");
  EXPECT_EQ(mimeTypeFor("/icon.svg", ""), "image/svg+xml");
  EXPECT_EQ(mimeTypeFor("/assets/s.css", ""), "text/css");
  // No extension: the content decides.
  EXPECT_EQ(mimeTypeFor("/page", "  <!DOCTYPE html><html>"), "text/html");
  EXPECT_EQ(mimeTypeFor("/blob", "\x01\x02"), "application/octet-stream");
  EXPECT_EQ(mimeTypeFor("/dir.d/file", "{}"), "application/json");
}
