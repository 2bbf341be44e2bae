#pragma once
// Serves the built interface (the web version) from a folder, never outside it.
#include <filesystem>

#include "http/message.hpp"

namespace tenvra::app {

class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root);
  http::Response serve(const http::Request& req) const;

 private:
  std::filesystem::path root_;
};

}  // namespace tenvra::app
