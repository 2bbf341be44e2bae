/*
 * Feeds remembered geometries and made-up monitor layouts to the placement planner and checks the
 * size, position and flags it returns. One table goes through the whole plan, a second probes the
 * title bar test alone at its exact limits, and a last test covers the flags. Everything is plain
 * values, so no real window or screen is needed.
 */
#include "window_state/start_placement.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tenvra::window_state {
namespace {

const std::vector<MonitorArea> kLaptopOnly = {{0, 0, 1440, 900}};
// The right screen starts at x = 1440, where the laptop's ends, so the two share an edge without a
// gap.
const std::vector<MonitorArea> kLaptopAndRightScreen = {{0, 0, 1440, 900}, {1440, 0, 2560, 1440}};
// The left screen spans x from -1920 to 0 and y from -180 to 900, so its bottom lines up with the
// laptop's.
const std::vector<MonitorArea> kLeftScreenAndLaptop = {{-1920, -180, 1920, 1080}, {0, 0, 1440, 900}};

// The flags keep their defaults; a test that needs others sets them afterwards.
WindowGeometry rememberedAt(int width, int height, std::optional<WindowPosition> position) {
  WindowGeometry geometry;
  geometry.width = width;
  geometry.height = height;
  geometry.position = position;
  return geometry;
}

// An empty `expectedPosition` means the remembered one was dropped, or there was none, and the
// system places the window.
struct PlacementCase {
  const char* name;
  std::optional<WindowGeometry> remembered;
  std::vector<MonitorArea> monitors;
  WindowSize expectedSize;
  std::optional<WindowPosition> expectedPosition;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class StartPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(StartPlacementTest, DecidesSizeAndPosition) {
  const PlacementCase& c = GetParam();
  // The minimum and initial sizes are left at their defaults, 940 x 600 and 1280 x 820, on which
  // the expected sizes rest.
  const StartPlacement placement = planStartPlacement(c.remembered, c.monitors);
  EXPECT_EQ(placement.size, c.expectedSize);
  EXPECT_EQ(placement.position, c.expectedPosition);
}

// On the right screen the window spans x 2000 to 3300, inside 1440 to 4000. With that screen gone
// the overlap is 1440 - 2000 = -560, so the position is dropped while the size stays. On the left
// screen it spans -1800 to -600, inside -1920 to 0. With no monitors there is nothing to lie on.
// In the extreme case x plus width is 4294967294, too big for a 32-bit int, and the title bar is
// far below the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartPlacementTest,
    ::testing::Values(
        PlacementCase{"firstStart", std::nullopt, kLaptopOnly, {1280, 820}, std::nullopt},
        PlacementCase{"rememberedOnPresentMonitor",
                      rememberedAt(1100, 700, WindowPosition{100, 50}),
                      kLaptopOnly,
                      {1100, 700},
                      WindowPosition{100, 50}},
        PlacementCase{"rememberedOnSecondMonitorStillThere",
                      rememberedAt(1300, 900, WindowPosition{2000, 200}),
                      kLaptopAndRightScreen,
                      {1300, 900},
                      WindowPosition{2000, 200}},
        PlacementCase{"secondMonitorUnplugged",
                      rememberedAt(1300, 900, WindowPosition{2000, 200}),
                      kLaptopOnly,
                      {1300, 900},
                      std::nullopt},
        PlacementCase{"leftMonitorWithNegativeCoordinates",
                      rememberedAt(1200, 800, WindowPosition{-1800, -100}),
                      kLeftScreenAndLaptop,
                      {1200, 800},
                      WindowPosition{-1800, -100}},
        PlacementCase{"leftMonitorUnplugged",
                      rememberedAt(1200, 800, WindowPosition{-1800, -100}),
                      kLaptopOnly,
                      {1200, 800},
                      std::nullopt},
        PlacementCase{"tooSmallIsClamped",
                      rememberedAt(400, 300, WindowPosition{10, 10}),
                      kLaptopOnly,
                      {940, 600},
                      WindowPosition{10, 10}},
        PlacementCase{
            "nonsenseSizeIsClamped", rememberedAt(-5, 0, std::nullopt), kLaptopOnly, {940, 600}, std::nullopt},
        PlacementCase{
            "noMonitorsReported", rememberedAt(1100, 700, WindowPosition{100, 50}), {}, {1100, 700}, std::nullopt},
        PlacementCase{"extremeCoordinatesDoNotOverflow",
                      rememberedAt(2147483647, 700, WindowPosition{2147483647, 2147483647}),
                      kLaptopOnly,
                      {2147483647, 700},
                      std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A window position and whether enough of the title bar can be grabbed there; the width is fixed
// by the test.
struct EdgeCase {
  const char* name;
  WindowPosition position;
  bool liesOnMonitor;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

class TitleBarEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// A 1000 px wide window against the single 1440 x 900 monitor.
TEST_P(TitleBarEdgeTest, NeedsAGrabbablePieceOfTheTitleBarOnOneMonitor) {
  EXPECT_EQ(positionLiesOnMonitor(GetParam().position, 1000, kLaptopOnly), GetParam().liesOnMonitor);
}

// To the left, -960 + 1000 leaves 40 px on screen and -961 leaves 39; to the right, 1440 - 1400
// leaves 40 and 1401 leaves 39, with 40 the least allowed. Downwards the 28 px bar ends at 872 +
// 28 = 900, exactly the monitor's bottom, while 873 ends one pixel past it. At y = -1 the bar
// starts above the top.
INSTANTIATE_TEST_SUITE_P(Cases, TitleBarEdgeTest,
                         ::testing::Values(EdgeCase{"topLeftCorner", {0, 0}, true},
                                           EdgeCase{"mostlyOffToTheLeft", {-960, 100}, true},
                                           EdgeCase{"tooLittleLeftOnTheLeft", {-961, 100}, false},
                                           EdgeCase{"mostlyOffToTheRight", {1400, 100}, true},
                                           EdgeCase{"tooLittleLeftOnTheRight", {1401, 100}, false},
                                           EdgeCase{"titleBarAboveTheTop", {100, -1}, false},
                                           EdgeCase{"titleBarAtTheBottom", {100, 872}, true},
                                           EdgeCase{"titleBarCutByTheBottom", {100, 873}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartPlacementFlags, AppliesRememberedFlagsButAlwaysOpensVisible) {
  // Each of the four flags below is set against its default, so one that was not carried over
  // would show up. The visible flag is the exception the plan makes on purpose.
  WindowGeometry remembered = rememberedAt(1280, 820, std::nullopt);
  remembered.maximized = true;
  remembered.fullscreen = true;
  remembered.decorated = false;
  remembered.visible = false;
  const StartPlacement placement = planStartPlacement(remembered, kLaptopOnly);
  EXPECT_TRUE(placement.maximized);
  EXPECT_TRUE(placement.fullscreen);
  EXPECT_FALSE(placement.decorated);
  EXPECT_TRUE(placement.visible);

  // With nothing remembered, the flags are the defaults of StartPlacement itself.
  const StartPlacement fresh = planStartPlacement(std::nullopt, kLaptopOnly);
  EXPECT_FALSE(fresh.maximized);
  EXPECT_FALSE(fresh.fullscreen);
  EXPECT_TRUE(fresh.decorated);
  EXPECT_TRUE(fresh.visible);
}

}  // namespace
}  // namespace tenvra::window_state
