/*
 * Scans raw JSON text once, tracking only whether it is inside a string and how many brackets are
 * open. It does not validate the JSON; that is left to the parser. Text is copied only when an
 * escape must be replaced, so an unchanged message leaves mended unset.
 */
#include "bridge/envelope_text.hpp"

namespace tenvra::bridge {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1 when there is none.
int escapedUnit(std::string_view text, std::size_t at) {
  // The length test comes first, so a position past the end gives -1 rather than a bad read.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(int unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(int unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

EnvelopeCheck checkEnvelopeText(std::string_view text, std::size_t maxNesting) {
  EnvelopeCheck check;
  std::string mended;
  std::size_t copiedUpTo = 0;
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        if (++depth > maxNesting) {
          check.refusal = "the bridge message is nested deeper than " + std::to_string(maxNesting) + " levels";
          return check;
        }
      } else if ((c == ']' || c == '}') && depth > 0) {
        // A surplus closing bracket must not wrap the unsigned depth.
        --depth;
      }
      continue;
    }
    if (c == '"') {
      inString = false;
    } else if (c == '\\') {
      const int unit = escapedUnit(text, i);
      // Both halves take twelve characters: 11 here and one from the loop.
      if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
        i += 11;  // a valid pair stays as it is
      } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        // Copies the untouched stretch since the last replacement. Only this escape is replaced;
        // whatever follows a lone high half is examined on its own.
        mended.append(text, copiedUpTo, i - copiedUpTo);
        mended += "\\ufffd";
        copiedUpTo = i + 6;
        i += 5;
      } else {
        ++i;  // skips the escaped character, so "\"" does not end the string
      }
    }
  }
  // An escape lies inside a string, after its opening quote, so zero can only mean that nothing
  // was replaced.
  if (copiedUpTo > 0) {
    mended.append(text, copiedUpTo, std::string_view::npos);
    check.mended = std::move(mended);
  }
  return check;
}

}  // namespace tenvra::bridge
