#pragma once
// zlib-wrapped deflate, the format the page's DecompressionStream('deflate') reads.
#include <string>
#include <string_view>

namespace tenvra::bridge {

// Fast setting: big replies are compressed on a worker thread to cut what crosses into the page.
std::string deflateForPage(std::string_view data);

}  // namespace tenvra::bridge
