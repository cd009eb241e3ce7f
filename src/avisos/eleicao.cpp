#include "avisos/eleicao.hpp"

#include <chrono>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "avisos/leitores.hpp"
#include "base/arquivos.hpp"
#include "comandos/estado.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

namespace fs = std::filesystem;

namespace {

// The parent of the data folder, the one folder every flavour shares.
std::optional<fs::path> pasta_compartilhada(plataforma::Aplicacao& app) {
    auto dados = app.pasta_dados();
    if (!dados || dados->empty()) return std::nullopt;
    fs::path p = fs::path(*dados).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();       // a trailing separator
    if (!p.has_relative_path()) return std::nullopt;  // the root has no parent
    fs::path pai = p.parent_path();
    if (pai.empty()) return std::nullopt;
    return pai;
}

}  // namespace

int prioridade_avisador(std::string_view sabor) {
    if (sabor == "painel") return 0;
    if (sabor == "tandrel") return 1;
    if (sabor == "pro") return 2;
    if (sabor == "auto") return 3;
    return 9;
}

Eleicao decidir_avisador(std::string_view proprio, const std::optional<std::string>& arquivo,
                         std::uint64_t agora) {
    if (!arquivo) return Eleicao::Reivindicar;
    const auto registro = nlohmann::json::parse(*arquivo, nullptr, false);
    if (registro.is_discarded()) return Eleicao::Reivindicar;
    const std::string app = texto_de(registro, "app");
    const std::uint64_t ts = numero_de(registro, "ts");
    if (app == proprio) return Eleicao::Reivindicar;
    // A clock running ahead elsewhere makes a file from the future count as new.
    const std::uint64_t idade = agora > ts ? agora - ts : 0;
    if (idade >= kFrescorAvisador) return Eleicao::Reivindicar;
    if (prioridade_avisador(proprio) < prioridade_avisador(app)) return Eleicao::Reivindicar;
    return Eleicao::Ceder;
}

std::string registro_avisador(std::string_view proprio, std::uint64_t agora) {
    nlohmann::ordered_json r;
    r["app"] = proprio;
    r["ts"] = agora;
    return r.dump();
}

bool eleger_avisador(plataforma::Aplicacao& app, std::uint64_t agora) {
    const std::string_view proprio = dados(app.estado<Estado>().sabor).id;
    const auto pasta = pasta_compartilhada(app);
    if (!pasta) return true;
    const fs::path caminho = *pasta / kArquivoAvisador;
    // Any process of the user can put something at these names: a FIFO, a device or a huge
    // file reads as unreadable, and a planted link is neither followed nor written through.
    const auto arquivo = ler_arquivo(caminho.string(), kLimiteArquivoAvisador);
    if (decidir_avisador(proprio, arquivo, agora) == Eleicao::Ceder) return false;

    // Each flavour writes its own temporary file and renames it over the shared one, so
    // a reader sees a whole record; the last rename wins. Failures are left for the next cycle.
    // Shared between the flavours, it keeps the permissions any new file of the user gets.
    const fs::path temporario = *pasta / fmt::format("velkora-avisos.{0}.tmp", proprio);
    (void)gravar_atomico(caminho.string(), temporario.string(), registro_avisador(proprio, agora),
                         kModoDaMascara);
    return true;
}

bool eleger_avisador(plataforma::Aplicacao& app) {
    const auto s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return eleger_avisador(app, s > 0 ? static_cast<std::uint64_t>(s) : 0);
}

}  // namespace velkora
