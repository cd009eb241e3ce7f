/*
 * Opens URLs and reveals files through GIO. abrir_padrao queues a launch of the URL's default
 * handler onto the main loop. revelar_arquivo asks the file manager over D-Bus to show the item
 * and, when that call fails, opens the enclosing folder with its default application. A heap
 * Revelacao carries the path and the completion callback through these asynchronous steps; it is
 * released as a raw pointer and taken back by the callback, so feito runs once on every path.
 */
#include "platform/gtk/aplicacao_gtk.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace plataforma::gtk {

// Returns as soon as the launch is queued, so a failed launch is not reported; ErroG frees the
// error. The URL is captured by copy because the launch runs later.
bool AplicacaoGtk::abrir_padrao(const std::string& url) {
    return no_principal([url] {
        GError* e = nullptr;
        g_app_info_launch_default_for_uri(url.c_str(), nullptr, &e);
        ErroG erro(e);
    });
}

namespace {

// One reveal on its way: the file manager first, then the folder's default application.
struct Revelacao {
    std::string caminho;
    std::function<void(bool)> feito;
};

// A path that is not a directory opens its parent: "/home/u/a.txt" opens "/home/u".
void abrir_pasta(std::unique_ptr<Revelacao> r) {
    auto pasta = std::filesystem::is_directory(r->caminho) ? std::filesystem::path(r->caminho)
                                                           : std::filesystem::path(r->caminho).parent_path();
    TextoG uri_pasta(g_filename_to_uri(pasta.c_str(), nullptr, nullptr));
    if (!uri_pasta) return r->feito(false);
    g_app_info_launch_default_for_uri_async(
        uri_pasta.get(), nullptr, nullptr,
        [](GObject*, GAsyncResult* res, gpointer p) noexcept {
            // Takes back ownership of the Revelacao released below.
            std::unique_ptr<Revelacao> r(static_cast<Revelacao*>(p));
            GError* e = nullptr;
            const bool aberto = g_app_info_launch_default_for_uri_finish(res, &e);
            ErroG erro(e);
            r->feito(aberto);
        },
        r.release());
}

}  // namespace

void AplicacaoGtk::revelar_arquivo(const std::string& caminho, std::function<void(bool)> feito) {
    auto r = std::make_unique<Revelacao>(Revelacao{caminho, std::move(feito)});
    TextoG uri(g_filename_to_uri(caminho.c_str(), nullptr, nullptr));
    if (!uri) return r->feito(false);
    GDBusConnection* bus = barramento();
    if (!bus) return abrir_pasta(std::move(r));
    // The item list is null-terminated for the "as" argument, and the second argument is an empty
    // startup id. NO_AUTO_START does not launch a file manager that is not already running, and
    // the call gives up after 2000 ms.
    const char* itens[] = {uri.get(), nullptr};
    // Asynchronous: a slow or stuck file manager must not freeze the window.
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", itens, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000,
        nullptr,
        [](GObject* origem, GAsyncResult* res, gpointer p) noexcept {
            std::unique_ptr<Revelacao> r(static_cast<Revelacao*>(p));
            GError* e = nullptr;
            VarianteG v(g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), res, &e));
            ErroG erro(e);
            // Any reply counts as shown; an error, whether a missing owner or a timeout, falls
            // through to the folder.
            if (v) return r->feito(true);
            // No file manager on the bus: open the enclosing folder instead.
            abrir_pasta(std::move(r));
        },
        r.release());
}

}  // namespace plataforma::gtk
