/*
 * Calls showNotice with a notifier that records notices instead of displaying them. Valid texts
 * must reach it unchanged and give the reply "null"; bad arguments must end in CommandError before
 * show is called. An error thrown by the notifier itself must come through with its text intact.
 */
#include "app/notification_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;
using tenvra::app::showNotice;
using tenvra::bridge::CommandError;

struct RecordingNotifier final : tenvra::platform::Notifier {
  std::vector<tenvra::platform::Notice> shown;
  bool serviceMissing = false;
  void show(const tenvra::platform::Notice& notice) override {
    if (serviceMissing) throw CommandError("the desktop's notification service did not answer");
    shown.push_back(notice);
  }
};

// Returns the error's text, or "" when showNotice succeeds, so a call that should have failed
// shows up in the comparison.
std::string failureOf(const json& args, RecordingNotifier& notifier) {
  try {
    showNotice(args, notifier);
  } catch (const CommandError& e) {
    return e.what();
  }
  return "";
}

TEST(NotificationCommand, HandsTheTitleAndBodyToTheDesktop) {
  RecordingNotifier notifier;
  EXPECT_EQ(showNotice(json{{"title", "Tenvra 提醒"}, {"body", "该联系了：林小雨"}}, notifier), "null");
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].title, "Tenvra 提醒");
  EXPECT_EQ(notifier.shown[0].body, "该联系了：林小雨");
}

TEST(NotificationCommand, RefusesMissingOverlongOrMistypedTextsWithoutShowingAnything) {
  RecordingNotifier notifier;
  const std::string longBody(2001, 'x');
  EXPECT_EQ(failureOf(json{{"body", "b"}}, notifier), "missing text argument: title");
  // A body of the wrong type gets the same message as a missing one.
  EXPECT_EQ(failureOf(json{{"title", "t"}, {"body", 7}}, notifier), "missing text argument: body");
  EXPECT_EQ(failureOf(json{{"title", "t"}, {"body", longBody}}, notifier), "notice body is too long");
  EXPECT_EQ(failureOf(json{{"title", std::string(201, 't')}, {"body", "b"}}, notifier), "notice title is too long");
  // Checked before the last call, which does show a notice: 2000 characters are accepted, 2001 are
  // not.
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(showNotice(json{{"title", "t"}, {"body", std::string(2000, 'x')}}, notifier), "null");
}

TEST(NotificationCommand, PassesOnTheDesktopsRefusal) {
  RecordingNotifier notifier;
  notifier.serviceMissing = true;
  EXPECT_EQ(failureOf(json{{"title", "t"}, {"body", "b"}}, notifier),
            "the desktop's notification service did not answer");
}

}  // namespace
