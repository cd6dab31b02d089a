/*
 * Answers WebKit's requests for the application's scheme from memory. Each request passes the
 * origin check, then the resource handler looks up its path, and the bytes found go out as a
 * stream with status 200. Every other outcome ends in the same not-found error, so each request is
 * finished exactly once.
 */
#include "lib/shell/linux/asset_scheme.hpp"

#include <string>
#include <utility>

#include "lib/shell/app_origin.hpp"

namespace vv::gtk {
namespace {

constexpr std::pair<const char*, const char*> kFrameRefusal[] = {
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy", "frame-ancestors 'none'"},
};

struct SchemeData {
  ResourceHandler resource;
};

void fail(WebKitURISchemeRequest* request) {
  // WebKit copies the error while finishing the request, so it is still owned and freed here.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const ResourceHandler& resource = static_cast<SchemeData*>(data)->resource;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!uri || !is_app_origin(uri)) return fail(request);
  // An empty handler counts as having no file, and a missing path is looked up as the empty
  // string.
  auto served = resource ? resource(path ? path : "") : std::nullopt;
  if (!served) return fail(request);

  // The size is read before the move below, which leaves served->bytes unspecified.
  const gsize size = served->bytes.size();
  auto* bytes = new std::string(std::move(served->bytes));
  // The body points into the heap string without copying it. The pointer is taken after the move
  // because a short string keeps its characters inside the object itself. The string is deleted
  // when the last reference to the body goes, which the stream holds after the unref below.
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), size, [](gpointer owned) { delete static_cast<std::string*>(owned); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->media_type.c_str());
  // The same type as a header too, which is what the page's fetch() sees, and the headers that
  // keep the page out of any frame.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->media_type.c_str());
  for (const auto& [name, value] : kFrameRefusal) soup_message_headers_append(headers, name, value);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers over
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, ResourceHandler resource) {
  // WebKit keeps the SchemeData for later requests and deletes it through the last argument.
  webkit_web_context_register_uri_scheme(
      context, std::string(kAppScheme).c_str(), &serve, new SchemeData{std::move(resource)},
      [](gpointer data) { delete static_cast<SchemeData*>(data); });
}

}  // namespace vv::gtk
