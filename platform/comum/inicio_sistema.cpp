#include "platform/inicio_sistema.hpp"

#include <glib.h>

#include "base/handle.hpp"

namespace plataforma {

namespace {
using ChaveArquivo = velkora::Handle<GKeyFile, g_key_file_free>;

// A key that is missing or not a boolean counts as its default, as the desktop reads it.
bool booleano(GKeyFile* arquivo, const char* chave, bool padrao) {
    GError* erro = nullptr;
    const gboolean valor = g_key_file_get_boolean(arquivo, G_KEY_FILE_DESKTOP_GROUP, chave, &erro);
    if (erro) {
        g_error_free(erro);
        return padrao;
    }
    return valor != FALSE;
}
}  // namespace

bool entrada_inicio_ligada(std::string_view conteudo) {
    ChaveArquivo arquivo(g_key_file_new());
    if (!g_key_file_load_from_data(arquivo.get(), conteudo.data(), conteudo.size(), G_KEY_FILE_NONE,
                                   nullptr)) {
        return false;
    }
    if (!g_key_file_has_group(arquivo.get(), G_KEY_FILE_DESKTOP_GROUP)) return false;
    return !booleano(arquivo.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) &&
           booleano(arquivo.get(), "X-GNOME-Autostart-enabled", true);
}

}  // namespace plataforma
