// Access tokens: signed, verified, and refused when anything about them is off.
#include "auth/jwt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/text.hpp"

using namespace tenvra;
using nlohmann::json;

namespace {
// Every test shares this signer; the "other secret" case swaps in 64 't's, so length is equal and
// only the key differs.
const auth::TokenSigner signer(std::string(64, 's'));

}  // namespace

TEST(Jwt, VerifiesWhatItSigned) {
  json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", util::unix_now() + 60}};
  auto token = signer.sign(claims);
  auto back = signer.verify(token);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, claims);
  EXPECT_TRUE(signer.verify(signer.sign({{"role", "anon"}})));  // project keys carry no expiry
}

// The cases are cut and spliced from one good token or signed afresh by the shared signer. Those
// signed afresh carry a valid signature, so the claims themselves must cause the refusal: their
// depth, expiry or type.
TEST(Jwt, RefusesTamperedForgedExpiredAndMalformedTokens) {
  const auto now = util::unix_now();
  const json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", now + 60}};
  const std::string good = signer.sign(claims);
  // The first and last dots bound the three parts, and the splices below rely on there being
  // exactly two.
  const auto dot1 = good.find('.'), dot2 = good.rfind('.');

  // Alters a character inside the signature, where all six of its bits count. An 'A' becomes 'B'
  // and anything else becomes 'A', so the text always changes.
  std::string flipped_signature = good;
  char& c = flipped_signature[dot2 + 10];
  c = c == 'A' ? 'B' : 'A';
  // This payload has no expiry, which alone would be accepted, so only the old signature can give
  // it away.
  const std::string other_payload = good.substr(0, dot1 + 1) +
                                    util::base64url_encode(json{{"sub", "u2"}, {"role", "service_role"}}.dump()) +
                                    good.substr(dot2);
  const std::string none_header =
      util::base64url_encode(R"({"alg":"none","typ":"JWT"})") + good.substr(dot1, dot2 - dot1);

  // The signature's last character carries two unused bits: another spelling of the same bytes.
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // Flipping the lowest bit of the index swaps neighbours, such as 'A' (0) and 'B' (1), and stays
  // within the 64 entries.
  std::string respelled = good;
  respelled.back() = alphabet[alphabet.find(good.back()) ^ 1];
  json deep = json::array();
  for (int i = 0; i < 200; ++i) deep = json::array({deep});

  const std::pair<const char*, std::string> cases[] = {
      {"flipped signature", flipped_signature},
      {"signature spelled another way", respelled},
      {"claims nested past the cap", signer.sign({{"sub", "u1"}, {"role", "authenticated"}, {"x", deep}})},
      {"payload swapped", other_payload},
      {"alg none, no signature", none_header + "."},
      {"alg none, original signature", none_header + good.substr(dot2)},
      {"other secret", auth::TokenSigner(std::string(64, 't')).sign(claims)},
      {"expired", signer.sign({{"sub", "u1"}, {"exp", now - 1}})},
      {"expiry not a number", signer.sign({{"sub", "u1"}, {"exp", "never"}})},
      {"claims not an object", signer.sign(json::array({1, 2}))},
      {"two parts", good.substr(0, dot2)},
      {"four parts", good + ".x"},
      {"not base64url", good.substr(0, dot1) + ".e30=" + good.substr(dot2)},
      {"empty", ""},
  };
  for (const auto& [what, token] : cases) EXPECT_FALSE(signer.verify(token)) << what;
}

TEST(Jwt, KeepsTheSecretPrivateAndStable) {
  auto dir = std::filesystem::temp_directory_path() / ("tenvra-jwt-" + util::hex(util::random_bytes(6)));
  std::filesystem::create_directories(dir);
  auto file = dir / "jwt-secret";
  auto first = auth::load_or_create_secret(file);
  EXPECT_GE(first.size(), 32u);
  // Exactly owner read and write: a bit for group or others would fail the comparison too.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The second call must return the stored secret, since a new one would invalidate every token
  // already signed.
  EXPECT_EQ(auth::load_or_create_secret(file), first);
  // The temporary stream closes at the end of this statement, so the short text is on disk before
  // the next load, which must throw instead of using or replacing it.
  std::ofstream(file, std::ios::trunc) << "short\n";
  EXPECT_THROW(auth::load_or_create_secret(file), std::runtime_error);
  std::filesystem::remove_all(dir);
}
