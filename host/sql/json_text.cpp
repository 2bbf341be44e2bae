#include "sql/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace tenvra::sql {

namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// Bytes that cannot be copied into a JSON string as they are: control
// characters, '"', '\\', and the start of a non-ASCII sequence to validate.
constexpr std::array<bool, 256> kNeedsCare = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return table;
}();

// Length of the valid UTF-8 sequence at `text` (whose first byte is >= 0x80),
// or 0 when the bytes there are not one (overlong forms, surrogates and code
// points above U+10FFFF included).
std::size_t validSequenceLength(const unsigned char* text, std::size_t left) {
  const unsigned char lead = text[0];
  const auto continuation = [&](std::size_t i) { return (text[i] & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) {
    return left >= 2 && continuation(1) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && text[1] < 0xA0) return 0;  // overlong
    if (lead == 0xED && text[1] > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && text[1] < 0x90) return 0;  // overlong
    if (lead == 0xF4 && text[1] > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// Writes the escape of an ASCII byte that JSON does not allow raw; returns its end.
char* writeEscape(char* out, unsigned char c) {
  char letter = 0;
  switch (c) {
    case '"':
      letter = '"';
      break;
    case '\\':
      letter = '\\';
      break;
    case '\b':
      letter = 'b';
      break;
    case '\f':
      letter = 'f';
      break;
    case '\n':
      letter = 'n';
      break;
    case '\r':
      letter = 'r';
      break;
    case '\t':
      letter = 't';
      break;
    default:
      break;
  }
  *out++ = '\\';
  if (letter != 0) {
    *out++ = letter;
    return out;
  }
  static constexpr char hex[] = "0123456789abcdef";
  *out++ = 'u';
  *out++ = '0';
  *out++ = '0';
  *out++ = hex[c >> 4];
  *out++ = hex[c & 0x0F];
  return out;
}

}  // namespace

char* JsonBuffer::room(std::size_t count) {
  if (storage_.size() - used_ < count) {
    std::size_t grown = storage_.size() < 4096 ? 4096 : storage_.size() * 2;
    while (grown - used_ < count) grown *= 2;
    storage_.resize(grown);
  }
  return storage_.data() + used_;
}

void JsonBuffer::appendRaw(std::string_view text) {
  std::memcpy(room(text.size()), text.data(), text.size());
  used_ += text.size();
}

void JsonBuffer::appendString(std::string_view text) {
  // Worst case: every byte becomes a six-byte \u00xx escape, plus the quotes.
  char* out = room(text.size() * 6 + 2);
  char* const start = out;
  *out++ = '"';
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < length) {
    if (!kNeedsCare[bytes[i]]) {
      ++i;
      continue;
    }
    if (bytes[i] >= 0x80) {
      if (const std::size_t sequence = validSequenceLength(bytes + i, length - i)) {
        i += sequence;
        continue;
      }
    }
    std::memcpy(out, bytes + runStart, i - runStart);
    out += i - runStart;
    if (bytes[i] >= 0x80) {
      std::memcpy(out, kReplacementCharacter, 3);
      out += 3;
    } else {
      out = writeEscape(out, bytes[i]);
    }
    runStart = ++i;
  }
  std::memcpy(out, bytes + runStart, length - runStart);
  out += length - runStart;
  *out++ = '"';
  used_ += static_cast<std::size_t>(out - start);
}

void JsonBuffer::appendInteger(std::int64_t value) {
  char* out = room(24);
  used_ += static_cast<std::size_t>(std::to_chars(out, out + 24, value).ptr - out);
}

void JsonBuffer::appendReal(double value) {
  if (!std::isfinite(value)) {
    appendRaw("null");
    return;
  }
  char* out = room(40);
  char* end = std::to_chars(out, out + 32, value).ptr;
  const auto written = static_cast<std::size_t>(end - out);
  if (std::memchr(out, '.', written) == nullptr && std::memchr(out, 'e', written) == nullptr) {
    *end++ = '.';
    *end++ = '0';
  }
  used_ += static_cast<std::size_t>(end - out);
}

std::string JsonBuffer::take() {
  storage_.resize(used_);
  used_ = 0;
  std::string text = std::move(storage_);
  storage_.clear();
  return text;
}

}  // namespace tenvra::sql
