/*
 * Feeds window snapshots to a store and checks what it remembers, both in memory and after a
 * second store has read the same file. Snapshots of a normal window update its size and position;
 * a maximised one changes the flag but leaves the normal geometry alone. Every test gets its own
 * directory, so a store starts with nothing remembered.
 */
#include "window_state/window_state_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "window_state/window_state_file.hpp"

namespace tenvra::window_state {
namespace {

std::filesystem::path freshDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tenvra-store-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

class WindowStateStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path dir = freshDirectory();
  // Built from `dir`, which therefore has to be declared first.
  std::filesystem::path file = dir / kFileName;
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(WindowStateStoreTest, FollowsTheWindowAndRestoresItAfterARestart) {
  {
    // The inner scope ends the first store before the next one is made, so what the second knows
    // must come from the file.
    WindowStateStore store(file);
    EXPECT_EQ(store.remembered("main"), std::nullopt);
    store.follow("main", WindowSnapshot{{1280, 820}, WindowPosition{200, 100}});
    store.follow("main", WindowSnapshot{{1500, 950}, WindowPosition{-1700, 60}});
    store.save();
  }
  WindowStateStore restarted(file);
  const auto main = restarted.remembered("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->width, 1500);
  EXPECT_EQ(main->height, 950);
  EXPECT_EQ(main->position, (WindowPosition{-1700, 60}));
}

TEST_F(WindowStateStoreTest, KeepsTheNormalSizeWhileMaximisedOrFullScreen) {
  WindowStateStore store(file);
  store.follow("main", WindowSnapshot{{1200, 800}, WindowPosition{50, 60}});
  // The 2560 x 1440 at 0, 0 is the maximised extent and must not replace the remembered 1200 x 800
  // at 50, 60.
  store.follow("main", WindowSnapshot{{2560, 1440}, WindowPosition{0, 0}, /*maximized=*/true});
  auto main = store.remembered("main");
  EXPECT_TRUE(main->maximized);
  EXPECT_EQ(main->width, 1200);
  EXPECT_EQ(main->position, (WindowPosition{50, 60}));

  // A platform that cannot report positions keeps the last known one.
  store.follow("main", WindowSnapshot{{1000, 700}, std::nullopt});
  main = store.remembered("main");
  EXPECT_FALSE(main->maximized);
  // Back in the normal state, the size is followed again although the snapshot has no position.
  EXPECT_EQ(main->width, 1000);
  EXPECT_EQ(main->position, (WindowPosition{50, 60}));
}

}  // namespace
}  // namespace tenvra::window_state
