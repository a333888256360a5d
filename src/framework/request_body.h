// Reading a request's body from its stream into memory, up to a limit, without blocking the
// main loop.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "framework/ipc.h"

namespace fw {

// The largest body a page may send in one call. A larger one is refused with an answer instead
// of being allowed to exhaust the process's memory.
inline constexpr std::size_t kMaxRequestBody = std::size_t{2} << 30;

// Called once, on the thread that runs the stream's main context: the whole body, or nothing
// and the failure text.
using BodyDone = std::function<void(std::optional<Bytes> body, std::string error)>;

// Reads `stream` to its end. A body longer than `limit` bytes fails without reading further.
void read_body_async(GInputStream* stream, std::size_t limit, BodyDone done);

}  // namespace fw
