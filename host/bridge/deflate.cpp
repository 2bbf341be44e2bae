/*
 * Compresses one reply in a single call at zlib's fastest level.
 */
#include "bridge/deflate.hpp"

#include <zlib.h>

#include <stdexcept>

namespace tenvra::bridge {

std::string deflateForPage(std::string_view data) {
  // The worst-case size, so the output always fits; compress2 replaces it with the real length, to
  // which the string is cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                               static_cast<uLong>(data.size()), 1);
  if (status != Z_OK) throw std::runtime_error("could not compress a bridge reply");
  out.resize(size);
  return out;
}

}  // namespace tenvra::bridge
