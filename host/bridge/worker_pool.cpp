/*
 * Starts posted jobs in order of arrival on a fixed set of threads that share one locked queue.
 */
#include "bridge/worker_pool.hpp"

namespace tenvra::bridge {

WorkerPool::WorkerPool(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this](std::stop_token stop) { work(stop); });
}

WorkerPool::~WorkerPool() {
  for (auto& t : threads_) t.request_stop();
  ready_.notify_all();
  threads_.clear();  // joins; jobs still queued are dropped with the process
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::work(std::stop_token stop) {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // After a stop request this returns whether jobs remain, so a thread leaves only once it
      // finds the queue empty.
      if (!ready_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Run without the lock, so a slow job does not block post or the other threads.
    job();
  }
}

}  // namespace tenvra::bridge
