#include "platform/gtk/aplicacao_gtk.hpp"

#include <glib.h>

#include <filesystem>
#include <string>

#include "base/arquivos.hpp"
#include "platform/inicio_sistema.hpp"

namespace plataforma::gtk {

namespace {

// Desktop-entry quoting for one Exec argument.
std::string citar_exec(const std::string& arg) {
    std::string r = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
        if (c == '%') r += '%';
        r += c;
    }
    return r + "\"";
}

// Named after the identifier, like the installed desktop entry it stands for.
std::filesystem::path arquivo_autostart(const std::string& identificador) {
    return std::filesystem::path(g_get_user_config_dir()) / "autostart" / (identificador + ".desktop");
}
}  // namespace

bool AplicacaoGtk::definir_inicio_automatico(bool ligado) {
    auto arquivo = arquivo_autostart(m_config.identificador);
    if (!ligado) {
        std::error_code ec;
        std::filesystem::remove(arquivo, ec);
        return !ec;
    }
    std::string exec = citar_exec(velkora::executavel_atual());
    if (m_ligacoes.inicio_sistema) {
        for (const auto& a : m_ligacoes.inicio_sistema->args) exec += " " + citar_exec(a);
    }
    std::string conteudo = "[Desktop Entry]\nType=Application\nName=" + m_config.nome_pacote +
                           "\nExec=" + exec + "\nIcon=" + m_config.identificador +
                           "\nX-GNOME-Autostart-enabled=true\nTerminal=false\n";
    auto tmp = arquivo;
    tmp += ".tmp";
    // The desktop runs what this file says at every login: whatever the file-creation mask, no
    // one but its owner may change it.
    constexpr mode_t kEntradaDesktop = 0644;
    return velkora::gravar_atomico(arquivo.string(), tmp.string(), conteudo, kEntradaDesktop).ok();
}

bool AplicacaoGtk::inicio_automatico() {
    // An entry the desktop's own settings switched off is there but off, as is one that is no
    // regular file to read.
    const auto conteudo = velkora::ler_arquivo(arquivo_autostart(m_config.identificador).string());
    return conteudo && entrada_inicio_ligada(*conteudo);
}

}  // namespace plataforma::gtk
