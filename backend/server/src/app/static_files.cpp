#include "app/static_files.hpp"

#include <fstream>
#include <map>
#include <optional>

namespace tenvra::app {

namespace fs = std::filesystem;

namespace {
std::string mime_type(const fs::path& file) {
  static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                           {".js", "text/javascript; charset=utf-8"},
                                                           {".css", "text/css; charset=utf-8"},
                                                           {".json", "application/json"},
                                                           {".svg", "image/svg+xml"},
                                                           {".png", "image/png"},
                                                           {".ico", "image/x-icon"},
                                                           {".woff2", "font/woff2"},
                                                           {".woff", "font/woff"},
                                                           {".txt", "text/plain; charset=utf-8"},
                                                           {".webmanifest", "application/manifest+json"}};
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

// The file's real path, when it lies inside `root` (a symlink out of the folder does not count).
std::optional<fs::path> inside(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  fs::path real = fs::canonical(file, ec);
  if (ec) return std::nullopt;
  auto [root_end, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (root_end != root.end()) return std::nullopt;
  return real;
}

http::Response not_found() {
  auto res = http::empty_response(404);
  res.body = "not found\n";
  res.set("Content-Type", "text/plain; charset=utf-8");
  return res;
}
}  // namespace

StaticFiles::StaticFiles(fs::path root) : root_(fs::weakly_canonical(root)) {}

http::Response StaticFiles::serve(const http::Request& req) const {
  if (req.method != "GET" && req.method != "HEAD") return http::empty_response(405);
  if (req.path.find('\0') != std::string::npos) return not_found();
  fs::path wanted = fs::weakly_canonical(root_ / fs::path(req.path).relative_path());
  // A path that leaves the folder (.., symlinks) is simply not there.
  auto [root_end, _] = std::mismatch(root_.begin(), root_.end(), wanted.begin(), wanted.end());
  if (root_end != root_.end()) return not_found();
  std::error_code ec;
  if (fs::is_directory(wanted, ec)) wanted /= "index.html";
  if (!fs::is_regular_file(wanted, ec)) {
    // Routes of the single-page interface fall back to its page; missing files stay missing.
    if (fs::path(req.path).has_extension()) return not_found();
    wanted = root_ / "index.html";
    if (!fs::is_regular_file(wanted, ec)) return not_found();
  }
  // Checked again on the file itself: a folder's index.html may be a link out of the root.
  auto real = inside(root_, wanted);
  if (!real) return not_found();
  std::ifstream in(*real, std::ios::binary);
  http::Response res;
  res.body.assign(std::istreambuf_iterator<char>(in), {});
  res.set("Content-Type", mime_type(wanted));
  bool hashed = wanted.parent_path().filename() == "assets";
  res.set("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
  if (req.method == "HEAD") res.body.clear();
  return res;
}

}  // namespace tenvra::app
