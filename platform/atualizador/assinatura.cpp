// minisign signatures, checked with libsodium.
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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

// Runs sodium_init once, on the first call, and keeps its result; every later call returns that
// same answer without initialising again.
bool iniciar_sodium() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// The whole text must be Base64; nothing may be left over.
std::optional<std::vector<std::uint8_t>> de_base64(std::string_view texto) {
    // Every 4 Base64 characters give at most 3 bytes, so the buffer is sized from the text length
    // plus slack; for example, 8 characters reserve 9 bytes. It is then cut to the decoded length.
    std::vector<std::uint8_t> bin(texto.size() / 4 * 3 + 3);
    std::size_t tamanho = 0;
    const char* fim = nullptr;
    // fim marks where decoding stopped. If fim falls short of the end, a stray character or
    // trailing text was present, and the whole input is rejected.
    if (sodium_base642bin(bin.data(), bin.size(), texto.data(), texto.size(), nullptr, &tamanho, &fim,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fim != texto.data() + texto.size()) {
        return std::nullopt;
    }
    bin.resize(tamanho);
    return bin;
}

// Returns the text without leading or trailing spaces, tabs or line breaks. Text that is empty or
// all blanks gives an empty view.
std::string_view aparado(std::string_view t) {
    constexpr std::string_view kBrancos = " \t\r\n";
    const auto ini = t.find_first_not_of(kBrancos);
    if (ini == std::string_view::npos) return {};
    return t.substr(ini, t.find_last_not_of(kBrancos) - ini + 1);
}

// The trusted comment's words: what lies between blanks.
constexpr std::string_view kEntrePalavras = " \t\r\n\v\f";

// Splits on '\n' and drops one '\r' before it, so CRLF files parse like LF files. For example,
// "a\r\nb\n\n" gives ["a","b",""], and then the trailing empty line is removed.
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

// A .minisig read and matched to the key: what is left is checking it over the data.
struct Minisig {
    // True for the "ED" form, where the signature covers a BLAKE2b hash of the data. False for the
    // "Ed" form, where it covers the raw data.
    bool prehash = false;
    // The Ed25519 signature over the data, or over its hash.
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    // The second signature, which covers sig followed by the trusted comment.
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    std::string comentario;
};

// Checks the four-line layout, the algorithm and the key id, but not the signature itself. The
// verificar_assinatura overloads do that next, and concluir finishes.
Resultado<Minisig> ler_minisig(std::string_view minisig, const ChavePublica& chave) {
    if (!iniciar_sodium()) return erro("libsodium não iniciou");
    // The Base64 form is the one the public-key setting uses; it never starts with the comment.
    std::optional<std::vector<std::uint8_t>> decodificada;
    // The decoded text lives in decodificada. It is declared in the function scope because minisig
    // and the line views taken from it point into it until the function returns.
    if (!aparado(minisig).starts_with(kComentario)) {
        decodificada = de_base64(aparado(minisig));
        if (!decodificada) return erro("assinatura: formato inválido");
        minisig = std::string_view(reinterpret_cast<const char*>(decodificada->data()), decodificada->size());
    }
    auto ls = linhas(minisig);
    // The four lines must be, in order: untrusted comment, signature, trusted comment, global
    // signature. An extra or missing line is rejected.
    if (ls.size() != 4 || !ls[0].starts_with(kComentario) || !ls[2].starts_with(kConfiavel)) {
        return erro("assinatura: formato inválido");
    }
    auto assinatura = de_base64(ls[1]);
    auto global = de_base64(ls[3]);
    // 74 bytes is 2 algorithm bytes, 8 key-id bytes and a 64-byte signature. The global signature
    // is a bare 64-byte signature.
    if (!assinatura || assinatura->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
        return erro("assinatura: formato inválido");
    }
    const std::uint8_t* alg = assinatura->data();
    const bool prehash = alg[0] == 'E' && alg[1] == 'D';
    const bool legado = alg[0] == 'E' && alg[1] == 'd';
    if (!prehash && !legado) return erro("assinatura: algoritmo desconhecido");
    // The 8 bytes after the algorithm name the signing key. A mismatch means the file was signed
    // with a different key, so no crypto is attempted.
    if (!std::equal(chave.id.begin(), chave.id.end(), assinatura->data() + 2)) {
        return erro("assinatura: feita com outra chave");
    }
    Minisig m;
    m.prehash = prehash;
    std::copy_n(assinatura->data() + 10, crypto_sign_BYTES, m.sig.begin());
    std::copy_n(global->data(), crypto_sign_BYTES, m.global.begin());
    // The comment keeps everything after "trusted comment: " exactly as written, because the
    // global signature is checked over those same bytes.
    m.comentario = ls[2].substr(kConfiavel.size());
    return m;
}

bool assinatura_confere(const std::array<std::uint8_t, crypto_sign_BYTES>& sig,
                        std::span<const std::uint8_t> mensagem, const ChavePublica& chave) {
    // libsodium wants a pointer even for an empty message.
    static constexpr std::uint8_t kVazia = 0;
    // Returns true only when libsodium reports that the detached signature matches the message
    // under this public key.
    return crypto_sign_verify_detached(sig.data(), mensagem.empty() ? &kVazia : mensagem.data(),
                                       mensagem.size(), chave.chave.data()) == 0;
}

// The data matched the signature or not; the trusted comment is bound to the signature by
// a second signature over both.
Resultado<std::string> concluir(const Minisig& m, bool confere, const ChavePublica& chave) {
    if (!confere) return erro("assinatura inválida");
    // The bytes checked are the 64 signature bytes followed directly by the comment text, with no
    // separator. Editing the comment breaks this check even when the data signature is good.
    std::vector<std::uint8_t> ligado(m.sig.begin(), m.sig.end());
    ligado.insert(ligado.end(), m.comentario.begin(), m.comentario.end());
    if (!assinatura_confere(m.global, ligado, chave)) {
        return erro("assinatura: comentário confiável adulterado");
    }
    return m.comentario;
}

// BLAKE2b-512 of the whole file, as minisign's prehashed form signs it, read in blocks.
Resultado<std::array<std::uint8_t, crypto_generichash_BYTES_MAX>> resumo_do_arquivo(int fd) {
    // Each block is fed into one streaming BLAKE2b state, giving the same 64-byte hash as hashing
    // the whole file at once.
    crypto_generichash_state estado;
    if (crypto_generichash_init(&estado, nullptr, 0, crypto_generichash_BYTES_MAX) != 0) {
        return erro("assinatura: resumo falhou");
    }
    std::vector<std::uint8_t> bloco(std::size_t{1} << 16);
    // The offset is tracked here and passed to pread. Reading always starts at byte 0 and leaves
    // the descriptor's own position untouched.
    off_t deslocamento = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, bloco.data(), bloco.size(), deslocamento);
        // A read interrupted by a signal is retried. A read returning 0 means end of file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return erro("pacote: arquivo ilegível");
        if (n == 0) break;
        if (crypto_generichash_update(&estado, bloco.data(), static_cast<std::size_t>(n)) != 0) {
            return erro("assinatura: resumo falhou");
        }
        deslocamento += n;
    }
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> resumo{};
    if (crypto_generichash_final(&estado, resumo.data(), resumo.size()) != 0) {
        return erro("assinatura: resumo falhou");
    }
    return resumo;
}

// A read-only map, unmapped with its owner.
struct Mapa {
    // p may hold MAP_FAILED, so the destructor only unmaps a real mapping.
    void* p;
    std::size_t tamanho;
    Mapa(void* inicio, std::size_t bytes) : p(inicio), tamanho(bytes) {}
    // Copying is deleted so that exactly one owner unmaps the region.
    Mapa(const Mapa&) = delete;
    Mapa& operator=(const Mapa&) = delete;
    ~Mapa() {
        if (p != MAP_FAILED) ::munmap(p, tamanho);
    }
};

}  // namespace

// The setting holds the whole .pub file in Base64. Inside is an untrusted comment line plus a
// Base64 line of 42 bytes: "Ed", an 8-byte id and a 32-byte Ed25519 key.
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
    auto m = ler_minisig(minisig, chave);
    if (!m) return erro(m.erro());
    bool confere = false;
    // For "ED", the data is hashed to 64 bytes with BLAKE2b and the signature is checked over that
    // hash. Otherwise it is checked over the data itself.
    if (m->prehash) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> resumo{};
        if (crypto_generichash(resumo.data(), resumo.size(), dados.data(), dados.size(), nullptr, 0) != 0) {
            return erro("assinatura: resumo falhou");
        }
        confere = assinatura_confere(m->sig, resumo, chave);
    } else {
        confere = assinatura_confere(m->sig, dados, chave);
    }
    return concluir(*m, confere, chave);
}

Resultado<std::string> verificar_assinatura(const Pacote& pacote, std::string_view minisig,
                                            const ChavePublica& chave) {
    auto m = ler_minisig(minisig, chave);
    if (!m) return erro(m.erro());
    const int fd = pacote.arquivo.get();
    bool confere = false;
    // The prehashed form streams the file in blocks. The legacy form needs the whole content at
    // once, so the file is mapped.
    if (m->prehash) {
        auto resumo = resumo_do_arquivo(fd);
        if (!resumo) return erro(resumo.erro());
        confere = assinatura_confere(m->sig, *resumo, chave);
    } else {
        struct stat st {};
        // st_size gives the mapping length, so only regular files are accepted.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return erro("pacote: arquivo ilegível");
        const auto tamanho = static_cast<std::size_t>(st.st_size);
        // An empty file cannot be mapped, so it is checked as an empty message.
        if (tamanho == 0) {
            confere = assinatura_confere(m->sig, {}, chave);
        } else {
            // The mapping is released when mapa leaves this block, after the check that reads it.
            Mapa mapa{::mmap(nullptr, tamanho, PROT_READ, MAP_PRIVATE, fd, 0), tamanho};
            if (mapa.p == MAP_FAILED) return erro("pacote: arquivo ilegível");
            confere = assinatura_confere(m->sig, {static_cast<const std::uint8_t*>(mapa.p), tamanho}, chave);
        }
    }
    return concluir(*m, confere, chave);
}

// The comment is split on blanks, and both names must appear as whole words, in any order. With
// versao "1.2.0" and programa "app", "file:app.tar.gz app 1.2.0" passes but "app-1.2.0" does not.
// An empty versao or programa never matches, because words are never empty.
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
