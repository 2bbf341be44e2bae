/*
 * Turns request paths into asset paths and checks what comes out, along with percent decoding and
 * the choice of MIME type. Lookups run against a small in-memory set, so no files are involved: a
 * local wrapper gives the resolver an existence test over that set, and a table of request and
 * served pairs goes through it. The decoder and the MIME function are called directly.
 */
#include "assets/resolve.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using tenvra::assets::mimeTypeFor;
using tenvra::assets::percentDecode;
using tenvra::assets::resolveAssetPath;

namespace {

// The transparent std::less<> lets contains() take a string_view without building a string. Names
// are stored decoded, so the UTF-8 and space entries are found only once the request has been
// unescaped.
const std::set<std::string, std::less<>> kAssets{
    "/index.html", "/404.html", "/assets/app.js", "/docs/index.html", "/caf\xC3\xA9.txt", "/a b.css",
};

// A test that needs other assets passes its own set, as the one without a main page does.
std::optional<std::string> resolve(std::string_view path, const std::set<std::string, std::less<>>& assets = kAssets) {
  return resolveAssetPath(path, [&](std::string_view p) { return assets.contains(p); });
}

}  // namespace

struct ResolveCase {
  const char* name;  // shows in the test's name: letters, digits and '_' only
  const char* request;
  const char* served;
};

// Lists each case by what it asks and expects, not by its bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) {
  *os << '"' << c.request << "\" -> " << c.served;
}

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, ServesTheExpectedAsset) {
  // Comparing optionals makes a nullopt result an ordinary mismatch, with nothing dereferenced.
  EXPECT_EQ(resolve(GetParam().request), std::optional<std::string>(GetParam().served)) << GetParam().request;
}

// "/404" is not in the set but "/404.html" is; "/docs" has no such page, so its folder's index is
// served. Broken escapes and paths that match nothing both expect the main page.
INSTANTIATE_TEST_SUITE_P(
    Routes, ResolveTest,
    testing::Values(ResolveCase{"RootSlash", "/", "/index.html"}, ResolveCase{"EmptyPath", "", "/index.html"},
                    ResolveCase{"MainPage", "/index.html", "/index.html"},
                    ResolveCase{"ExistingScript", "/assets/app.js", "/assets/app.js"},
                    ResolveCase{"HtmlAppended", "/404", "/404.html"},
                    ResolveCase{"FolderIndex", "/docs", "/docs/index.html"},
                    ResolveCase{"OneTrailingSlashRemoved", "/docs/", "/docs/index.html"},
                    ResolveCase{"PageRouteServesMainPage", "/contacts", "/index.html"},
                    ResolveCase{"MissingScriptServesMainPage", "/assets/missing.js", "/index.html"},
                    ResolveCase{"PercentDecodedUtf8", "/caf%C3%A9.txt", "/caf\xC3\xA9.txt"},
                    ResolveCase{"PercentDecodedSpace", "/a%20b.css", "/a b.css"},
                    ResolveCase{"MalformedEscapeIsAMiss", "/bad%zzescape", "/index.html"},
                    ResolveCase{"TrailingPercentIsAMiss", "/trailing%", "/index.html"},
                    ResolveCase{"HalfEscapeIsAMiss", "/trailing%4", "/index.html"},
                    ResolveCase{"EncodedDotDotStaysInside", "/%2e%2e/%2e%2e/etc/passwd", "/index.html"}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

TEST(Resolve, FailsWhenNotEvenTheMainPageExists) {
  EXPECT_EQ(resolve("/anything", {"/other.html"}), std::nullopt);
  // The same set still serves "/other" through the added ".html": the main page matters only once
  // nothing else matches.
  EXPECT_EQ(resolve("/other", {"/other.html"}), std::optional<std::string>("/other.html"));
}

TEST(Resolve, PercentDecoding) {
  // 0x41 is 'A' and 0x62 is 'b'; the plain 'c' passes through.
  EXPECT_EQ(percentDecode("%41%62c"), std::optional<std::string>("Abc"));
  EXPECT_EQ(percentDecode("%"), std::nullopt);
  EXPECT_EQ(percentDecode("%g0"), std::nullopt);
}

TEST(Resolve, MimeTypes) {
  EXPECT_EQ(mimeTypeFor("/index.html", ""), "text/html");
  // An extension in capitals has to match as well.
  EXPECT_EQ(mimeTypeFor("/assets/x.JS", ""), "text/javascript");
  EXPECT_EQ(mimeTypeFor("/assets/f.woff2", ""), "font/woff2");
  EXPECT_EQ(mimeTypeFor("/icon.svg", ""), "image/svg+xml");
  EXPECT_EQ(mimeTypeFor("/assets/s.css", ""), "text/css");
  // No extension: the content decides.
  EXPECT_EQ(mimeTypeFor("/page", "  <!DOCTYPE html><html>"), "text/html");
  EXPECT_EQ(mimeTypeFor("/blob", "\x01\x02"), "application/octet-stream");
  // The dot belongs to the folder, so the file has no extension and "{}" is judged by content.
  EXPECT_EQ(mimeTypeFor("/dir.d/file", "{}"), "application/json");
}
