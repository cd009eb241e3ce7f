#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "platform/http.hpp"

// The updater: asks the update endpoint for a newer release, downloads its package,
// verifies the minisign signature, and installs the package by replacing the bundle
// folder of the running program (<prefix>/lib/<identifier>/).
namespace plataforma {

// A release offered for this machine, as the endpoint's manifest gives it.
struct Lancamento {
    std::string versao;
    std::optional<std::string> notas;
    std::optional<std::string> data;
    std::string url;
    std::string assinatura;  // the text of the .minisig file

    friend bool operator==(const Lancamento&, const Lancamento&) = default;
};

struct ConfigAtualizador {
    // The endpoint with "{{target}}", "{{arch}}" and "{{current_version}}" still in it.
    std::string endpoint;
    // Base64 of the minisign public-key file (both of its lines).
    std::string chave_publica;
    std::string versao_atual;
    // The bundle folder's name.
    std::string identificador;
    std::shared_ptr<ClienteHttp> cliente;
    // Left empty: the machine's architecture as uname -m names it.
    std::string arquitetura;
    // Left empty: the running executable.
    std::filesystem::path executavel;
};

// Every operation blocks; check and download run on worker threads only.
class Atualizador {
public:
    virtual ~Atualizador() = default;
    // No value: the endpoint offers nothing newer for this machine.
    virtual velkora::Resultado<std::optional<Lancamento>> verificar() = 0;
    // The package, only once its signature verified against the configured key.
    virtual velkora::Resultado<std::vector<std::uint8_t>> baixar(const Lancamento& lancamento) = 0;
    // Replaces the bundle of the running program; on failure the bundle is left as it was.
    virtual velkora::Resultado<void> instalar(const Lancamento& lancamento,
                                              const std::vector<std::uint8_t>& pacote) = 0;
};

// Fails when a setting is missing or the public key does not parse.
velkora::Resultado<std::unique_ptr<Atualizador>> criar_atualizador(ConfigAtualizador config);

// --- the pieces, each usable on its own ----------------------------------------

// Semantic-version order (major, minor, patch, then pre-release; build ignored);
// none when either text is not a semantic version.
std::optional<std::strong_ordering> comparar_versoes(std::string_view a, std::string_view b);

// The endpoint with its three placeholders filled, each value percent-encoded.
std::string preencher_endpoint(std::string_view modelo, std::string_view alvo, std::string_view arquitetura,
                               std::string_view versao);

// The release for the platform key ("linux-x86_64"); none when the manifest has no
// entry for it; an error when the manifest is malformed.
velkora::Resultado<std::optional<Lancamento>> ler_manifesto(std::string_view corpo, std::string_view plataforma);

struct ChavePublica {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> chave{};
};

// Takes the setting's form: Base64 of the .pub file.
velkora::Resultado<ChavePublica> ler_chave_publica(std::string_view base64_do_arquivo);

// Both signature kinds (prehashed "ED" and legacy "Ed"), the key id, and the trusted
// comment's global signature.
velkora::Resultado<void> verificar_assinatura(std::span<const std::uint8_t> dados, std::string_view minisig,
                                              const ChavePublica& chave);

// The bundle folder of this executable: its folder, when that folder is named after
// the identifier (a build folder is not a bundle).
velkora::Resultado<std::filesystem::path> pasta_do_pacote(const std::filesystem::path& executavel,
                                                          std::string_view identificador);

// Unpacks the .tar.gz beside the bundle, checks that it holds the program, swaps the
// two folders and removes the old one. Any failure leaves the bundle untouched.
velkora::Resultado<void> instalar_pacote(std::span<const std::uint8_t> pacote, const std::filesystem::path& pasta,
                                         std::string_view programa);

}  // namespace plataforma
