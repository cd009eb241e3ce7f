#include "comandos/perfil.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/arquivos.hpp"
#include "comandos/estado.hpp"

namespace velkora {

Perfil ler_perfil(const std::string& caminho) { return ler_arquivo_perfil(caminho).perfil; }

LeituraPerfil ler_arquivo_perfil(const std::string& caminho) {
    const auto bytes = ler_arquivo(caminho);
    if (!bytes) {
        std::error_code ec;
        // Missing is a new profile; anything else that exists could not be read.
        const bool existe =
            std::filesystem::symlink_status(caminho, ec).type() != std::filesystem::file_type::not_found;
        return {Perfil{}, !ec && existe};
    }
    auto perfil = perfil_de_texto(*bytes);
    if (!perfil) return {Perfil{}, true};
    return {std::move(*perfil), false};
}

std::string caminho_perfil_ilegivel(const std::string& caminho) { return caminho + ".ilegivel"; }

namespace {
// Moves the unreadable file aside whole, replacing an older copy, and makes it private: it
// may hold the person's e-mail and name.
void guardar_ilegivel(const std::string& caminho) {
    const std::string destino = caminho_perfil_ilegivel(caminho);
    if (std::rename(caminho.c_str(), destino.c_str()) != 0) return;
    constexpr mode_t kSoDono = 0600;
    ::chmod(destino.c_str(), kSoDono);
    std::fprintf(stderr, "perfil.json não pôde ser lido; o arquivo foi guardado em %s\n", destino.c_str());
}
}  // namespace

void gravar_perfil(const std::string& caminho, const Perfil& perfil) {
    std::filesystem::path temporario(caminho);
    temporario.replace_extension("tmp");
    // Nobody is told of a failed save; the profile in memory stays the truth.
    (void)gravar_atomico(caminho, temporario.string(), perfil_para_texto(perfil), Temporario::Comum);
}

void salvar_perfil(Estado& estado) {
    // One save at a time owns perfil.tmp. The copy is taken inside that turn, so the save that
    // writes last also writes the newest profile.
    std::lock_guard escrita(estado.escrita_perfil);
    if (estado.perfil_ilegivel.exchange(false)) guardar_ilegivel(estado.caminho_perfil);
    gravar_perfil(estado.caminho_perfil, estado.perfil.copia());
}

}  // namespace velkora
