// minisign signatures, checked with libsodium.
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atualizador.hpp"

namespace plataforma {
namespace {

using velkora::erro;
using velkora::Resultado;

constexpr std::string_view kComentario = "untrusted comment:";
constexpr std::string_view kConfiavel = "trusted comment: ";

bool iniciar_sodium() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// The whole text must be Base64; nothing may be left over.
std::optional<std::vector<std::uint8_t>> de_base64(std::string_view texto) {
    std::vector<std::uint8_t> bin(texto.size() / 4 * 3 + 3);
    std::size_t tamanho = 0;
    const char* fim = nullptr;
    if (sodium_base642bin(bin.data(), bin.size(), texto.data(), texto.size(), nullptr, &tamanho, &fim,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fim != texto.data() + texto.size()) {
        return std::nullopt;
    }
    bin.resize(tamanho);
    return bin;
}

std::string_view aparado(std::string_view t) {
    constexpr std::string_view kBrancos = " \t\r\n";
    const auto ini = t.find_first_not_of(kBrancos);
    if (ini == std::string_view::npos) return {};
    return t.substr(ini, t.find_last_not_of(kBrancos) - ini + 1);
}

// The trusted comment's words: what lies between blanks.
constexpr std::string_view kEntrePalavras = " \t\r\n\v\f";

std::vector<std::string_view> linhas(std::string_view texto) {
    std::vector<std::string_view> r;
    while (!texto.empty()) {
        auto fim = texto.find('\n');
        auto linha = texto.substr(0, fim);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        r.push_back(linha);
        if (fim == std::string_view::npos) break;
        texto.remove_prefix(fim + 1);
    }
    // Blank lines at the end carry nothing.
    while (!r.empty() && r.back().empty()) r.pop_back();
    return r;
}

}  // namespace

Resultado<ChavePublica> ler_chave_publica(std::string_view base64_do_arquivo) {
    if (!iniciar_sodium()) return erro("libsodium não iniciou");
    auto arquivo = de_base64(base64_do_arquivo);
    if (!arquivo) return erro("chave pública: não é Base64");
    std::string_view texto(reinterpret_cast<const char*>(arquivo->data()), arquivo->size());
    auto ls = linhas(texto);
    if (ls.size() != 2 || !ls[0].starts_with(kComentario)) return erro("chave pública: formato inválido");
    auto bin = de_base64(ls[1]);
    if (!bin || bin->size() != 42 || (*bin)[0] != 'E' || (*bin)[1] != 'd') {
        return erro("chave pública: formato inválido");
    }
    ChavePublica c;
    std::copy_n(bin->begin() + 2, 8, c.id.begin());
    std::copy_n(bin->begin() + 10, 32, c.chave.begin());
    return c;
}

Resultado<std::string> verificar_assinatura(std::span<const std::uint8_t> dados, std::string_view minisig,
                                            const ChavePublica& chave) {
    if (!iniciar_sodium()) return erro("libsodium não iniciou");
    // The Base64 form is the one the public-key setting uses; it never starts with the comment.
    std::optional<std::vector<std::uint8_t>> decodificada;
    if (!aparado(minisig).starts_with(kComentario)) {
        decodificada = de_base64(aparado(minisig));
        if (!decodificada) return erro("assinatura: formato inválido");
        minisig = std::string_view(reinterpret_cast<const char*>(decodificada->data()), decodificada->size());
    }
    auto ls = linhas(minisig);
    if (ls.size() != 4 || !ls[0].starts_with(kComentario) || !ls[2].starts_with(kConfiavel)) {
        return erro("assinatura: formato inválido");
    }
    auto assinatura = de_base64(ls[1]);
    auto global = de_base64(ls[3]);
    if (!assinatura || assinatura->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
        return erro("assinatura: formato inválido");
    }
    const std::uint8_t* alg = assinatura->data();
    const bool prehash = alg[0] == 'E' && alg[1] == 'D';
    const bool legado = alg[0] == 'E' && alg[1] == 'd';
    if (!prehash && !legado) return erro("assinatura: algoritmo desconhecido");
    if (!std::equal(chave.id.begin(), chave.id.end(), assinatura->data() + 2)) {
        return erro("assinatura: feita com outra chave");
    }
    const std::uint8_t* sig = assinatura->data() + 10;

    int r;
    if (prehash) {
        std::uint8_t resumo[crypto_generichash_BYTES_MAX];
        if (crypto_generichash(resumo, sizeof resumo, dados.data(), dados.size(), nullptr, 0) != 0) {
            return erro("assinatura: resumo falhou");
        }
        r = crypto_sign_verify_detached(sig, resumo, sizeof resumo, chave.chave.data());
    } else {
        r = crypto_sign_verify_detached(sig, dados.data(), dados.size(), chave.chave.data());
    }
    if (r != 0) return erro("assinatura inválida");

    // The trusted comment is bound to the signature by a second signature over both.
    auto comentario = ls[2].substr(kConfiavel.size());
    std::vector<std::uint8_t> ligado(sig, sig + crypto_sign_BYTES);
    ligado.insert(ligado.end(), comentario.begin(), comentario.end());
    if (crypto_sign_verify_detached(global->data(), ligado.data(), ligado.size(), chave.chave.data()) != 0) {
        return erro("assinatura: comentário confiável adulterado");
    }
    return std::string(comentario);
}

bool comentario_nomeia(std::string_view comentario, std::string_view versao, std::string_view programa) {
    bool tem_versao = false;
    bool tem_programa = false;
    while (!comentario.empty()) {
        const auto ini = comentario.find_first_not_of(kEntrePalavras);
        if (ini == std::string_view::npos) break;
        comentario.remove_prefix(ini);
        const auto palavra = comentario.substr(0, comentario.find_first_of(kEntrePalavras));
        comentario.remove_prefix(palavra.size());
        tem_versao = tem_versao || palavra == versao;
        tem_programa = tem_programa || palavra == programa;
    }
    return tem_versao && tem_programa;
}

}  // namespace plataforma
