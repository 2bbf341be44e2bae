/*
 * Delivers a mail either as a JSON line appended to the outbox or over SMTP, depending on whether
 * an SMTP URL is set. Header values are checked before that choice, so both routes get the same
 * check, and failures surface as exceptions. Outbox writes take turns under a mutex, while each
 * SMTP mail has its own curl handle.
 */
#include "auth/mailer.hpp"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "util/text.hpp"

namespace tenvra::auth {

namespace {
// Gives the envelope sender in angle brackets: "Name <x>" becomes "<x>", and a bare "x" also
// becomes "<x>". The From header keeps the full text.
std::string address_only(const std::string& from) {
  auto lt = from.find('<'), gt = from.find('>');
  if (lt != std::string::npos && gt != std::string::npos && gt > lt) return from.substr(lt, gt - lt + 1);
  return "<" + from + ">";
}

bool has_line_break(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

struct Upload {
  std::string data;
  std::size_t offset = 0;
};

// libcurl calls this repeatedly until it returns 0, which ends the message. With 100 bytes of data
// and room for 64, the calls return 64, 36 and then 0.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  std::size_t n = std::min(size * count, up->data.size() - up->offset);
  std::memcpy(buffer, up->data.data() + up->offset, n);
  up->offset += n;
  return n;
}
}  // namespace

Mailer::Mailer(std::filesystem::path outbox, std::string smtp_url, std::string smtp_user, std::string smtp_password,
               std::string from)
    : outbox_(std::move(outbox)),
      smtp_url_(std::move(smtp_url)),
      smtp_user_(std::move(smtp_user)),
      smtp_password_(std::move(smtp_password)),
      from_(std::move(from)) {}

void Mailer::send(const Mail& mail) {
  // A line break in an address or subject would let a caller add headers of their own.
  if (has_line_break(mail.to) || has_line_break(mail.subject)) throw std::runtime_error("invalid mail header");
  if (smtp_url_.empty())
    to_outbox(mail);
  else
    to_smtp(mail);
}

void Mailer::to_outbox(const Mail& mail) {
  // Also covers the umask change below, which is process-wide: two overlapping sends could
  // otherwise restore each other's mask.
  std::lock_guard lock(outbox_mutex_);
  auto old_mask = ::umask(077);
  std::ofstream out(outbox_, std::ios::app);
  ::umask(old_mask);
  // dump escapes line breaks inside the text, so a mail of several lines still takes one line in
  // the file.
  out << nlohmann::json{{"at", util::iso_now()}, {"to", mail.to}, {"subject", mail.subject}, {"text", mail.text}}.dump()
      << "\n";
  if (!out) throw std::runtime_error("cannot write the outbox " + outbox_.string());
}

void Mailer::to_smtp(const Mail& mail) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw std::runtime_error("cannot start the mail client");
  Upload up;
  // The empty line after the Content-Type header separates the headers from the body.
  up.data = "From: " + from_ + "\r\nTo: <" + mail.to + ">\r\nSubject: " + mail.subject +
            "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + mail.text + "\r\n";
  std::string to = "<" + mail.to + ">";
  curl_slist* rcpt = curl_slist_append(nullptr, to.c_str());
  // Owns the list until the function returns. libcurl keeps only the pointer to it, as it does for
  // up, so both must outlive curl_easy_perform; string options are copied.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(rcpt, &curl_slist_free_all);
  std::string from = address_only(from_);
  curl_easy_setopt(curl.get(), CURLOPT_URL, smtp_url_.c_str());
  // Without a user name no credentials are set, for servers that take mail without a login.
  if (!smtp_user_.empty()) {
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, smtp_user_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, smtp_password_.c_str());
  }
  // TLS or nothing: with "try", a server (or anyone between) that drops STARTTLS got the
  // password and the codes in plain text.
  curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, read_upload);
  curl_easy_setopt(curl.get(), CURLOPT_READDATA, &up);
  // For an SMTP URL, upload mode is what makes libcurl send a message, pulling it through
  // read_upload.
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
  // Limits the whole transfer to 30 seconds, since the caller is blocked meanwhile; running out of
  // time throws below.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) throw std::runtime_error(std::string("mail not sent: ") + curl_easy_strerror(rc));
}

}  // namespace tenvra::auth
