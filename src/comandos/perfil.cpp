#include "comandos/perfil.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/arquivos.hpp"
#include "base/descritor.hpp"
#include "comandos/estado.hpp"

namespace velkora {

Perfil ler_perfil(const std::string& caminho) { return ler_arquivo_perfil(caminho).perfil; }

LeituraPerfil ler_arquivo_perfil(const std::string& caminho) {
    const auto bytes = ler_arquivo(caminho);
    if (!bytes) {
        std::error_code ec;
        // Missing is a new profile; anything else at the name (a link, a FIFO, a folder, a file
        // past the cap) could not be read.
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
// Moves what sits at the name aside as it is, replacing an older copy. The rename neither reads
// nor follows it: an oversized file stays whole and a link's target stays untouched. A regular
// file, once ours, is made private (it may hold the person's e-mail and name) through a
// descriptor that refuses a link, so no one else's file ever changes mode.
void guardar_ilegivel(const std::string& caminho) {
    const std::string destino = caminho_perfil_ilegivel(caminho);
    if (std::rename(caminho.c_str(), destino.c_str()) != 0) return;
    const Descritor fd(::open(destino.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd.get(), kModoSoDono);
    std::fprintf(stderr, "perfil.json não pôde ser lido; o arquivo foi guardado em %s\n", destino.c_str());
}
}  // namespace

void gravar_perfil(const std::string& caminho, const Perfil& perfil) {
    std::filesystem::path temporario(caminho);
    temporario.replace_extension("tmp");
    // Nobody is told of a failed save; the profile in memory stays the truth.
    (void)gravar_atomico(caminho, temporario.string(), perfil_para_texto(perfil), kModoSoDono);
}

void salvar_perfil(Estado& estado) {
    // One save at a time owns perfil.tmp. The copy is taken inside that turn, so the save that
    // writes last also writes the newest profile.
    std::lock_guard escrita(estado.escrita_perfil);
    if (estado.perfil_ilegivel.exchange(false)) guardar_ilegivel(estado.caminho_perfil);
    gravar_perfil(estado.caminho_perfil, estado.perfil.copia());
}

}  // namespace velkora
