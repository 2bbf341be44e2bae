/*
 * Runs the digest rounds on a background thread: each round claims the due digests in one
 * transaction, then composes and sends them one by one. A digest whose mail fails is released
 * again, so that the claim does not stand for a mail that never went out. An error in one mail
 * does not stop the others, and an error in a whole round does not end the thread.
 */
#include "reminders/digest_scheduler.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "reminders/digest_mail.hpp"

namespace tenvra::reminders {

namespace {

std::vector<DueDigest> claim(db::Pool::Lease& conn, int hour) {
  return db::in_transaction(conn, [&](db::Connection& c) {
    // Who is due across accounts is the service role's to read, never a user's.
    c.exec("select set_config('role', 'service_role', true)");
    // Null arrays become '[]', so the JSON parsing below yields empty vectors instead of failing.
    auto res = c.exec(
        "select user_id, email, encrypted, due_count, coalesce(to_json(names), '[]'::json)::text, "
        "coalesce(to_json(overdue), '[]'::json)::text, day::text "
        "from public.tenvra_claim_reminder_digests($1)",
        {std::to_string(hour)});
    std::vector<DueDigest> digests;
    for (int r = 0; r < res.rows(); ++r) {
      DueDigest d;
      d.user_id = res.text(r, 0);
      d.email = res.text(r, 1);
      d.encrypted = res.text(r, 2) == "t";
      d.due_count = std::stoi(res.text(r, 3));
      d.names = nlohmann::json::parse(res.text(r, 4)).get<std::vector<std::string>>();
      d.overdue = nlohmann::json::parse(res.text(r, 5)).get<std::vector<int>>();
      d.day = res.text(r, 6);
      digests.push_back(std::move(d));
    }
    return digests;
  });
}

void release(db::Pool::Lease& conn, const DueDigest& digest) {
  db::in_transaction(conn, [&](db::Connection& c) {
    // The third argument keeps the role local to this transaction, so the pooled connection does
    // not carry it into later work.
    c.exec("select set_config('role', 'service_role', true)");
    c.exec("select public.tenvra_release_reminder_digest($1, $2::date)", {digest.user_id, digest.day});
  });
}

}  // namespace

DigestScheduler::DigestScheduler(db::Pool& pool, auth::Mailer& mailer, DigestSettings settings)
    : pool_(pool), mailer_(mailer), settings_(settings) {
  // With no thread started, rounds happen only when someone calls run_once.
  if (settings_.interval.count() <= 0) return;
  thread_ = std::jthread([this](std::stop_token stop) {
    while (!stop.stop_requested()) {
      try {
        run_once();
      } catch (const std::exception& e) {
        std::clog << "[reminders] digest round failed: " << e.what() << "\n";
      }
      std::unique_lock lock(mutex_);
      // The predicate never holds, so the wait ends only after the interval or on a stop request,
      // which wakes it at once.
      wake_.wait_for(lock, stop, settings_.interval, [] { return false; });
    }
  });
}

DigestScheduler::~DigestScheduler() {
  // A stop is noticed between rounds, so a round already under way sends its remaining mails
  // before the thread can be joined.
  thread_.request_stop();
}

int DigestScheduler::run_once() {
  auto conn = pool_.acquire();
  std::vector<DueDigest> digests = claim(conn, settings_.hour);
  int sent = 0;
  for (const auto& digest : digests) {
    try {
      mailer_.send(compose_digest(digest));
      ++sent;
    } catch (const std::exception& e) {
      // The account's address is not logged: the user id is enough to find it.
      std::clog << "[reminders] digest for " << digest.user_id << " not sent: " << e.what() << "\n";
      try {
        release(conn, digest);
      } catch (const std::exception&) {
        // The release failed too: that day's digest stays claimed and is not sent.
      }
    }
  }
  return sent;
}

}  // namespace tenvra::reminders
