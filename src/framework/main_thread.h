// The one hand-off of work to the GTK main thread, where every window and web-view call must run.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

namespace fw {

// A step handed to the main thread that was dropped without running (the loop has ended).
struct ClosedChannel : std::runtime_error {
  ClosedChannel() : std::runtime_error("receiving on a closed channel") {}
};

// Marks the calling thread as the main thread; called once by the application at start.
void mark_main_thread();
bool on_main_thread();

// Queues `step` to run on the main thread and returns at once.
void post_to_main(std::function<void()> step);

namespace detail {
// Runs `step` on the main thread and waits; throws ClosedChannel when it was dropped.
void run_on_main_blocking(std::function<void()> step);
}

// Runs `step` on the main thread and waits for its result. On the main thread it runs directly.
template <class F>
auto run_on_main(F&& step) -> decltype(step()) {
  using R = decltype(step());
  if (on_main_thread()) return step();
  if constexpr (std::is_void_v<R>) {
    detail::run_on_main_blocking(std::forward<F>(step));
  } else {
    std::optional<R> result;
    detail::run_on_main_blocking([&] { result.emplace(step()); });
    return std::move(*result);
  }
}

}  // namespace fw
