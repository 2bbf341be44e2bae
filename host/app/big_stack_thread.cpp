/*
 * Runs a callable on a new POSIX thread with a chosen stack size and blocks until it ends. A small
 * holder owns the thread attributes, and trampoline adapts the callable to the C signature that
 * pthread_create takes.
 */
#include "app/big_stack_thread.hpp"

#include <pthread.h>

namespace tenvra::app {
namespace {

// std::thread cannot choose its stack size, hence POSIX threads here.
class ThreadAttributes {
 public:
  ThreadAttributes() { ok_ = pthread_attr_init(&attr_) == 0; }
  ~ThreadAttributes() {
    // Only attributes that were initialised may be destroyed.
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  bool setStack(std::size_t bytes) { return ok_ && pthread_attr_setstacksize(&attr_, bytes) == 0; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_ = false;
};

// `work` has to catch its own exceptions: there is no caller on this thread to receive them.
void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) {
  ThreadAttributes attributes;
  if (!attributes.setStack(stackBytes)) return false;
  pthread_t thread{};
  // The thread gets only the address of `work`, which stays valid because the join below comes
  // before the return. The const removed here for the void pointer is put back in trampoline.
  if (pthread_create(&thread, attributes.get(), trampoline, const_cast<std::function<void()>*>(&work)) != 0)
    return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace tenvra::app
