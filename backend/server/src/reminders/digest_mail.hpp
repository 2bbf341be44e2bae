#pragma once
// The text of the daily mail of contacts due for a reminder.
#include <string>
#include <vector>

#include "auth/mailer.hpp"

namespace tenvra::reminders {

struct DueDigest {
  std::string user_id, email, day;
  bool encrypted = false;
  int due_count = 0;
  std::vector<std::string> names;  // most overdue first; empty for an encrypted account
  std::vector<int> overdue;        // days past due, beside each name
};

// An encrypted account's mail gives only the number: its names are sealed on its devices.
auth::Mail compose_digest(const DueDigest& digest);

}  // namespace tenvra::reminders
