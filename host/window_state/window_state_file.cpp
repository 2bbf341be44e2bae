/*
 * Converts window geometries to and from JSON and keeps them in a file. Reading forgives: a
 * missing or damaged file gives no states, and an unusable entry is skipped without losing the
 * others. Writing is strict and throws WindowStateError when a file step fails; the text goes to a
 * temporary file that is flushed, closed and then renamed over the target, so the old file stays
 * whole until the new one is complete.
 */
#include "window_state/window_state_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace tenvra::window_state {

namespace {

using nlohmann::json;

// A missing key, a value that is no number and one outside the int range all give nullopt. The
// range is tested on the double, before rounding, because a value such as 1e40 fits no integer
// type and could not be converted meaningfully. 12.6 becomes 13.
std::optional<int> intField(const json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  if (!std::isfinite(value) || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

// A value of another type, such as the text "yes", counts as missing.
bool boolField(const json& entry, const char* key, bool fallback) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// Width and height are required, and without both the entry is dropped. A position needs both x
// and y; with only one of them the window is remembered without a position.
std::optional<WindowGeometry> geometryFrom(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto width = intField(entry, "width");
  const auto height = intField(entry, "height");
  if (!width || !height) return std::nullopt;
  WindowGeometry geometry;
  geometry.width = *width;
  geometry.height = *height;
  const auto x = intField(entry, "x");
  const auto y = intField(entry, "y");
  if (x && y) geometry.position = WindowPosition{*x, *y};
  // The field still holds the struct's default at this point, so passing it as the fallback keeps
  // the defaults in one place.
  geometry.maximized = boolField(entry, "maximized", geometry.maximized);
  geometry.visible = boolField(entry, "visible", geometry.visible);
  geometry.decorated = boolField(entry, "decorated", geometry.decorated);
  geometry.fullscreen = boolField(entry, "fullscreen", geometry.fullscreen);
  return geometry;
}

json toJson(const WindowGeometry& geometry) {
  json entry = json::object();
  entry["width"] = geometry.width;
  entry["height"] = geometry.height;
  // Without a position both keys are left out, which geometryFrom reads back as none.
  if (geometry.position) {
    entry["x"] = geometry.position->x;
    entry["y"] = geometry.position->y;
  }
  entry["maximized"] = geometry.maximized;
  entry["visible"] = geometry.visible;
  entry["decorated"] = geometry.decorated;
  entry["fullscreen"] = geometry.fullscreen;
  return entry;
}

// The error number comes in as an argument, so nothing done while building the message can change
// it.
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what, int error) {
  throw WindowStateError("cannot save the window state to " + file.string() + ": " + what + ": " +
                         std::generic_category().message(error));
}

// Owns a POSIX file descriptor; fsync needs one, which the standard streams do not expose.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    // Negative after a failed open or after release(), so nothing is closed twice.
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

void writeFully(int descriptor, const std::string& text, const std::filesystem::path& file) {
  std::size_t written = 0;
  // write() may take fewer bytes than it was given. If it takes 500 of 800, the next round sends
  // the remaining 300 from offset 500.
  while (written < text.size()) {
    const ssize_t result = ::write(descriptor, text.data() + written, text.size() - written);
    if (result < 0) {
      // A signal interrupted the call before any byte was written, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      fail(file, "write failed", errno);
    }
    written += static_cast<std::size_t>(result);
  }
}

}  // namespace

WindowStates parseWindowStates(const std::string& text) {
  WindowStates states;
  // With exceptions off, a syntax error yields a discarded value, which is not an object; broken
  // text and a wrong top-level type thus leave by the same check.
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return states;
  for (const auto& [label, entry] : document.items()) {
    if (auto geometry = geometryFrom(entry)) states.emplace(label, *geometry);
  }
  return states;
}

std::string windowStatesText(const WindowStates& states) {
  json document = json::object();
  for (const auto& [label, geometry] : states) document[label] = toJson(geometry);
  return document.dump(2);
}

WindowStates readWindowStates(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload makes a missing path a plain false instead of an exception; a
  // directory of that name is turned away here too.
  if (!std::filesystem::is_regular_file(file, error)) return {};
  try {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return {};
    const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) return {};
    return parseWindowStates(text);
  } catch (const std::exception&) {
    return {};  // unreadable: nothing remembered
  }
}

void writeWindowStates(const std::filesystem::path& file, const WindowStates& states) {
  // Built before the disk is touched, so a failure to serialise leaves everything there as it was.
  const std::string text = windowStatesText(states);
  std::error_code directoryError;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), directoryError);
  if (directoryError) fail(file, "cannot create its directory", directoryError.value());

  // The temporary lies beside the target, so the rename stays within one file system and replaces
  // the target in a single step. The process id keeps two processes from writing to the same
  // temporary.
  std::filesystem::path temporary = file;
  temporary += ".tmp." + std::to_string(::getpid());
  FileDescriptor descriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (descriptor.get() < 0) {
    // Saved first, because building the message below may change errno.
    const int error = errno;
    fail(file, "cannot create " + temporary.string(), error);
  }
  try {
    writeFully(descriptor.get(), text, file);
    // Flushed before the rename; otherwise a crash could leave the new name pointing at data that
    // never reached the disk.
    if (::fsync(descriptor.get()) != 0) fail(file, "flush failed", errno);
    // release() runs first, so the destructor does not close the descriptor again, even when
    // close() reports an error.
    if (::close(descriptor.release()) != 0) fail(file, "close failed", errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) fail(file, "rename failed", errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    // The rename is the last step, so on any failure the target still has its earlier content.
    throw;
  }
}

}  // namespace tenvra::window_state
