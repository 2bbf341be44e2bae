// The watched tables against what the database's publication and change triggers say.
#include "realtime/watched_tables.hpp"

#include <gtest/gtest.h>

using namespace tenvra::realtime;

namespace {
// Builds the state in which nothing differs: each watched table is published and has each change
// trigger. The cases below start from it and break one thing.
FeedInDatabase matching() {
  FeedInDatabase found;
  for (auto table : kWatchedTables) {
    found.published.insert(std::string(table));
    for (auto trigger : kChangeTriggers) found.triggers[std::string(table)].insert(std::string(trigger));
  }
  return found;
}
}  // namespace

// A name matches only as a whole and with the same case, so a trailing space, a capital letter or
// appended SQL all give an empty result.
TEST(WatchedTables, NameOnlyTheirOwnSpelling) {
  EXPECT_EQ(watched_table("contacts"), "contacts");
  EXPECT_EQ(watched_table("rel_categories"), "rel_categories");
  for (const char* name : {"reminders", "Contacts", "contacts t; drop table contacts", "", "contacts "})
    EXPECT_FALSE(watched_table(name)) << name;
}

TEST(WatchedTables, NameEachWayTheDatabaseDiffers) {
  EXPECT_TRUE(feed_mismatches(matching()).empty());
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; one with a capture
    // would not convert.
    void (*change)(FeedInDatabase&);
    // Compared as a vector, so the order of the messages counts as well as their text: inserted,
    // updated, deleted for a table without triggers.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"unpublished",
       [](FeedInDatabase& f) { f.published.erase("contacts"); },
       {"contacts is not in the supabase_realtime publication"}},
      {"a trigger missing",
       [](FeedInDatabase& f) { f.triggers["rel_categories"].erase("notify_deleted"); },
       {"rel_categories has no notify_deleted trigger"}},
      {"no triggers at all",
       [](FeedInDatabase& f) { f.triggers.erase("contacts"); },
       {"contacts has no notify_inserted trigger", "contacts has no notify_updated trigger",
        "contacts has no notify_deleted trigger"}},
      {"a table the server does not know",
       [](FeedInDatabase& f) {
         // The unknown table is added in both places, so it must be reported twice, first for the
         // publication and then for the triggers.
         f.published.insert("reminders");
         f.triggers["reminders"] = {"notify_inserted"};
       },
       {"reminders is published but this server does not watch it",
        "reminders has change triggers but this server does not watch it"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh state for each case keeps one case's change out of the next.
    auto found = matching();
    c.change(found);
    EXPECT_EQ(feed_mismatches(found), c.expected);
  }
}
