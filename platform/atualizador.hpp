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

#include "base/descritor.hpp"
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
    std::string assinatura;  // the text of the .minisig file, or its Base64

    friend bool operator==(const Lancamento&, const Lancamento&) = default;
};

// A package bigger than this is no release of this program.
inline constexpr std::size_t kLimitePacote = std::size_t{512} << 20;
// Unpacked, a package may take four times its own cap: a bundle compresses about three
// to one, and the disk beside the bundle should not fill up from a small archive.
inline constexpr std::uint64_t kLimiteExtraido = std::uint64_t{4} * kLimitePacote;
// The bundle holds the program and a handful of files. Each entry costs a few system
// calls, and the install may hold the quit or the window: ten thousand take well under
// a second, where a million empty ones took about a minute.
inline constexpr std::uint64_t kLimiteEntradas = 10'000;

// What unpacking a package may take: bytes (a file counts its stated size) and entries.
struct LimitesExtracao {
    std::uint64_t bytes = kLimiteExtraido;
    std::uint64_t entradas = kLimiteEntradas;
};

// A downloaded package: a file with no name, 0600, open here only. It goes away with its
// descriptor, so no path, a failure or a crash included, leaves it on disk. Move-only.
struct Pacote {
    velkora::Descritor arquivo;
};

struct ConfigAtualizador {
    // The endpoint with "{{target}}", "{{arch}}" and "{{current_version}}" still in it.
    std::string endpoint;
    // Base64 of the minisign public-key file (both of its lines).
    std::string chave_publica;
    std::string versao_atual;
    // The bundle folder's name.
    std::string identificador;
    // The flavour's program name ("velkora-tandrel"), which the signed trusted comment
    // must name together with the release's version.
    std::string programa;
    std::shared_ptr<ClienteHttp> cliente;
    // Left empty: the machine's architecture as uname -m names it.
    std::string arquitetura;
    // Left empty: the running executable.
    std::filesystem::path executavel;
    std::size_t limite_pacote = kLimitePacote;
    LimitesExtracao limites_extracao;
};

// Every operation blocks; check and download run on worker threads only.
class Atualizador {
public:
    virtual ~Atualizador() = default;
    // No value: the endpoint offers nothing newer for this machine.
    virtual velkora::Resultado<std::optional<Lancamento>> verificar() = 0;
    // The package, written to disk as it arrives (beside the bundle, or in the temporary
    // folder when the program runs from none), only once its signature verified against
    // the configured key and its trusted comment named this program and the release's
    // version.
    virtual velkora::Resultado<Pacote> baixar(const Lancamento& lancamento) = 0;
    // Replaces the bundle of the running program; on failure the bundle is left as it was.
    // The caller's package goes away when the caller drops it.
    virtual velkora::Resultado<void> instalar(const Lancamento& lancamento, const Pacote& pacote) = 0;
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
velkora::Resultado<std::optional<Lancamento>> ler_manifesto(std::string_view corpo,
                                                            std::string_view plataforma);

struct ChavePublica {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> chave{};
};

// Takes the setting's form: Base64 of the .pub file.
velkora::Resultado<ChavePublica> ler_chave_publica(std::string_view base64_do_arquivo);

// Both signature kinds (prehashed "ED" and legacy "Ed"), the key id, and the trusted
// comment's global signature; the .minisig text may come as is or as its Base64.
// Gives the trusted comment.
velkora::Resultado<std::string> verificar_assinatura(std::span<const std::uint8_t> dados,
                                                     std::string_view minisig, const ChavePublica& chave);
// The same over the package's file, never read into memory whole: a prehashed signature
// hashes it as it is read; a legacy one, made over the whole message, is checked on a
// read-only map of the file (its own cached pages, which the system may drop).
velkora::Resultado<std::string> verificar_assinatura(const Pacote& pacote, std::string_view minisig,
                                                     const ChavePublica& chave);

// A new empty package file in the folder: created with no name (or named only until it is
// unlinked, where the file system cannot make one without), exclusively, 0600.
velkora::Resultado<Pacote> pacote_temporario(const std::filesystem::path& pasta);

// True when, among the trusted comment's blank-separated words, one is exactly the
// version and one exactly the program: "velkora-tandrel 1.0.4" names 1.0.4, while
// "velkora-tandrel 1.0.4-rc1", "velkora-tandrel 1.0.4+build.7", "velkora-tandrel-teste 1.0.4"
// and minisign's own "file:velkora-tandrel-1.0.4-linux-x86_64.tar.gz" do not.
bool comentario_nomeia(std::string_view comentario, std::string_view versao, std::string_view programa);

// The bundle folder of this executable: its folder, when that folder is named after
// the identifier (a build folder is not a bundle).
velkora::Resultado<std::filesystem::path> pasta_do_pacote(const std::filesystem::path& executavel,
                                                          std::string_view identificador);

// Unpacks the .tar.gz beside the bundle, checks that it holds the program, swaps the
// two folders and removes the old one. Any failure, unpacking past either limit
// included, leaves the bundle untouched and nothing beside it.
velkora::Resultado<void> instalar_pacote(const Pacote& pacote, const std::filesystem::path& pasta,
                                         std::string_view programa, LimitesExtracao limites = {});

}  // namespace plataforma
