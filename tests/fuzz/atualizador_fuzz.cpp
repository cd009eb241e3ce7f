// Feeds arbitrary bytes to the updater's readers; the first byte picks one. The manifest and
// the public key must never crash the reader; a signature nobody made with the fixed test key
// must never verify, in either form, and one made with it must verify as text and as Base64,
// give back its trusted comment, and stop verifying when the data change. A comment that names
// a version and a program holds both, and a suffix on the version is another version.
#include <sodium.h>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atualizador.hpp"

namespace {

struct Chaves {
    plataforma::ChavePublica publica;
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secreta{};
};

const Chaves& chaves() {
    static const Chaves c = [] {
        if (sodium_init() < 0) std::abort();
        Chaves k;
        std::array<std::uint8_t, crypto_sign_SEEDBYTES> semente{};
        semente.fill(7);
        crypto_sign_seed_keypair(k.publica.chave.data(), k.secreta.data(), semente.data());
        k.publica.id = {1, 2, 3, 4, 5, 6, 7, 8};
        return k;
    }();
    return c;
}

std::string base64(const std::vector<std::uint8_t>& bin) {
    std::string r(sodium_base64_encoded_len(bin.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(r.data(), r.size(), bin.data(), bin.size(), sodium_base64_VARIANT_ORIGINAL);
    r.pop_back();  // the terminating NUL
    return r;
}

std::vector<std::uint8_t> assinar(const std::uint8_t* msg, std::size_t tamanho) {
    std::vector<std::uint8_t> sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr, msg, tamanho, chaves().secreta.data());
    return sig;
}

// A .minisig for the data with the test key: prehashed or legacy, with the given trusted comment.
std::string minisig(const std::vector<std::uint8_t>& dados, bool prehash, std::string_view comentario) {
    std::vector<std::uint8_t> sig;
    if (prehash) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> resumo{};
        crypto_generichash(resumo.data(), resumo.size(), dados.data(), dados.size(), nullptr, 0);
        sig = assinar(resumo.data(), resumo.size());
    } else {
        sig = assinar(dados.data(), dados.size());
    }
    std::vector<std::uint8_t> blob{'E', static_cast<std::uint8_t>(prehash ? 'D' : 'd')};
    blob.insert(blob.end(), chaves().publica.id.begin(), chaves().publica.id.end());
    blob.insert(blob.end(), sig.begin(), sig.end());
    std::vector<std::uint8_t> ligado(sig);
    ligado.insert(ligado.end(), comentario.begin(), comentario.end());
    return "untrusted comment: teste\n" + base64(blob) + "\ntrusted comment: " + std::string(comentario) +
           "\n" + base64(assinar(ligado.data(), ligado.size())) + "\n";
}

void manifesto(std::string_view texto) {
    const auto l = plataforma::ler_manifesto(texto, "linux-x86_64");
    if (!l || !l->has_value()) return;
    const auto& versao = l.valor()->versao;
    if (plataforma::comparar_versoes(versao, versao) != std::strong_ordering::equal) std::abort();
}

void chave_publica(std::string_view texto) {
    const auto c = plataforma::ler_chave_publica(texto);
    if (!c) return;
    // What was read writes back to a file that reads the same.
    std::vector<std::uint8_t> bin{'E', 'd'};
    bin.insert(bin.end(), c->id.begin(), c->id.end());
    bin.insert(bin.end(), c->chave.begin(), c->chave.end());
    const std::string arquivo = "untrusted comment: x\n" + base64(bin) + "\n";
    const auto relida = plataforma::ler_chave_publica(base64({arquivo.begin(), arquivo.end()}));
    if (!relida || relida->id != c->id || relida->chave != c->chave) std::abort();
}

// The signature text up to the first NUL, the data after it.
void assinatura_alheia(std::string_view texto) {
    const auto nul = texto.find('\0');
    const std::string_view sig = texto.substr(0, nul);
    const std::string_view resto = nul == std::string_view::npos ? std::string_view() : texto.substr(nul + 1);
    const std::vector<std::uint8_t> dados(resto.begin(), resto.end());
    if (plataforma::verificar_assinatura(dados, sig, chaves().publica)) std::abort();
}

// The data signed here; the first byte's bits choose the kind and a byte to change.
void assinatura_propria(std::uint8_t modo, std::string_view texto) {
    const auto quebra = texto.find_first_of("\r\n");
    const std::string_view comentario = texto.substr(0, quebra);
    const std::string_view resto =
        quebra == std::string_view::npos ? std::string_view() : texto.substr(quebra + 1);
    std::vector<std::uint8_t> dados(resto.begin(), resto.end());
    const std::string sig = minisig(dados, modo & 1, comentario);
    const std::string sig64 = base64({sig.begin(), sig.end()});
    for (const auto& forma : {sig, sig64}) {
        const auto r = plataforma::verificar_assinatura(dados, forma, chaves().publica);
        if (!r || r.valor() != comentario) std::abort();
    }
    if (dados.empty()) return;
    dados[(modo >> 1) % dados.size()] ^= 0x01;
    if (plataforma::verificar_assinatura(dados, sig, chaves().publica)) std::abort();
    if (plataforma::verificar_assinatura(dados, sig64, chaves().publica)) std::abort();
}

// Comment, version and program, split at NULs.
void comentario(std::string_view texto) {
    const auto a = texto.find('\0');
    if (a == std::string_view::npos) return;
    const auto b = texto.find('\0', a + 1);
    if (b == std::string_view::npos) return;
    const auto c = texto.substr(0, a);
    const auto versao = texto.substr(a + 1, b - a - 1);
    const auto programa = texto.substr(b + 1);
    if (plataforma::comentario_nomeia(c, versao, programa) &&
        (c.find(versao) == std::string_view::npos || c.find(programa) == std::string_view::npos)) {
        std::abort();
    }
    // The documented form names any version and program that are single words; a suffix
    // makes the version another word.
    constexpr std::string_view kBrancos = " \t\r\n\v\f";
    if (versao.empty() || programa.empty() || versao.find_first_of(kBrancos) != std::string_view::npos ||
        programa.find_first_of(kBrancos) != std::string_view::npos) {
        return;
    }
    const std::string simples = std::string(programa) + " " + std::string(versao);
    if (!plataforma::comentario_nomeia(simples, versao, programa)) std::abort();
    if (programa != versao) {
        for (const char* sufixo : {"-rc1", "+build.7", ".1"}) {
            if (plataforma::comentario_nomeia(simples + sufixo, versao, programa)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho < 1) return 0;
    const std::string_view texto(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
    switch (dados[0] % 5) {
        case 0: manifesto(texto); break;
        case 1: chave_publica(texto); break;
        case 2: assinatura_alheia(texto); break;
        case 3: comentario(texto); break;
        default: assinatura_propria(static_cast<std::uint8_t>(dados[0] / 5), texto); break;
    }
    return 0;
}
