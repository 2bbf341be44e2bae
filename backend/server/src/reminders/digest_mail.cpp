/*
 * Builds the subject and plain text of the daily reminder mail from one digest. An encrypted
 * digest returns early with the count alone; otherwise each name gets a line with its days
 * overdue, and both paths end in the same footer.
 */
#include "reminders/digest_mail.hpp"

namespace tenvra::reminders {

namespace {

// A name is the user's own text: control characters would only garble the plain-text mail.
std::string plain(const std::string& name) {
  std::string out;
  // Read as unsigned: where char is signed, UTF-8 bytes such as 0xE5 would be negative, pass the <
  // 0x20 test and become spaces.
  for (const unsigned char c : name) out += c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
  return out;
}

std::string overdue_text(int days) {
  return days <= 0 ? "今天到期" : "逾期 " + std::to_string(days) + " 天";
}

constexpr const char* kFooter = "\n\n不想再收到这封邮件？在 Tenvra 的「同步设置」里关闭「每日提醒邮件」。\n";

}  // namespace

auth::Mail compose_digest(const DueDigest& digest) {
  const std::string count = std::to_string(digest.due_count);
  auth::Mail mail{digest.email, "Tenvra：今天有 " + count + " 位联系人该联系了", ""};
  if (digest.encrypted) {
    mail.text = "今天有 " + count +
                " 位联系人该联系了。\n\n你的账号开启了端到端加密，服务器读不到联系人的姓名，"
                "所以这封邮件不写是谁。打开 Tenvra 就能看到名单。" +
                kFooter;
    return mail;
  }
  mail.text = "今天该联系的人：\n\n";
  for (std::size_t i = 0; i < digest.names.size(); ++i) {
    const int days = i < digest.overdue.size() ? digest.overdue[i] : 0;
    mail.text += "· " + plain(digest.names[i]) + "（" + overdue_text(days) + "）\n";
  }
  // The list may be shorter than the count: 12 due with 10 names adds a line for the other 2.
  if (digest.due_count > static_cast<int>(digest.names.size()))
    mail.text += "……还有 " + std::to_string(digest.due_count - static_cast<int>(digest.names.size())) + " 位\n";
  mail.text += "\n打开 Tenvra，在「洞察」的「该联系了」里记一次联系。";
  mail.text += kFooter;
  return mail;
}

}  // namespace tenvra::reminders
