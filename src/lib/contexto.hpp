#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/permissoes.hpp"

namespace velkora {

struct VersaoSemantica {
    unsigned maior = 0;
    unsigned menor = 0;
    unsigned correcao = 0;
    std::string pre;
    std::string build;

    // Any thread, as analisar.
    std::string texto() const;
    static std::optional<VersaoSemantica> analisar(const std::string& texto);
    friend bool operator==(const VersaoSemantica&, const VersaoSemantica&) = default;
};

struct InfoPacote {
    std::string nome;
    VersaoSemantica versao;
    std::string autores;
    std::string descricao;
    std::string nome_pacote;
};

// The whole compiled-in configuration, built once by gerar_contexto and kept
// unchanged by the shell for the life of the process.
// Its implicit noexcept moves only move containers and JSON values, which never throw.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct Contexto {
    // Application settings.
    std::string nome_produto;
    std::string versao;
    std::string identificador;
    bool api_global = true;
    bool congelar_prototipo = true;
    std::map<std::string, std::string> csp;
    std::string pasta_frontend;
    std::vector<std::string> icones_pacote;
    std::string macos_minimo;
    std::string ios_minimo;
    nlohmann::ordered_json plugins;
    // Package information.
    InfoPacote pacote;
    // Permissions.
    TabelaPermissoes permissoes;
    // Script hashes of the security policy (the asset table itself is compiled in).
    std::vector<std::string> hashes_scripts;
    std::map<std::string, std::vector<std::string>> hashes_inline;
    // 32 x 32 RGBA, rows from the top.
    std::vector<std::uint8_t> icone_padrao;
    // The app's icon as PNG files, smallest first; static storage.
    std::vector<std::string_view> icones_png;
    // The shell's page API and the facilities' scripts, in order.
    std::vector<std::string> scripts_api;
};

// Any thread.
Contexto gerar_contexto();

// Compiled settings, generated from the build's cache variables.
namespace config {
extern const char* const kNomeProduto;
extern const char* const kVersao;
extern const char* const kIdentificador;
// The service origin keeps the name it has everywhere else: BASE.
extern const char* const BASE;
extern const char* const kEndpointAtualizacao;
extern const char* const kChavePublica;
// The Help item's contact page and the About panel's website and its label.
extern const char* const kPaginaContato;
extern const char* const kSiteSobre;
extern const char* const kRotuloSiteSobre;
extern const char* const kAutores;
// The maker's rights notice in the About panel.
extern const char* const kDireitos;
}  // namespace config

}  // namespace velkora
