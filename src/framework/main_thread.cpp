#include "framework/main_thread.h"

#include <glib.h>

#include <thread>

namespace fw {
namespace {

// Initialised on first use, so marking works from any static initialiser too.
std::thread::id& main_id() {
  static std::thread::id id;
  return id;
}

// Owns a queued step; the step runs at most once, and a step destroyed unrun tells its waiter.
struct QueuedStep {
  std::function<void()> step;
  std::shared_ptr<std::promise<void>> done;
  bool ran = false;
  ~QueuedStep() {
    if (done && !ran) done->set_exception(std::make_exception_ptr(ClosedChannel()));
  }
};

gboolean run_queued(gpointer data) {
  auto* q = static_cast<QueuedStep*>(data);
  q->ran = true;
  try {
    q->step();
    if (q->done) q->done->set_value();
  } catch (...) {
    if (q->done) q->done->set_exception(std::current_exception());
  }
  return G_SOURCE_REMOVE;
}

void destroy_queued(gpointer data) { delete static_cast<QueuedStep*>(data); }

// Always queued, never run in place: g_main_context_invoke would run the step on the calling
// thread whenever nobody owns the main context at that moment, and GTK work must stay on main.
void queue(QueuedStep* q) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_queued, q, destroy_queued);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace

void mark_main_thread() { main_id() = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_id(); }

void post_to_main(std::function<void()> step) {
  queue(new QueuedStep{std::move(step), nullptr});
}

namespace detail {
void run_on_main_blocking(std::function<void()> step) {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  queue(new QueuedStep{std::move(step), done});
  future.get();
}
}  // namespace detail

}  // namespace fw
