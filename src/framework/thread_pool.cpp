/*
 * Runs queued tasks on a fixed set of threads, starting them in the order they were queued, with
 * one mutex guarding both the queue and the stop flag.
 */
#include "framework/thread_pool.h"

#include <cstdio>
#include <exception>

namespace fw {

ThreadPool::ThreadPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Stopping alone does not end the loop: tasks still queued run before the destructor's join
      // returns.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "task: %s\n", e.what());
    }
  }
}

ThreadPool& worker_pool() {
  // hardware_concurrency may answer 0, so 4 is the floor.
  static ThreadPool pool(std::max(4u, std::thread::hardware_concurrency()));
  return pool;
}

ThreadPool& blocking_pool() {
  static ThreadPool pool(16);
  return pool;
}

}  // namespace fw
