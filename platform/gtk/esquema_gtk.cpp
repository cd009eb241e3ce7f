/*
 * Serves the program's own URI scheme from a lookup in the platform configuration.
 * registrar_esquema installs servir as the scheme's handler, with the configuration as its user
 * data, then marks the scheme secure and CORS-enabled. For each request servir asks recurso_local
 * for the path's resource. It answers with status 200, the resource's body and content type, and
 * an optional Content-Security-Policy header.
 */
#include "platform/gtk/esquema_gtk.hpp"

#include <libsoup/soup.h>

#include "base/handle.hpp"
#include "platform/gtk/gobjeto.hpp"

namespace plataforma::gtk {

namespace {

using CabecalhosSoup = velkora::Handle<SoupMessageHeaders, soup_message_headers_unref>;

void servir(WebKitURISchemeRequest* pedido, gpointer dados) noexcept {
    const auto& config = *static_cast<const ConfigPlataforma*>(dados);
    const char* caminho = webkit_uri_scheme_request_get_path(pedido);
    RecursoLocal recurso =
        config.recurso_local ? config.recurso_local(caminho ? caminho : "") : RecursoLocal{};
    // The bytes keep the text without a copy and free it with the stream.
    // Out of memory ends the process here, as in GLib itself.
    // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new)
    auto* texto = new std::string(std::move(recurso.corpo));
    BytesG corpo(g_bytes_new_with_free_func(
        texto->data(), texto->size(), [](gpointer p) noexcept { delete static_cast<std::string*>(p); },
        texto));
    // tomar, because the new stream's reference is already owned here and Ref drops it when servir
    // returns.
    auto fluxo = Ref<GInputStream>::tomar(g_memory_input_stream_new_from_bytes(corpo.get()));
    auto r = Ref<WebKitURISchemeResponse>::tomar(
        webkit_uri_scheme_response_new(fluxo.get(), static_cast<gint64>(g_bytes_get_size(corpo.get()))));
    webkit_uri_scheme_response_set_status(r.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(r.get(), recurso.tipo.c_str());
    CabecalhosSoup cab(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    if (recurso.csp) soup_message_headers_append(cab.get(), "Content-Security-Policy", recurso.csp->c_str());
    // The response takes the headers over.
    webkit_uri_scheme_response_set_http_headers(r.get(), cab.release());
    webkit_uri_scheme_request_finish_with_response(pedido, r.get());
}

}  // namespace

void registrar_esquema(WebKitWebContext* contexto, const ConfigPlataforma& config) {
    // The const_cast only fits the gpointer parameter; servir reads the configuration back as
    // const.
    webkit_web_context_register_uri_scheme(contexto, kEsquema, servir, const_cast<ConfigPlataforma*>(&config),
                                           nullptr);
    WebKitSecurityManager* seg = webkit_web_context_get_security_manager(contexto);
    webkit_security_manager_register_uri_scheme_as_secure(seg, kEsquema);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seg, kEsquema);
}

}  // namespace plataforma::gtk
