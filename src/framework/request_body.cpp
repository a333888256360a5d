#include "framework/request_body.h"

#include <algorithm>
#include <memory>
#include <new>

#include "framework/gobject_ptr.h"

namespace fw {
namespace {

// Large enough that a big body takes few turns of the main loop, small enough that the memory
// reserved ahead of the data stays modest.
constexpr std::size_t kChunk = std::size_t{1} << 20;

struct BodyRead {
  GObjectPtr<GInputStream> stream;
  std::size_t limit;
  BodyDone done;
  Bytes data;
  std::size_t filled = 0;
};

std::string too_large(std::size_t limit) {
  return "the request body is larger than " + std::to_string(limit) + " bytes";
}

void read_next(std::unique_ptr<BodyRead> read);

void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* error = nullptr;
  gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (count < 0) {
    std::string message = std::string("the request body could not be read: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    read->done(std::nullopt, message);
    return;
  }
  if (count == 0) {
    read->data.resize(read->filled);
    read->done(std::move(read->data), {});
    return;
  }
  read->filled += static_cast<std::size_t>(count);
  if (read->filled > read->limit) {
    read->done(std::nullopt, too_large(read->limit));
    return;
  }
  read_next(std::move(read));
}

void read_next(std::unique_ptr<BodyRead> read) {
  // One byte past the limit is enough to tell that a body is too large.
  std::size_t want = std::min(kChunk, read->limit + 1 - read->filled);
  try {
    read->data.resize(read->filled + want);
  } catch (const std::bad_alloc&) {
    read->done(std::nullopt, "the request body does not fit in memory");
    return;
  }
  auto* raw = read.release();
  g_input_stream_read_async(raw->stream.get(), raw->data.data() + raw->filled, want, G_PRIORITY_DEFAULT, nullptr,
                            on_chunk, raw);
}

}  // namespace

void read_body_async(GInputStream* stream, std::size_t limit, BodyDone done) {
  auto read = std::make_unique<BodyRead>(BodyRead{GObjectPtr<GInputStream>::ref(stream), limit, std::move(done), {}, 0});
  read_next(std::move(read));
}

}  // namespace fw
