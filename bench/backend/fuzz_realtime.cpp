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

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::mt19937 rng(seed);
  if (size < 2 || rng() % 4 != 0 || max_size <= size + 2) return LLVMFuzzerMutate(data, size, max_size);
  // Wrap the span [from, to) in `count` pairs of brackets of one kind.
  std::size_t from = rng() % size, to = from + 1 + rng() % (size - from);
  std::size_t room = (max_size - size) / 2;
  std::size_t count = 1 + rng() % std::min<std::size_t>(room, 1 + (rng() % 2 ? 16 : 20000));
  bool square = rng() % 2;
  std::string out(reinterpret_cast<const char*>(data), from);
  for (std::size_t i = 0; i < count; ++i) out += square ? "[" : "{\"a\":";
  out.append(reinterpret_cast<const char*>(data) + from, to - from);
  out.append(count, square ? ']' : '}');
  out.append(reinterpret_cast<const char*>(data) + to, size - to);
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
