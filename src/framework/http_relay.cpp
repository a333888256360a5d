/*
 * Lets a page POST to a path on a local libsoup server and have the body sent on to one fixed
 * target, whose reply comes back as the answer. An early handler judges the headers; a request it
 * passes reaches the main handler with its body, is paused and goes out through a shared session.
 * From there one heap-allocated state object travels through the asynchronous callbacks, each
 * taking ownership back from the raw pointer, until an answer is set and the message unpaused.
 */
#include "framework/http_relay.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/gobject_ptr.h"

namespace fw {

// Returns the status to refuse or answer with, or 0 to let the body be read. The target is checked
// first, so a GET tells a configured route (204) from one without a target (404) and is never
// forwarded.
unsigned relay_answer_before_body(const RelayRoute& route, std::string_view method, std::string_view content_type,
                                  std::optional<std::uint64_t> content_length, std::optional<std::string_view> origin) {
  if (route.target.empty()) return SOUP_STATUS_NOT_FOUND;
  if (method == "GET" || method == "HEAD") return SOUP_STATUS_NO_CONTENT;
  if (method != "POST") return SOUP_STATUS_METHOD_NOT_ALLOWED;
  // A request without an Origin header passes; one that is present must equal a listed origin
  // exactly.
  if (origin && std::find(route.origins.begin(), route.origins.end(), *origin) == route.origins.end()) return SOUP_STATUS_FORBIDDEN;
  if (content_type != route.request_type) return SOUP_STATUS_UNSUPPORTED_MEDIA_TYPE;
  // A body of unknown length would have to be read to be measured.
  if (!content_length) return SOUP_STATUS_LENGTH_REQUIRED;
  // The limit itself is allowed: with max_request 1000, a length of 1000 passes and 1001 gets 413.
  if (*content_length > route.max_request) return SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE;
  return 0;
}

bool valid_relay_target(std::string_view url) {
  GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) && host && *host;
  g_uri_unref(uri);
  return ok;
}

namespace {

// The route and the one session that forwards its requests, owned by the server's handler.
struct Relay {
  RelayRoute route;
  GObjectPtr<SoupSession> session;

  SoupSession* client() {
    // Made on the server's thread, whose main context the session then belongs to.
    if (!session) session = GObjectPtr<SoupSession>(soup_session_new_with_options("timeout", route.timeout_seconds, nullptr));
    return session.get();
  }
};

// One request being forwarded: the paused message, the upstream exchange and the reply so far.
struct Forward {
  Relay* relay;
  GObjectPtr<SoupServerMessage> msg;
  GObjectPtr<SoupMessage> upstream;
  GObjectPtr<GInputStream> stream;
  std::string reply;
};

// Ends a forward: unpausing lets the server send the reply, and the state is freed on return. Each
// path after the pause must come here, or the client keeps waiting. The body is copied because the
// caller's string does not outlive the exchange.
void answer(std::unique_ptr<Forward> f, unsigned status, const char* type = nullptr, const std::string& body = {}) {
  soup_server_message_set_status(f->msg.get(), status, nullptr);
  if (type) soup_server_message_set_response(f->msg.get(), type, SOUP_MEMORY_COPY, body.data(), body.size());
  soup_server_message_unpause(f->msg.get());
}

// The authority could not be reached or stopped answering: a gateway's failure, which the page
// tells apart from the authority's own answers.
void answer_failure(std::unique_ptr<Forward> f, GError* error) {
  // Must be read before the error is freed. A timeout becomes 504, other failures such as a
  // refused connection 502.
  bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
  g_error_free(error);
  answer(std::move(f), timed_out ? SOUP_STATUS_GATEWAY_TIMEOUT : SOUP_STATUS_BAD_GATEWAY);
}

void finish_reply(std::unique_ptr<Forward> f) {
  auto* headers = soup_message_get_response_headers(f->upstream.get());
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  unsigned status = soup_message_get_status(f->upstream.get());
  // Moved out first, because `f` is given away in the call below. The type string stays valid
  // there, since the upstream message lives until `answer` returns.
  std::string body = std::move(f->reply);
  answer(std::move(f), status, type ? type : "application/octet-stream", body);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Forward> f(static_cast<Forward*>(data));
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!chunk) return answer_failure(std::move(f), error);
  gsize size = 0;
  auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  f->reply.append(bytes, size);
  g_bytes_unref(chunk);
  // Counts bytes actually received, so it also covers replies that declare no length. With
  // max_reply 20000, a first chunk of 16384 passes; a second of 16384 makes 32768 and yields 502,
  // with nothing partial sent.
  if (f->reply.size() > f->relay->route.max_reply) return answer(std::move(f), SOUP_STATUS_BAD_GATEWAY);
  if (size == 0) return finish_reply(std::move(f));
  // Fetched before the call, since argument order is unspecified and `release` empties `f`.
  GInputStream* stream = f->stream.get();
  g_input_stream_read_bytes_async(stream, 16384, G_PRIORITY_DEFAULT, nullptr, on_read, f.release());
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Forward> f(static_cast<Forward*>(data));
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (!stream) return answer_failure(std::move(f), error);
  f->stream = GObjectPtr<GInputStream>(stream);
  auto* headers = soup_message_get_response_headers(f->upstream.get());
  // A declared length over the limit is refused before any of the body is read.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > f->relay->route.max_reply) {
    return answer(std::move(f), SOUP_STATUS_BAD_GATEWAY);
  }
  g_input_stream_read_bytes_async(stream, 16384, G_PRIORITY_DEFAULT, nullptr, on_read, f.release());
}

// Answers `status` on the connection itself and closes it: the server would otherwise read the
// whole announced body before answering, which is what a refusal must not wait for.
void refuse_and_close(SoupServerMessage* msg, unsigned status) {
  GIOStream* io = soup_server_message_steal_connection(msg);
  if (!io) return;
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  g_output_stream_write_all(g_io_stream_get_output_stream(io), head.data(), head.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(io, nullptr, nullptr);
  g_object_unref(io);
}

// Runs once the headers are in: refuses what must not be read before its body arrives.
void early_check(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
  auto* relay = static_cast<Relay*>(data);
  auto* headers = soup_server_message_get_request_headers(msg);
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  std::optional<std::uint64_t> length;
  // Chunked bodies leave the length unset, which leads to 411.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
    length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  const char* origin = soup_message_headers_get_one(headers, "Origin");
  unsigned status = relay_answer_before_body(relay->route, soup_server_message_get_method(msg), type ? type : "", length,
                                             origin ? std::optional<std::string_view>(origin) : std::nullopt);
  // Status 0 does nothing here, so the server reads on and calls `forward`.
  if (status == SOUP_STATUS_NO_CONTENT) soup_server_message_set_status(msg, status, nullptr);
  else if (status) refuse_and_close(msg, status);
}

void forward(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
  auto* relay = static_cast<Relay*>(data);
  // The early check answered already.
  if (soup_server_message_get_status(msg) != 0) return;
  auto* request = soup_server_message_get_request_body(msg);
  GBytes* body = soup_message_body_flatten(request);
  // Measures the body that really arrived, whatever length the headers announced.
  if (g_bytes_get_size(body) > relay->route.max_request) {
    g_bytes_unref(body);
    soup_server_message_set_status(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, nullptr);
    return;
  }
  auto f = std::make_unique<Forward>();
  f->relay = relay;
  f->msg = GObjectPtr<SoupServerMessage>::ref(msg);
  f->upstream = GObjectPtr<SoupMessage>(soup_message_new(SOUP_METHOD_POST, relay->route.target.c_str()));
  if (!f->upstream) {
    g_bytes_unref(body);
    soup_server_message_set_status(msg, SOUP_STATUS_BAD_GATEWAY, nullptr);
    return;
  }
  soup_message_set_request_body_from_bytes(f->upstream.get(), relay->route.request_type.c_str(), body);
  g_bytes_unref(body);
  // Without the pause the server would answer as soon as this handler returns, before the upstream
  // reply exists.
  soup_server_message_pause(msg);
  SoupMessage* upstream = f->upstream.get();
  soup_session_send_async(relay->client(), upstream, G_PRIORITY_DEFAULT, nullptr, on_sent, f.release());
}

}  // namespace

void install_relay(SoupServer* server, const RelayRoute& route) {
  auto* relay = new Relay{route, {}};
  soup_server_add_early_handler(server, route.path.c_str(), early_check, relay, nullptr);
  // Both handlers share one relay, so only this registration gets a destroy function; a second
  // would delete it twice.
  soup_server_add_handler(server, route.path.c_str(), forward, relay, [](gpointer p) { delete static_cast<Relay*>(p); });
}

}  // namespace fw
