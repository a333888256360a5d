#include "framework/scheme_response.h"

#include <libsoup/soup.h>

#include "framework/gobject_ptr.h"

namespace fw {
namespace {

// Hands the bytes to GLib without copying them; GLib frees them with the response.
GBytes* bytes_of(Bytes data) {
  auto* owned = new Bytes(std::move(data));
  return g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
                           const std::string& allow_origin) {
  GBytes* bytes = bytes_of(std::move(body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
  g_bytes_unref(bytes);
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Setting the header map replaces the content type set above; the page reads it to tell a
  // JSON answer from bytes.
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  if (!allow_origin.empty()) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "content-type, x-filename, x-dir, x-token, x-length, x-upload, x-offset");
  }
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // The response takes over the header map.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_scheme_text(WebKitURISchemeRequest* request, int status, const std::string& text,
                        const std::string& allow_origin) {
  finish_scheme_request(request, status, "text/plain; charset=utf-8", Bytes(text.begin(), text.end()), allow_origin);
}

}  // namespace fw
