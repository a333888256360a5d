// A value guarded by its own mutex, for state shared between threads.
#pragma once

#include <mutex>

namespace fw {

// `with` holds the lock only for the given step.
template <class T>
class Guarded {
 public:
  template <class F>
  auto with(F&& step) {
    std::lock_guard lock(mutex_);
    return step(value_);
  }
  std::mutex& mutex() { return mutex_; }
  T& unsafe_value() { return value_; }  // only while mutex() is held by the caller

 private:
  std::mutex mutex_;
  T value_{};
};

}  // namespace fw
