#include "comandos/perfil.hpp"

#include <filesystem>
#include <mutex>

#include "base/arquivos.hpp"
#include "comandos/estado.hpp"

namespace velkora {

Perfil ler_perfil(const std::string& caminho) {
    const auto bytes = ler_arquivo(caminho);
    if (!bytes) return Perfil{};
    return perfil_de_texto(*bytes).value_or(Perfil{});
}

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
    gravar_perfil(estado.caminho_perfil, estado.perfil.copia());
}

}  // namespace velkora
