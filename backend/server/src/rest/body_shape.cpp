#include "rest/body_shape.hpp"

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace tenvra::rest {

namespace {

using nlohmann::json;

// Streams through the body once; returning false stops the parse at the first wrong shape.
class KeyCollector : public nlohmann::json_sax<json> {
 public:
  KeyCollector(bool allow_array, std::size_t max_depth) : allow_array_(allow_array), max_depth_(max_depth) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (!enter()) return false;
    if (depth_ == 1) row_depth_ = 1;  // the body is one row
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == row_depth_ && seen_.insert(name).second) keys_.push_back(name);
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) {
      if (!allow_array_) return false;
      row_depth_ = 2;  // rows are the array's items
    } else if (depth_ == 1 && row_depth_ == 2) {
      return false;  // an item of the body's array that is not an object
    }
    return enter();
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  std::vector<std::string> take_keys() { return std::move(keys_); }

 private:
  bool enter() { return ++depth_ <= max_depth_; }
  // A bare value is no body, nor is one that stands as an item of the body's array.
  bool scalar() const { return depth_ > 1 || (depth_ == 1 && row_depth_ == 1); }

  bool allow_array_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::size_t row_depth_ = 0;
  std::vector<std::string> keys_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

std::optional<std::vector<std::string>> read_body_keys(std::string_view body, bool allow_array, std::size_t max_depth) {
  KeyCollector collector(allow_array, max_depth);
  if (!json::sax_parse(body, &collector)) return std::nullopt;
  return collector.take_keys();
}

}  // namespace tenvra::rest
