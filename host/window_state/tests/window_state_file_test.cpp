/*
 * Writes window states to disk and reads them back, and checks what happens when the file is
 * missing, damaged or impossible to write. Reading is lenient, giving an empty result or skipping
 * single entries, while a failed write throws. Tests that touch the disk work in a unique
 * directory that is removed when the test's scope ends.
 */
#include "window_state/window_state_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tenvra::window_state {
namespace {

// mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string, which
// afterwards holds the real path.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tenvra-ws-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDirectory() {
    // File system errors go into the code instead of being thrown, since an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The temporary stream closes at the end of the statement, so the text can be read back at once.
void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

TEST(WindowStateFile, WritesAndReadsBackEveryWindow) {
  TempDirectory dir;
  const auto file = dir.path() / "config" / kFileName;  // the directory does not exist yet
  WindowStates states;
  // The flags stand in member order: maximized, visible, decorated, fullscreen.
  states["main"] = WindowGeometry{1400, 900, WindowPosition{-1600, 40}, true, true, false, false};
  states["other"] = WindowGeometry{};
  writeWindowStates(file, states);
  EXPECT_EQ(readWindowStates(file), states);

  // With no position, x and y are left out of the file, and the old values must not come back.
  states["main"].position.reset();
  writeWindowStates(file, states);  // replaces the earlier file
  EXPECT_EQ(readWindowStates(file), states);
  // Only the file itself is left: the temporary was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(WindowStateFile, MissingOrCorruptFileMeansNothingRemembered) {
  TempDirectory dir;
  const auto file = dir.path() / kFileName;
  EXPECT_TRUE(readWindowStates(file).empty());
  for (const std::string text : {"", "{\"main\": {\"width\": 1400,", "not json", "[1, 2]", "null", "\xff\xfe"}) {
    writeText(file, text);
    EXPECT_TRUE(readWindowStates(file).empty()) << text;
  }
  EXPECT_TRUE(readWindowStates(dir.path()).empty());  // a directory where the file should be
}

TEST(WindowStateFile, SkipsUnusableEntriesAndKeepsTheRest) {
  const WindowStates states = parseWindowStates(R"({
        "main": {"width": 1300, "height": 850, "x": 12, "y": 34, "maximized": "yes"},
        "noHeight": {"width": 1300},
        "textSize": {"width": "1300", "height": 850},
        "hugeSize": {"width": 1e40, "height": 850},
        "notAnObject": 5,
        "halfPosition": {"width": 1000, "height": 700, "x": 5}
    })");
  // Only "main" and "halfPosition" have a usable size: the others lack a height, give the width as
  // text, exceed the int range with 1e40, or are no object.
  ASSERT_EQ(states.size(), 2u);
  const WindowGeometry& main = states.at("main");
  EXPECT_EQ(main.width, 1300);
  EXPECT_EQ(main.height, 850);
  EXPECT_EQ(main.position, (WindowPosition{12, 34}));
  EXPECT_FALSE(main.maximized);  // a flag of the wrong type falls back to its default
  // An x without a y is no position, yet the entry keeps its size.
  EXPECT_EQ(states.at("halfPosition").position, std::nullopt);
}

TEST(WindowStateFile, ReportsAFailedWrite) {
  TempDirectory dir;
  // A regular file sits where the directory would have to be, so neither the directory nor a
  // temporary inside it can be made.
  const auto blocker = dir.path() / "file";
  writeText(blocker, "x");
  EXPECT_THROW(writeWindowStates(blocker / kFileName, {}), WindowStateError);
}

}  // namespace
}  // namespace tenvra::window_state
