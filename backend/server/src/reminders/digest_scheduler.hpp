#pragma once
// Sends each opted-in account its daily mail of contacts due for a reminder: every few minutes
// it claims the digests that have come due (the account's local hour has reached the digest hour
// and it had none today) and hands them to the mailer. Claims live in the database, so several
// server processes on one PostgreSQL never send the same account two mails a day.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "auth/mailer.hpp"
#include "db/pg.hpp"

namespace tenvra::reminders {

struct DigestSettings {
  std::chrono::seconds interval{300};  // 0: no digests from this process
  int hour = 8;                        // local hour of the account from which its mail goes out
};

class DigestScheduler {
 public:
  DigestScheduler(db::Pool& pool, auth::Mailer& mailer, DigestSettings settings);
  ~DigestScheduler();
  DigestScheduler(const DigestScheduler&) = delete;
  DigestScheduler& operator=(const DigestScheduler&) = delete;

  // One round: claims and sends what is due now; returns the number of mails sent.
  int run_once();

 private:
  db::Pool& pool_;
  auth::Mailer& mailer_;
  DigestSettings settings_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: stops and joins before the rest goes away
};

}  // namespace tenvra::reminders
