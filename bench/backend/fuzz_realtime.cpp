// libFuzzer entry for the realtime path: one client frame through what a session does with it
// (read the frame, a join's bindings and reply, the access token checked by the gate).
// Built by fuzz.sh with clang when it is installed.
//
// Nesting is what breaks JSON handlers, and coverage does not grow with depth, so a mutator of our
// own wraps a span of the input in up to thousands of brackets. The frame runs on a thread with a
// 512 KiB stack: the server's threads have 8 MiB, and 64 KiB inputs then reach the overflow that
// 400 KB frames reach in the server.
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/identity.hpp"
#include "auth/jwt.hpp"
#include "realtime/channel_rules.hpp"
#include "realtime/phoenix_frame.hpp"
#include "util/text.hpp"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using namespace tenvra;

constexpr std::size_t kMaxDepth = 128;

const auth::TokenSigner& signer() {
  static const auth::TokenSigner s(std::string(48, 'k'));
  return s;
}

void session_path(std::string_view text) {
  static const auth::Gate gate(signer(),
                               {signer().sign({{"role", "anon"}}), signer().sign({{"role", "service_role"}})});
  auto frame = realtime::read_frame(text);
  if (!frame) return;
  // TENVRA_FUZZ_CRASHES_ONLY=1 leaves out this contract, to see what a missing cap leads to.
  static const bool crashes_only = std::getenv("TENVRA_FUZZ_CRASHES_ONLY") != nullptr;
  if (!crashes_only && util::json_nesting_depth(text) > kMaxDepth)
    throw std::logic_error("a frame nested past the cap was accepted");
  if (frame->event == "phx_join") {
    long next_id = 1001;
    try {
      auto bindings = realtime::read_bindings(frame->payload, next_id);
      if (realtime::bindings_reply(bindings).size() != bindings.size())
        throw std::logic_error("the join reply lost bindings");
    } catch (const std::invalid_argument&) {
    }
  }
  if (frame->event == "phx_join" || frame->event == "access_token") {
    auto token = realtime::access_token_of(frame->payload);
    auto who = gate.from_token(token);
    if (who && who->role != "anon" && who->role != "service_role" && who->role != "authenticated")
      throw std::logic_error("the gate let an unknown role through");
  }
}

struct Job {
  std::string_view text;
  std::string failure;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  try {
    session_path(job->text);
  } catch (const std::logic_error& e) {
    job->failure = e.what();
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Job job{std::string_view(reinterpret_cast<const char*>(data), size), {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, run_job, &job) != 0) __builtin_trap();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  if (!job.failure.empty()) {
    fprintf(stderr, "Misbehaviour: %s\n", job.failure.c_str());
    __builtin_trap();
  }
  return 0;
}

namespace {

// Where a JSON value of `text` starting at `from` ends (one past it), reading it as JSON would.
std::size_t value_end(std::string_view text, std::size_t from) {
  std::size_t i = from, depth = 0;
  bool in_string = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (depth == 0) return i + 1;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (depth == 0 && (c == ',' || c == ':' || c == ' ')) {
      return i;
    }
  }
  return i;
}

// Where the input's JSON values start (whole values, so wrapping one keeps the text valid).
std::vector<std::size_t> value_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  bool in_string = false, value_next = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (value_next && c != ' ') {
      starts.push_back(i);
      value_next = false;
    }
    if (c == '"') in_string = true;
    if (c == '[' || c == ',' || c == ':') value_next = true;
  }
  return starts;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::mt19937 rng(seed);
  if (size < 2 || rng() % 4 != 0 || max_size <= size + 2) return LLVMFuzzerMutate(data, size, max_size);
  // Wrap a span in `count` pairs of brackets of one kind: mostly a whole value, sometimes any span.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t from = rng() % size, to = from + 1 + rng() % (size - from);
  if (rng() % 4 != 0) {
    auto starts = value_starts(text);
    if (!starts.empty()) {
      from = starts[rng() % starts.size()];
      to = std::max(from + 1, value_end(text, from));
    }
  }
  to = std::min(to, size);
  std::size_t room = (max_size - size) / 2;
  std::size_t count = 1 + rng() % std::min<std::size_t>(room, 1 + (rng() % 2 ? 16 : 20000));
  bool square = rng() % 2;
  std::string out(text.substr(0, from));
  for (std::size_t i = 0; i < count; ++i) out += square ? "[" : "{\"a\":";
  out.append(text.substr(from, to - from));
  out.append(count, square ? ']' : '}');
  out.append(text.substr(to));
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
