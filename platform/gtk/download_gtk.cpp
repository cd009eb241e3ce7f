/*
 * Follows each download WebKit starts in one of the application's windows and reports it to that
 * window's ao_baixar handler twice: once to approve it and maybe pick its path, once when it ends.
 * conectar_downloads wires the context's signal. acompanhar finds the window whose web view
 * started the download and attaches three handlers that share one Acompanhamento. The failed
 * handler only sets a flag, which the finished handler reads to tell success.
 */
#include "platform/gtk/download_gtk.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include "platform/aplicacao.hpp"
#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/gtk/gobjeto.hpp"
#include "platform/gtk/janela_gtk.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/gtk/webview_gtk.hpp"
#include "platform/webview.hpp"

namespace plataforma::gtk {

namespace {

// One download from the window that started it to its end.
struct Acompanhamento {
    AplicacaoGtk* app;
    std::function<bool(Aplicacao&, EventoDownload&)> ao_baixar;
    std::string url;
    bool falhou = false;
};

// Where WebKit itself would save the file: the XDG download folder, else home.
std::string destino_proposto(const char* sugerido) {
    const char* pasta = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (!pasta) pasta = g_get_home_dir();
    // A null folder becomes an empty path, so the result is just the suggested name;
    // "/home/u/Downloads" with "a.pdf" gives "/home/u/Downloads/a.pdf".
    return (std::filesystem::path(pasta ? pasta : "") / (sugerido ? sugerido : "")).string();
}

void acompanhar(AplicacaoGtk& app, WebKitDownload* download) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    if (!view) return;
    JanelaGtk* origem = nullptr;
    for (const auto& j : app.janelas()) {
        // There is no break: if two windows held the same view, the last match would win.
        if (j->webview_gtk().view() == view) origem = j.get();
    }
    // Downloads from a view of no known window, or from a window without a handler, get no
    // handlers attached here.
    if (!origem || !origem->config().ao_baixar) return;

    auto estado = std::make_shared<Acompanhamento>();
    estado->app = &app;
    estado->ao_baixar = origem->config().ao_baixar;
    estado->url = texto_ou_vazio(webkit_uri_request_get_uri(webkit_download_get_request(download)));

    // The handlers live as long as the download, which may outlive its window.
    conectar(download, "decide-destination", [estado](WebKitDownload* d, gchar* sugerido) -> gboolean {
        EventoDownload ev{EventoDownload::Tipo::Pedido, estado->url, destino_proposto(sugerido), false};
        // Returning TRUE after cancelling marks the destination as decided, so no other handler is
        // asked.
        if (!estado->ao_baixar(*estado->app, ev)) {
            webkit_download_cancel(d);
            return TRUE;
        }
        webkit_download_set_destination(
            d, ev.caminho ? ev.caminho->c_str() : destino_proposto(sugerido).c_str());
        return TRUE;
    });
    conectar(download, "failed", [estado](WebKitDownload*, GError*) { estado->falhou = true; });
    conectar(download, "finished", [estado](WebKitDownload* d) {
        // A failed download also ends in finished, so success is read from the flag the failed
        // handler set.
        EventoDownload ev{EventoDownload::Tipo::Fim, estado->url, std::nullopt, !estado->falhou};
        if (ev.ok) {
            // The path is reported only on success.
            if (const char* destino = webkit_download_get_destination(d)) ev.caminho = destino;
        }
        estado->ao_baixar(*estado->app, ev);
    });
}

}  // namespace

void conectar_downloads(AplicacaoGtk& app, WebKitWebContext* contexto) {
    conectar(contexto, "download-started",
             [&app](WebKitWebContext*, WebKitDownload* download) { acompanhar(app, download); });
}

}  // namespace plataforma::gtk
