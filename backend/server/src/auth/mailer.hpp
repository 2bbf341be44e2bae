#pragma once
// Sends the auth service's mails: through SMTP when configured, else into an outbox file in the
// data directory (one JSON object per line) for local use and tests.
#include <filesystem>
#include <mutex>
#include <string>

namespace tenvra::auth {

struct Mail {
  std::string to, subject, text;
};

class Mailer {
 public:
  Mailer(std::filesystem::path outbox, std::string smtp_url, std::string smtp_user, std::string smtp_password,
         std::string from);
  // Throws std::runtime_error when the mail could not be handed over.
  void send(const Mail& mail);

 private:
  void to_outbox(const Mail& mail);
  void to_smtp(const Mail& mail);
  std::filesystem::path outbox_;
  std::string smtp_url_, smtp_user_, smtp_password_, from_;
  std::mutex outbox_mutex_;
};

}  // namespace tenvra::auth
