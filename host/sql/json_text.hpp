#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tenvra::sql {

// Writes JSON text into a caller's string used as raw storage. The select
// reply is written this way directly (no per-row JSON objects); each write
// reserves its worst case once and then fills memory, and a caller may keep
// the storage across calls so large replies do not grow a fresh buffer each time.
class JsonBuffer {
 public:
  // Writes from the start of `storage`; its current size counts as spare room.
  explicit JsonBuffer(std::string& storage) : storage_(storage) {}

  JsonBuffer(const JsonBuffer&) = delete;
  JsonBuffer& operator=(const JsonBuffer&) = delete;

  void appendRaw(std::string_view text);
  void appendChar(char c) {
    *room(1) = c;
    ++used_;
  }

  // `text` as a quoted JSON string. Valid UTF-8 is copied unchanged; control
  // characters are escaped as \b \f \n \r \t or \u00xx; every byte that is not
  // part of a valid UTF-8 sequence becomes U+FFFD, so the text is always valid JSON.
  void appendString(std::string_view text);

  void appendInteger(std::int64_t value);

  // Shortest text that reads back as the same double; whole numbers keep a
  // ".0" so a REAL stays recognisable. Non-finite values are written as null.
  void appendReal(double value);

  std::size_t size() const { return used_; }
  std::string_view text() const { return {storage_.data(), used_}; }

  // Cuts the storage to the text written and hands it over.
  std::string take();

 private:
  // Makes room for `count` more bytes and returns where they go.
  char* room(std::size_t count);

  std::string& storage_;
  std::size_t used_ = 0;
};

// Shorthand for a small JSON text built in one go.
template <typename Write>
std::string jsonText(Write&& write) {
  std::string storage;
  JsonBuffer buffer(storage);
  write(buffer);
  return buffer.take();
}

}  // namespace tenvra::sql
