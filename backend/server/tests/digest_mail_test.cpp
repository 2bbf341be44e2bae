/*
 * Checks the mail that compose_digest builds from a DueDigest: recipient, subject, the line for
 * each named contact, and the text without names for an encrypted account.
 */
#include "reminders/digest_mail.hpp"

#include <gtest/gtest.h>

namespace {

using tenvra::reminders::compose_digest;
using tenvra::reminders::DueDigest;

TEST(DigestMail, ListsTheNamesWithHowLongTheyWaitedAndCountsThoseLeftOut) {
  // Three contacts are due but two are named, so the last line counts 3 - 2 = 1; a wait of 0 days
  // reads as due today.
  DueDigest d{"u1", "mei@example.test", "2026-06-08", false, 3, {"陈晨", "林小雨"}, {2, 0}};
  const auto mail = compose_digest(d);
  EXPECT_EQ(mail.to, "mei@example.test");
  EXPECT_EQ(mail.subject, "Tenvra：今天有 3 位联系人该联系了");
  EXPECT_NE(mail.text.find("· 陈晨（逾期 2 天）\n· 林小雨（今天到期）\n……还有 1 位\n"), std::string::npos);
}

TEST(DigestMail, KeepsAControlCharacterInANameFromBreakingTheLines) {
  // CR and LF each become one blank, hence the two blanks expected.
  DueDigest d{"u1", "mei@example.test", "2026-06-08", false, 1, {"林\r\n小雨"}, {0}};
  EXPECT_NE(compose_digest(d).text.find("· 林  小雨（今天到期）"), std::string::npos);
}

TEST(DigestMail, GivesAnEncryptedAccountOnlyTheNumber) {
  DueDigest d{"u1", "mei@example.test", "2026-06-08", true, 2, {}, {}};
  const auto mail = compose_digest(d);
  EXPECT_EQ(mail.subject, "Tenvra：今天有 2 位联系人该联系了");
  EXPECT_NE(mail.text.find("端到端加密"), std::string::npos);
  EXPECT_EQ(mail.text.find("·"), std::string::npos);
}

}  // namespace
