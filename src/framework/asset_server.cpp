#include "framework/asset_server.h"

#include <libsoup/soup.h>

#include "framework/gobject_ptr.h"

#include <future>
#include <string_view>
#include <thread>
#include <utility>

namespace fw {

struct AssetServer::Impl {
  const AssetTable& table;
  std::vector<RelayRoute> relays;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  SoupServer* server = nullptr;
  std::thread thread;

  Impl(const AssetTable& t, std::vector<RelayRoute> r) : table(t), relays(std::move(r)) {}

  // Runs once the request's headers are in, before any of its body is read. The server only
  // hands out pages: a request of any other method is answered and its connection closed at
  // once, so a body sent with it is never read (the server would otherwise read and keep it
  // whatever the answer); a body sent with a read is dropped as it arrives. A relay's path has
  // an early check of its own, which libsoup picks over this one.
  static void screen(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
    if (reads_only(soup_server_message_get_method(msg))) {
      soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
      return;
    }
    refuse_and_close(msg);
  }

  static void refuse_and_close(SoupServerMessage* msg) {
    static constexpr std::string_view kRefusal =
        "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    auto socket = GObjectPtr<GSocket>::ref(soup_server_message_get_socket(msg));
    GObjectPtr<GIOStream> connection(soup_server_message_steal_connection(msg));
    if (!connection) return;
    GOutputStream* out = g_io_stream_get_output_stream(connection.get());
    g_output_stream_write_all(out, kRefusal.data(), kRefusal.size(), nullptr, nullptr, nullptr);
    if (socket) g_socket_shutdown(socket.get(), FALSE, TRUE, nullptr);
    Lingering::start(std::move(connection));
  }

  // Closing a socket with unread data in it resets the connection, and a reset makes the client
  // throw away the answer it had not read yet. So after the refusal the rest of what the client
  // sends is read into one small buffer and dropped, until it stops, for a moment or a bounded
  // amount at most, and only then is the connection closed.
  struct Lingering {
    static constexpr gsize kMaxDropped = 64u << 20;
    static constexpr guint kMaxMs = 2000;
    GObjectPtr<GIOStream> connection;
    GObjectPtr<GCancellable> cancel{g_cancellable_new()};
    GSource* timer = nullptr;
    gsize dropped = 0;
    char buffer[64 * 1024];

    static void start(GObjectPtr<GIOStream> connection) {
      auto* self = new Lingering;
      self->connection = std::move(connection);
      self->timer = g_timeout_source_new(kMaxMs);
      g_source_set_callback(
          self->timer,
          [](gpointer c) {
            g_cancellable_cancel(static_cast<GCancellable*>(c));
            return G_SOURCE_REMOVE;
          },
          g_object_ref(self->cancel.get()), g_object_unref);
      g_source_attach(self->timer, g_main_context_get_thread_default());
      self->read_more();
    }

    void read_more() {
      g_input_stream_read_async(g_io_stream_get_input_stream(connection.get()), buffer, sizeof buffer,
                                G_PRIORITY_DEFAULT, cancel.get(), &Lingering::on_read, this);
    }

    static void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
      auto* self = static_cast<Lingering*>(data);
      gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
      if (n > 0 && (self->dropped += static_cast<gsize>(n)) < kMaxDropped) return self->read_more();
      g_source_destroy(self->timer);
      g_source_unref(self->timer);
      g_io_stream_close(self->connection.get(), nullptr, nullptr);
      delete self;
    }
  };

  static bool reads_only(const char* method) {
    return method == SOUP_METHOD_GET || method == SOUP_METHOD_HEAD;
  }

  static void handle(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
    if (!reads_only(soup_server_message_get_method(msg))) return;  // answered by screen()
    auto* self = static_cast<Impl*>(data);
    // The raw path, still percent-encoded: the table's resolution does its own decoding.
    const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
    auto asset = self->table.serve(path ? path : "/");
    if (!asset) {
      soup_server_message_set_status(msg, SOUP_STATUS_NOT_FOUND, nullptr);
      return;
    }
    auto* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    auto* bytes = new std::vector<std::uint8_t>(std::move(asset->bytes));
    GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                              [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, bytes);
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    soup_message_headers_set_content_type(headers, asset->content_type.c_str(), nullptr);
    soup_message_body_append_bytes(soup_server_message_get_response_body(msg), body);
    g_bytes_unref(body);
  }

  void run(unsigned port, std::promise<std::string>& bound) {
    g_main_context_push_thread_default(context);
    server = soup_server_new("server-header", "Tarvo", nullptr);
    soup_server_add_early_handler(server, nullptr, &Impl::screen, this, nullptr);
    soup_server_add_handler(server, nullptr, &Impl::handle, this, nullptr);
    for (const auto& relay : relays) install_relay(server, relay);
    GError* error = nullptr;
    if (!soup_server_listen_local(server, port, static_cast<SoupServerListenOptions>(0), &error)) {
      bound.set_value(error ? error->message : "cannot listen");
      if (error) g_error_free(error);
      g_main_context_pop_thread_default(context);
      return;
    }
    bound.set_value("");
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  }
};

AssetServer::AssetServer(const AssetTable& table, std::vector<RelayRoute> relays)
    : impl_(std::make_unique<Impl>(table, std::move(relays))) {
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
}

AssetServer::~AssetServer() {
  if (impl_->thread.joinable()) {
    g_main_loop_quit(impl_->loop);
    impl_->thread.join();
  }
  if (impl_->server) g_object_unref(impl_->server);
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

std::string AssetServer::start(unsigned port) {
  std::promise<std::string> bound;
  auto result = bound.get_future();
  impl_->thread = std::thread([this, port, &bound] { impl_->run(port, bound); });
  std::string error = result.get();
  if (!error.empty()) impl_->thread.join();
  return error;
}

}  // namespace fw
