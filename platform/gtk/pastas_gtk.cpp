/*
 * Works out the per-user folders of the GTK application. Configuration, data and cache each become
 * GLib's XDG base folder joined with the configured identifier, and yield an error when that
 * cannot be done. Downloads fall back from the XDG downloads folder to Downloads under the home
 * folder.
 */
#include "platform/gtk/aplicacao_gtk.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace plataforma::gtk {

namespace {

std::string pasta_xdg(const char* base, const std::string& identificador,
                      velkora::Resultado<std::string>* falha, const char* o_que) {
    // A missing or relative base and an empty identifier all count as failure. The error goes out
    // through falha, and the empty string returned is not meant for use.
    if (!base || !g_path_is_absolute(base) || identificador.empty()) {
        *falha = velkora::erro(std::string("não foi possível determinar a pasta de ") + o_que);
        return {};
    }
    return (std::filesystem::path(base) / identificador).string();
}

}  // namespace

velkora::Resultado<std::string> AplicacaoGtk::pasta_config() {
    // r starts as a success, so it turns false only when pasta_xdg writes an error into it.
    velkora::Resultado<std::string> r = std::string();
    auto p = pasta_xdg(g_get_user_config_dir(), m_config.identificador, &r, "configuração");
    if (!r) return r;
    return p;
}

velkora::Resultado<std::string> AplicacaoGtk::pasta_dados() {
    velkora::Resultado<std::string> r = std::string();
    auto p = pasta_xdg(g_get_user_data_dir(), m_config.identificador, &r, "dados");
    if (!r) return r;
    return p;
}

std::optional<std::string> AplicacaoGtk::pasta_downloads() {
    if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); d && *d) return std::string(d);
    const char* home = g_get_home_dir();
    if (!home || !*home) return std::nullopt;
    return (std::filesystem::path(home) / "Downloads").string();
}

velkora::Resultado<std::string> AplicacaoGtk::pasta_cache() {
    velkora::Resultado<std::string> r = std::string();
    auto p = pasta_xdg(g_get_user_cache_dir(), m_config.identificador, &r, "cache");
    if (!r) return r;
    return p;
}

}  // namespace plataforma::gtk
