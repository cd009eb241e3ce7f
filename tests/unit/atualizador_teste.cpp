/*
 * Tests the updater from end to end: semantic version order, filling the endpoint template,
 * reading the manifest, checking minisign signatures and their trusted comment, installing a
 * package into a bundle folder, and downloading through the real HTTP client from a fake local
 * service. The Assinatura fixture makes two keys and several signatures of one package file once
 * for the whole suite, and BaixarPacote adds a fake service for each test. The install tests take
 * a snapshot of the bundle with retrato before and after. A failure must then leave it byte for
 * byte as it was, with nothing left beside it in lib.
 */
#include "platform/atualizador.hpp"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "apoio/memoria.hpp"
#include "apoio/pacote.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/servico_falso.hpp"

namespace plataforma {
namespace {

namespace fs = std::filesystem;
using teste::arquivos_sem_nome;
using teste::Entrada;
using teste::PastaTemporaria;

// Views the string's bytes as the span that verificar_assinatura takes, with no copy; the string
// must outlive the span.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The bytes in a package file, as a download leaves them.
Pacote em_arquivo(const std::string& dados) {
    // On failure the test is marked and an empty Pacote is returned, so the caller still runs and
    // fails on its own checks.
    auto p = pacote_temporario(fs::temp_directory_path());
    EXPECT_TRUE(p) << p.erro();
    if (!p) return {};
    // pwrite at offset 0 leaves the descriptor's offset alone; readers here use pread from 0
    // anyway.
    EXPECT_EQ(::pwrite(p->arquivo.get(), dados.data(), dados.size(), 0), static_cast<ssize_t>(dados.size()));
    return std::move(p).valor();
}

std::string conteudo(const Pacote& p) {
    std::string r;
    char bloco[4096];
    ssize_t n = 0;
    // Reads at an offset equal to the bytes gathered so far, 4096 at a time, and does not depend
    // on the descriptor's offset. It stops when pread returns 0 at the end, or -1 on an error.
    while ((n = ::pread(p.arquivo.get(), bloco, sizeof bloco, static_cast<off_t>(r.size()))) > 0) {
        r.append(bloco, static_cast<std::size_t>(n));
    }
    return r;
}

TEST(Versoes, ordem_semantica) {
    using O = std::strong_ordering;
    const struct {
        const char* a;
        const char* b;
        std::optional<O> esperado;
    } casos[] = {
        {"1.0.4", "1.0.3", O::greater},
        {"1.0.3", "1.0.3", O::equal},
        {"1.0.2", "1.0.3", O::less},
        {"1.0.10", "1.0.3", O::greater},  // numbers, not text
        {"1.0.10", "1.0.9", O::greater},
        {"1.1.0", "1.0.99", O::greater},
        {"2.0.0", "1.9.9", O::greater},
        {"1.0.3-beta", "1.0.3", O::less},  // a pre-release comes before its release
        {"1.0.4-beta", "1.0.3", O::greater},
        {"1.1.0-rc.1", "1.1.0-rc.2", O::less},
        {"1.1.0-rc.10", "1.1.0-rc.2", O::greater},
        {"1.1.0-alpha", "1.1.0-alpha.1", O::less},
        {"1.1.0-alpha.beta", "1.1.0-alpha.1", O::greater},  // text outranks numbers
        {"1.1.0-beta", "1.1.0-alpha", O::greater},
        {"1.1.0-rc-1", "1.1.0-rc", O::greater},
        {"1.0.3+build.7", "1.0.3", O::equal},  // build metadata does not count
        {"", "1.0.3", std::nullopt},
        {"garbage", "1.0.3", std::nullopt},
        {"1.0", "1.0.3", std::nullopt},
        {"1.0.3.4", "1.0.3", std::nullopt},
        {"v1.0.4", "1.0.3", std::nullopt},
        {"01.0.4", "1.0.3", std::nullopt},
        {"1.0.-4", "1.0.3", std::nullopt},
        {"1.0.4-", "1.0.3", std::nullopt},
        {"1.0.4-rc..1", "1.0.3", std::nullopt},
        {"1.0.4-01", "1.0.3", std::nullopt},
        {"1.0.4+", "1.0.3", std::nullopt},
        {"1.0.4-ré", "1.0.3", std::nullopt},
        {"99999999999999999999.0.0", "1.0.3", std::nullopt},
        {"1.0.3", "lixo", std::nullopt},
    };
    // nullopt means one side is not a strict x.y.z form. The cases cover a missing or extra part,
    // a leading zero, a sign, an empty or non-ASCII identifier, an empty build and a number too
    // large.
    for (const auto& c : casos) {
        EXPECT_EQ(comparar_versoes(c.a, c.b), c.esperado) << c.a << " vs " << c.b;
    }
}

TEST(Endpoint, marcas_preenchidas) {
    const std::string modelo =
        "https://velkora.test/ajax/app.php?acao=atualizacao&app=tandrel&alvo={{target}}&arq={{arch}}"
        "&versao={{current_version}}";
    EXPECT_EQ(
        preencher_endpoint(modelo, "linux", "x86_64", "1.0.3"),
        "https://velkora.test/ajax/app.php?acao=atualizacao&app=tandrel&alvo=linux&arq=x86_64&versao=1.0.3");
    // A value never adds a parameter of its own.
    EXPECT_EQ(preencher_endpoint("x?a={{arch}}&b={{arch}}", "linux", "a&b=c d", "1"),
              "x?a=a%26b%3Dc%20d&b=a%26b%3Dc%20d");
    EXPECT_EQ(preencher_endpoint("x?v={{current_version}}", "linux", "aarch64", "1.1.0-rc.1+b"),
              "x?v=1.1.0-rc.1%2Bb");
}

TEST(Manifesto, leitura) {
    const std::string p = "linux-x86_64";
    const std::string completo =
        R"({"version": "1.0.4", "notes": "Novidades", "pub_date": "2026-12-20T10:00:00Z",
        "platforms": {"linux-aarch64": {"url": "https://a/b-arm.tar.gz", "signature": "s1"},
                      "linux-x86_64": {"url": "https://a/b.tar.gz", "signature": "s2"}}})";
    auto r = ler_manifesto(completo, p);
    ASSERT_TRUE(r) << r.erro();
    ASSERT_TRUE(r->has_value());
    // Only the entry for this platform is taken, with its fields in the order version, notes,
    // date, url, signature.
    EXPECT_EQ(**r, (Lancamento{"1.0.4", "Novidades", "2026-12-20T10:00:00Z", "https://a/b.tar.gz", "s2"}));

    auto sem_notas = ler_manifesto(R"({"version": "1.1.0-rc.1", "notes": null,
        "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
                                   p);
    // A null "notes" and an absent "pub_date" both become nullopt rather than errors.
    ASSERT_TRUE(sem_notas && sem_notas->has_value());
    EXPECT_EQ((*sem_notas)->notas, std::nullopt);
    EXPECT_EQ((*sem_notas)->data, std::nullopt);

    // No entry for this machine: no update, not an error.
    auto outra = ler_manifesto(
        R"({"version": "1.0.4", "platforms": {"darwin-x86_64": {"url": "u", "signature": "s"}}})", p);
    ASSERT_TRUE(outra);
    EXPECT_FALSE(outra->has_value());

    // Each case breaks one rule: not JSON, not an object, missing or non-string version, version
    // that is not semantic, missing or wrongly typed platforms, entry, url or signature, and notes
    // or pub_date of the wrong type.
    const char* malformados[] = {
        "",
        "não é json",
        "[]",
        R"({"platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
        R"({"version": 104, "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
        R"({"version": "1.0", "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
        R"({"version": "1.0.4"})",
        R"({"version": "1.0.4", "platforms": []})",
        R"({"version": "1.0.4", "platforms": {"linux-x86_64": "u"}})",
        R"({"version": "1.0.4", "platforms": {"linux-x86_64": {"signature": "s"}}})",
        R"({"version": "1.0.4", "platforms": {"linux-x86_64": {"url": "u", "signature": 1}}})",
        R"({"version": "1.0.4", "notes": 3, "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
        R"({"version": "1.0.4", "pub_date": {}, "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
    };
    for (const char* m : malformados) EXPECT_FALSE(ler_manifesto(m, p)) << m;
}

// --- signatures ------------------------------------------------------------------

std::string b64(std::span<const std::uint8_t> bin) {
    // Padded standard base64. The encoded length counts the final NUL that libsodium writes, so
    // the string is cut at the first '\0'.
    std::string r(sodium_base64_ENCODED_LEN(bin.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(r.data(), r.size(), bin.data(), bin.size(), sodium_base64_VARIANT_ORIGINAL);
    r.resize(r.find('\0'));
    return r;
}

std::vector<std::uint8_t> de_b64(const std::string& t) {
    std::vector<std::uint8_t> r(t.size());
    std::size_t n = 0;
    // The output buffer is as long as the text, which always holds the decoded bytes. Invalid text
    // yields an empty vector, and n gives the real length.
    if (sodium_base642bin(r.data(), r.size(), t.data(), t.size(), nullptr, &n, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return {};
    }
    r.resize(n);
    return r;
}

std::vector<std::string> linhas(const std::string& t) {
    std::vector<std::string> r;
    std::size_t i = 0;
    // Splits on '\n' and drops it. A final newline adds no empty line, but inner empty lines stay:
    // "a\n\nb" gives {"a", "", "b"}.
    while (i < t.size()) {
        auto fim = t.find('\n', i);
        if (fim == std::string::npos) fim = t.size();
        r.push_back(t.substr(i, fim - i));
        i = fim + 1;
    }
    return r;
}

std::string juntar(const std::vector<std::string>& ls) {
    std::string r;
    // Puts a '\n' after every line, so juntar(linhas(t)) == t when t ends in a newline.
    for (const auto& l : ls) r += l + "\n";
    return r;
}

// Rewrites the binary signature line (algorithm, key id, signature).
std::string mexer_assinatura(const std::string& minisig,
                             const std::function<void(std::vector<std::uint8_t>&)>& f) {
    // Line index 1 of a .minisig is the base64 signature line. In minisign it holds two algorithm
    // bytes ('Ed' legacy, 'ED' prehashed), an eight-byte key id and the signature, so offsets 0-1,
    // 2-9 and 20 fall in those fields.
    auto ls = linhas(minisig);
    auto bin = de_b64(ls.at(1));
    f(bin);
    ls[1] = b64(bin);
    return juntar(ls);
}

class Assinatura : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_GE(sodium_init(), 0);
        // The folder lives behind a raw pointer from here to TearDownTestSuite, so the keys and
        // signatures stay on disk for every test of the suite.
        s_pasta = new PastaTemporaria;
        s_a = teste::gerar_chave(s_pasta->caminho(), "a");
        s_b = teste::gerar_chave(s_pasta->caminho(), "b");
        ASSERT_TRUE(s_a && s_b) << "minisign -G failed (scripts/instalar.sh installs minisign)";
        // The length 19 is given because the literal holds a NUL, where a C-string constructor
        // would stop: 16 characters of text plus three bytes.
        s_dados = std::string("pacote de teste \x00\x01\x02", 19) + std::string(70000, 'x');
        teste::escrever_bytes(*s_pasta / "pacote.tar.gz", s_dados);
        // Four signatures of the same file: prehashed and legacy by key a, prehashed by key b, and
        // prehashed by a with kComentario as the trusted comment. The dereference assumes minisign
        // succeeded.
        s_prehash = *teste::assinar(*s_a, *s_pasta / "pacote.tar.gz", teste::Formato::PreHash);
        s_legado = *teste::assinar(*s_a, *s_pasta / "pacote.tar.gz", teste::Formato::Legado);
        s_de_b = *teste::assinar(*s_b, *s_pasta / "pacote.tar.gz", teste::Formato::PreHash);
        s_nomeada = *teste::assinar(*s_a, *s_pasta / "pacote.tar.gz", teste::Formato::PreHash, kComentario);
    }
    static void TearDownTestSuite() {
        delete s_pasta;
        s_pasta = nullptr;
    }

    // On a parse failure the test is marked and a default key is returned, so the caller
    // continues.
    static ChavePublica chave(const teste::ChaveTeste& c) {
        auto k = ler_chave_publica(c.base64);
        EXPECT_TRUE(k) << k.erro();
        return k ? *k : ChavePublica{};
    }

    static inline PastaTemporaria* s_pasta = nullptr;
    static inline std::optional<teste::ChaveTeste> s_a, s_b;
    static inline const std::string kComentario = "velkora-tandrel 1.0.4";
    static inline std::string s_dados, s_prehash, s_legado, s_de_b, s_nomeada;
};

TEST_F(Assinatura, pacote_e_assinatura_verdadeiros_passam_e_qualquer_alteracao_falha) {
    const auto ka = chave(*s_a);
    std::string virado = s_dados;
    // Flips the low bit of one byte inside the run of 'x', far from either end.
    virado[40000] ^= 0x01;
    const auto id_de_a = ka.id;
    const struct {
        const char* caso;
        std::string dados;
        std::string minisig;
        bool aceita;
    } casos[] = {
        {"prehashed", s_dados, s_prehash, true},
        {"legacy", s_dados, s_legado, true},
        {"byte virado, prehashed", virado, s_prehash, false},
        {"byte virado, legacy", virado, s_legado, false},
        {"pacote cortado", s_dados.substr(0, s_dados.size() - 1), s_prehash, false},
        {"outra chave", s_dados, s_de_b, false},
        {"outra chave com o id desta", s_dados,
         mexer_assinatura(s_de_b,
                          [&](auto& bin) { std::copy(id_de_a.begin(), id_de_a.end(), bin.begin() + 2); }),
         false},
        {"prehashed marcada como legacy", s_dados,
         mexer_assinatura(s_prehash, [](auto& bin) { bin[1] = 'd'; }), false},
        {"legacy marcada como prehashed", s_dados,
         mexer_assinatura(s_legado, [](auto& bin) { bin[1] = 'D'; }), false},
        {"algoritmo desconhecido", s_dados, mexer_assinatura(s_prehash, [](auto& bin) { bin[0] = 'X'; }),
         false},
        {"assinatura virada", s_dados, mexer_assinatura(s_prehash, [](auto& bin) { bin[20] ^= 0x80; }),
         false},
        {"comentário confiável forjado", s_dados,
         [] {
             auto ls = linhas(s_prehash);
             ls[2] = "trusted comment: versão oficial 9.9.9";
             return juntar(ls);
         }(),
         false},
        {"comentário global trocado pelo de outra assinatura", s_dados,
         [] {
             auto ls = linhas(s_prehash);
             // The global signature of the legacy file signs another signature value, so it must
             // not vouch for this one.
             ls[3] = linhas(s_legado)[3];
             return juntar(ls);
         }(),
         false},
        {"sem comentário confiável", s_dados,
         [] {
             auto ls = linhas(s_prehash);
             // Keeps only the untrusted comment and the signature line, so the trusted comment and
             // global signature are missing.
             return ls[0] + "\n" + ls[1] + "\n";
         }(),
         false},
        {"Base64 do .minisig", s_dados, b64(bytes(s_prehash)), true},
        {"Base64 com quebra de linha no fim", s_dados, b64(bytes(s_legado)) + "\n", true},
        {"Base64 de um .minisig alterado", s_dados,
         b64(bytes(mexer_assinatura(s_prehash, [](auto& bin) { bin[20] ^= 0x80; }))), false},
        {"Base64 de lixo", s_dados, b64(bytes("untrusted comment: x\nlixo\n")), false},
        {"Base64 cortado", s_dados, b64(bytes(s_prehash)).substr(1), false},
        {"vazia", s_dados, "", false},
        {"não é Base64", s_dados,
         [] {
             auto ls = linhas(s_prehash);
             // '!' is outside the base64 alphabet, so the signature line no longer decodes.
             ls[1] = "!!!" + ls[1].substr(3);
             return juntar(ls);
         }(),
         false},
    };
    for (const auto& c : casos) {
        // The test case is named beside each result.
        EXPECT_EQ(verificar_assinatura(bytes(c.dados), c.minisig, ka).ok(), c.aceita) << c.caso;
    }
    // CRLF line ends, as a file edited elsewhere may have them, change nothing.
    std::string crlf;
    for (const auto& l : linhas(s_prehash)) crlf += l + "\r\n";
    // Four CRLF-ended lines.
    EXPECT_TRUE(verificar_assinatura(bytes(s_dados), crlf, ka));
    // The trusted comment comes back, from either form.
    EXPECT_EQ(verificar_assinatura(bytes(s_dados), s_nomeada, ka).valor(), kComentario);
    // Base64 of the whole .minisig is taken as well, and yields the same trusted comment.
    EXPECT_EQ(verificar_assinatura(bytes(s_dados), b64(bytes(s_nomeada)), ka).valor(), kComentario);
}

TEST(ComentarioConfiavel, nomeia_versao_e_programa_inteiros) {
    const struct {
        const char* comentario;
        const char* versao;
        bool nomeia;
    } casos[] = {
        {"velkora-tandrel 1.0.4", "1.0.4", true},
        {"1.0.4 velkora-tandrel", "1.0.4", true},
        {"  velkora-tandrel\t1.0.4 ", "1.0.4", true},
        {"velkora-tandrel 1.1.0-rc.1", "1.1.0-rc.1", true},
        {"velkora-tandrel 1.0.4+build.7", "1.0.4+build.7", true},
        // another release of the same number: a pre-release, another build
        {"velkora-tandrel 1.0.4-rc1", "1.0.4", false},
        {"velkora-tandrel 1.0.4+build.7", "1.0.4", false},
        {"velkora-tandrel 1.0.4", "1.0.4+build.7", false},
        // minisign's own comment names the file, not the release
        {"timestamp:1765000000\tfile:velkora-tandrel-1.0.4-linux-x86_64.tar.gz", "1.0.4", false},
        {"velkora-tandrel 1.0.4.tar.gz", "1.0.4", false},
        {"velkora-tandrel:1.0.4", "1.0.4", false},
        // an older release signed for real, announced as a newer one
        {"velkora-tandrel 1.0.2", "1.0.4", false},
        {"velkora-tandrel 1.0.41", "1.0.4", false},
        {"velkora-tandrel 11.0.4", "1.0.4", false},
        {"velkora-tandrel 1.0.4.1", "1.0.4", false},
        {"velkora-tandrel 2.1.0.4", "1.0.4", false},
        {"velkora-tandrel 1.0.4a", "1.0.4", false},
        {"velkora-tandrel 1.1.0-rc.10", "1.1.0-rc.1", false},
        {"velkora-tandrel v1_0_4", "1.0.4", false},
        // the program's name, whole
        {"velkora-painel 1.0.4", "1.0.4", false},
        {"velkora 1.0.4", "1.0.4", false},
        {"velkora-tandrelx 1.0.4", "1.0.4", false},
        {"velkora-tandrel-teste 1.0.4", "1.0.4", false},
        {"xvelkora-tandrel 1.0.4", "1.0.4", false},
        {"1.0.4", "1.0.4", false},
        {"velkora-tandrel", "1.0.4", false},
        {"", "1.0.4", false},
        {"velkora-tandrel 1.0.4", "", false},
    };
    for (const auto& c : casos) {
        // Per the cases, a match needs exactly two tokens, split by any spaces or tabs: the whole
        // program name and the whole version, in either order. The version is compared as text,
        // build metadata included, so "1.0.4+build.7" does not name "1.0.4" even though
        // comparar_versoes calls them equal.
        EXPECT_EQ(comentario_nomeia(c.comentario, c.versao, "velkora-tandrel"), c.nomeia)
            << c.comentario << " / " << c.versao;
    }
}

TEST_F(Assinatura, chave_publica_na_forma_da_configuracao) {
    auto k = ler_chave_publica(s_a->base64);
    ASSERT_TRUE(k) << k.erro();
    // The id in the key's comment is the little-endian id of the key line, in hex with no leading
    // zeros (one key in sixteen has a shorter comment).
    const std::string pub = teste::ler_bytes(s_a->publica);
    const std::string marca = "public key ";
    const auto onde = pub.find(marca);
    ASSERT_NE(onde, std::string::npos) << pub;
    std::uint64_t id = 0;
    // Folds id[7] down to id[0] so id[0] becomes the lowest byte: an id {0x01, 0, ..., 0} gives 1.
    // strtoull reads the hex after "public key " and stops at the first non-hex character.
    for (int i = 7; i >= 0; --i) id = (id << 8) | k->id[i];
    EXPECT_EQ(std::strtoull(pub.c_str() + onde + marca.size(), nullptr, 16), id) << pub;

    // Drops the first line, the untrusted comment, and keeps the key line.
    const std::string sem_comentario = pub.substr(pub.find('\n') + 1);
    auto outro_alg = linhas(pub);
    auto bin = de_b64(outro_alg[1]);
    bin[1] = 'D';
    outro_alg[1] = b64(bin);
    // ler_chave_publica takes base64 of a whole .pub file. The key line alone, a second algorithm
    // byte of 'D', an extra line or a text cut at the front must all be refused.
    const std::string invalidas[] = {
        "",
        "não é base64",
        b64(bytes(sem_comentario)),     // the key line alone
        b64(bytes(juntar(outro_alg))),  // not an Ed25519 key
        b64(bytes(pub + "linha a mais\n")),
        b64(bytes(pub)).substr(4),
    };
    for (const auto& t : invalidas) EXPECT_FALSE(ler_chave_publica(t)) << t;
}

// --- install -------------------------------------------------------------------

constexpr const char* kId = "br.com.velkora.teste.tandrel";
// The executable's name inside the bundle; the trusted comments of the signatures name it too.
constexpr const char* kPrograma = "velkora-tandrel";

// For folders conteudo stays empty, so two folders compare by type and mode only.
struct Item {
    fs::file_type tipo;
    std::string conteudo;  // bytes or link target
    fs::perms perms;
    friend bool operator==(const Item&, const Item&) = default;
};

// Everything under the folder, byte for byte, links not followed.
std::map<std::string, Item> retrato(const fs::path& raiz) {
    std::map<std::string, Item> r;
    // std::filesystem does not descend through folder links by default, and symlink_status reports
    // the link itself. Keys are paths relative to the root, so two snapshots are equal only when
    // every entry matches.
    for (auto it = fs::recursive_directory_iterator(raiz); it != fs::recursive_directory_iterator(); ++it) {
        auto st = it->symlink_status();
        Item item{st.type(), {}, st.permissions()};
        if (st.type() == fs::file_type::regular) item.conteudo = teste::ler_bytes(it->path());
        if (st.type() == fs::file_type::symlink) item.conteudo = fs::read_symlink(it->path()).string();
        r[it->path().lexically_relative(raiz).string()] = item;
    }
    return r;
}

// A bundle already installed at <prefix>/lib/<kId>, holding an executable with mode 0755,
// dados/a.txt and a relative link. lib and pasta are declared after prefixo, so they are built
// from a temporary folder that already exists.
struct Instalado {
    PastaTemporaria prefixo;
    fs::path lib = prefixo / "lib";
    fs::path pasta = lib / kId;

    Instalado() {
        fs::create_directories(pasta / "dados");
        teste::escrever_bytes(pasta / kPrograma, "#!/bin/sh\necho velho\n");
        fs::permissions(pasta / kPrograma, fs::perms(0755));
        teste::escrever_bytes(pasta / "dados" / "a.txt", "antigo");
        fs::create_symlink(kPrograma, pasta / "atalho");
    }
    std::vector<std::string> em_lib() {
        std::vector<std::string> r;
        // The tests expect kId to be the only name here, so a temporary or backup left beside the
        // bundle fails them.
        for (const auto& e : fs::directory_iterator(lib)) r.push_back(e.path().filename().string());
        return r;
    }
};

// Seven entries, "./" included: the executable, a 0600 file, a file whose folders are not listed,
// and two relative links that stay inside the bundle.
std::vector<Entrada> pacote_bom() {
    using T = Entrada::Tipo;
    return {
        {T::Pasta, "./", "", 0755},
        {T::Arquivo, std::string("./") + kPrograma, "#!/bin/sh\necho novo\n", 0755},
        {T::Pasta, "./dados", "", 0755},
        {T::Arquivo, "./dados/b.txt", "novo", 0600},
        {T::Arquivo, "./sem/pasta/antes.txt", "pastas criadas no caminho", 0644},
        {T::Link, "./atalho", kPrograma, 0777},
        {T::Link, "./dados/volta", "../velkora-tandrel", 0777},
    };
}

TEST(Instalar, troca_a_pasta_pelo_conteudo_do_pacote) {
    Instalado inst;
    // Differs from the 0755 of "./" in the package, to show that the folder keeps its own mode.
    fs::permissions(inst.pasta, fs::perms(0751));
    auto r = instalar_pacote(em_arquivo(teste::tar_gz(pacote_bom())), inst.pasta, kPrograma);
    ASSERT_TRUE(r) << r.erro();
    auto depois = retrato(inst.pasta);
    EXPECT_EQ(depois.at(kPrograma).conteudo, "#!/bin/sh\necho novo\n");
    EXPECT_EQ(depois.at(kPrograma).perms, fs::perms(0755));
    EXPECT_EQ(depois.at("dados/b.txt"), (Item{fs::file_type::regular, "novo", fs::perms(0600)}));
    EXPECT_EQ(depois.at("sem/pasta/antes.txt").conteudo, "pastas criadas no caminho");
    EXPECT_EQ(depois.at("atalho").conteudo, kPrograma);
    EXPECT_EQ(depois.count("dados/a.txt"), 0u) << "the old bundle is gone whole";
    EXPECT_EQ(fs::status(inst.pasta).permissions(), fs::perms(0751)) << "the bundle keeps its own mode";
    EXPECT_EQ(inst.em_lib(), std::vector<std::string>{kId}) << "nothing left beside the bundle";
}

TEST(Instalar, pacote_ruim_deixa_a_pasta_como_estava) {
    using T = Entrada::Tipo;
    PastaTemporaria fora;
    const std::string absoluto = (fora / "absoluto.txt").string();
    // Adds entries to the good package, so each case fails only for what it adds.
    auto com = [](std::vector<Entrada> extra) {
        auto v = pacote_bom();
        v.insert(v.end(), extra.begin(), extra.end());
        return teste::tar_gz(v);
    };
    const auto bom = teste::tar_gz(pacote_bom());
    const struct {
        const char* caso;
        std::string pacote;
    } casos[] = {
        {"cortado", bom.substr(0, bom.size() / 2)},
        {"vazio", ""},
        {"não é tar.gz", "isto não é um pacote"},
        {"entrada com ../", com({{T::Arquivo, "../fora.txt", "x"}})},
        {"entrada com ../ no meio", com({{T::Arquivo, "dados/../../fora.txt", "x"}})},
        {"caminho absoluto", com({{T::Arquivo, absoluto, "x"}})},
        {"link para fora", com({{T::Link, "sai", "../../.."}})},
        {"link absoluto", com({{T::Link, "sai", "/etc/passwd"}})},
        {"link que sai por outro link", com({{T::Link, "eu", "."}, {T::Link, "sai", "eu/../fora.txt"}})},
        {"arquivo gravado através de um link", com({{T::Link, "d", "dados"}, {T::Arquivo, "d/x.txt", "x"}})},
        {"vínculo físico", com({{T::VinculoFisico, "outro", kPrograma}})},
        {"entrada repetida", com({{T::Arquivo, "dados/b.txt", "de novo"}})},
        {"sem o programa", teste::tar_gz({{T::Arquivo, "leiame.txt", "sem programa"}})},
        {"programa não executável", teste::tar_gz({{T::Arquivo, kPrograma, "#!/bin/sh\n", 0644}})},
        {"programa é uma pasta", teste::tar_gz({{T::Pasta, kPrograma, "", 0755}})},
        {"programa é um link",
         teste::tar_gz({{T::Arquivo, "real", "#!/bin/sh\n", 0755}, {T::Link, kPrograma, "real"}})},
    };
    // A fresh bundle for every case; a failure must change nothing in it, leave nothing beside it
    // and write no file outside it.
    for (const auto& c : casos) {
        Instalado inst;
        const auto antes = retrato(inst.pasta);
        EXPECT_FALSE(instalar_pacote(em_arquivo(c.pacote), inst.pasta, kPrograma)) << c.caso;
        EXPECT_EQ(retrato(inst.pasta), antes) << c.caso;
        EXPECT_EQ(inst.em_lib(), std::vector<std::string>{kId}) << c.caso;
        EXPECT_FALSE(fs::exists(inst.prefixo / "fora.txt")) << c.caso;
        EXPECT_FALSE(fs::exists(inst.lib / "fora.txt")) << c.caso;
        EXPECT_FALSE(fs::exists(absoluto)) << c.caso;
    }
}

TEST(Instalar, pacote_que_extraido_passa_do_limite_deixa_a_pasta_como_estava) {
    using T = Entrada::Tipo;
    // Both limits are inclusive: a total of exactly 64 KiB installs, and so does a package with
    // eight entries.
    constexpr std::uint64_t kLimite = 64 * 1024;
    constexpr LimitesExtracao kBytes{.bytes = kLimite};
    // pacote_bom() has seven entries, "./" included.
    constexpr LimitesExtracao kOitoEntradas{.entradas = 8};
    auto com = [](std::vector<Entrada> extra) {
        auto v = pacote_bom();
        v.insert(v.end(), extra.begin(), extra.end());
        return teste::tar_gz(v);
    };
    // Repeated bytes: each archive is a few hundred bytes.
    const std::string metade(kLimite / 2, 'x');
    const struct {
        const char* caso;
        std::string pacote;
        LimitesExtracao limites;
        bool instala;
    } casos[] = {
        {"um arquivo maior que o limite", com({{T::Arquivo, "grande.bin", metade + metade}}), kBytes, false},
        {"arquivos que juntos passam do limite",
         com({{T::Arquivo, "a.bin", metade}, {T::Arquivo, "dados/b.bin", metade}}), kBytes, false},
        {"exatamente o limite",
         teste::tar_gz({{T::Arquivo, kPrograma, "#!/bin/sh\n" + std::string(kLimite - 10, '#'), 0755}}),
         kBytes, true},
        {"entradas vazias além do limite", com({{T::Arquivo, "a"}, {T::Arquivo, "b"}}), kOitoEntradas, false},
        {"pastas além do limite", com({{T::Pasta, "p", "", 0755}, {T::Pasta, "q", "", 0755}}), kOitoEntradas,
         false},
        {"exatamente o limite de entradas", com({{T::Arquivo, "a"}}), kOitoEntradas, true},
    };
    for (const auto& c : casos) {
        Instalado inst;
        const auto antes = retrato(inst.pasta);
        auto r = instalar_pacote(em_arquivo(c.pacote), inst.pasta, kPrograma, c.limites);
        // A success changes the folder, so the snapshot is compared only for the refused cases.
        EXPECT_EQ(r.ok(), c.instala) << c.caso << (r ? "" : ": " + r.erro());
        if (!c.instala) {
            EXPECT_EQ(retrato(inst.pasta), antes) << c.caso;
        }
        EXPECT_EQ(inst.em_lib(), std::vector<std::string>{kId})
            << c.caso << ": nothing half-unpacked beside it";
    }
}

TEST(Instalar, so_uma_pasta_com_o_nome_do_identificador_conta_como_instalada) {
    // The bundle folder is the executable's parent only when its name equals the identifier
    // exactly; a build folder, a longer identifier or an empty one gives an error.
    EXPECT_EQ(pasta_do_pacote("/opt/x/lib/br.com.velkora.tandrel/velkora-tandrel", "br.com.velkora.tandrel")
                  .valor(),
              fs::path("/opt/x/lib/br.com.velkora.tandrel"));
    EXPECT_FALSE(pasta_do_pacote("/home/dev/velkora/build/velkora-tandrel", "br.com.velkora.tandrel"));
    EXPECT_FALSE(
        pasta_do_pacote("/opt/x/lib/br.com.velkora.teste.tandrel/velkora-tandrel", "br.com.velkora.tandrel"));
    EXPECT_FALSE(pasta_do_pacote("/opt/x/lib/br.com.velkora.tandrel/velkora-tandrel", ""));
}

// The facility as a whole on a temporary bundle: the signature is checked again at install.
TEST_F(Assinatura, instalar_confere_a_assinatura_e_a_pasta) {
    Instalado inst;
    const auto pacote = teste::tar_gz(pacote_bom());
    teste::escrever_bytes(inst.prefixo / "p.tar.gz", pacote);
    // Version 1.0.4 with no notes or date, signed by key a with kComentario. The URL points at
    // port 1 and is not fetched by instalar.
    Lancamento l{"1.0.4", std::nullopt, std::nullopt, "http://127.0.0.1:1/p.tar.gz",
                 *teste::assinar(*s_a, inst.prefixo / "p.tar.gz", teste::Formato::PreHash, kComentario)};
    auto criar = [&](fs::path executavel, LimitesExtracao limites = {}) {
        ConfigAtualizador c;
        c.endpoint = "http://127.0.0.1:1/?v={{current_version}}";
        c.chave_publica = s_a->base64;
        c.versao_atual = "1.0.3";
        c.identificador = kId;
        c.programa = kPrograma;
        c.cliente = criar_cliente_http({.user_agent = "teste"}).valor();
        c.executavel = std::move(executavel);
        c.limites_extracao = limites;
        return criar_atualizador(std::move(c));
    };
    const auto bin = em_arquivo(pacote);
    const auto antes = retrato(inst.pasta);

    // The executable path decides the bundle: one under a build folder is refused before anything
    // is written.
    auto fora_do_pacote = criar(inst.prefixo / "build" / kPrograma);
    ASSERT_TRUE(fora_do_pacote) << fora_do_pacote.erro();
    EXPECT_FALSE((*fora_do_pacote)->instalar(l, bin));

    auto atualizador = criar(inst.pasta / kPrograma);
    ASSERT_TRUE(atualizador) << atualizador.erro();
    auto outra = l;
    outra.assinatura = *teste::assinar(*s_b, inst.prefixo / "p.tar.gz", teste::Formato::PreHash, kComentario);
    // The signature of the other key, a trusted comment naming 1.0.2, and a package whose last
    // byte is flipped are each refused.
    EXPECT_FALSE((*atualizador)->instalar(outra, bin));
    auto mais_velha = l;
    mais_velha.assinatura =
        *teste::assinar(*s_a, inst.prefixo / "p.tar.gz", teste::Formato::PreHash, "velkora-tandrel 1.0.2");
    EXPECT_FALSE((*atualizador)->instalar(mais_velha, bin));
    auto alterado = pacote;
    alterado.back() ^= 1;
    EXPECT_FALSE((*atualizador)->instalar(l, em_arquivo(alterado)));
    // The entry cap of the settings holds at install: the package has seven.
    auto poucas_entradas = criar(inst.pasta / kPrograma, {.entradas = 6});
    ASSERT_TRUE(poucas_entradas) << poucas_entradas.erro();
    EXPECT_FALSE((*poucas_entradas)->instalar(l, bin));
    EXPECT_EQ(retrato(inst.pasta), antes);
    EXPECT_EQ(inst.em_lib(), std::vector<std::string>{kId});

    // Only now does the real install run, with the right key, version and limits.
    auto r = (*atualizador)->instalar(l, bin);
    ASSERT_TRUE(r) << r.erro();
    EXPECT_EQ(teste::ler_bytes(inst.pasta / kPrograma), "#!/bin/sh\necho novo\n");
}

TEST(Atualizador, configuracao_incompleta_nao_monta) {
    auto base = [] {
        ConfigAtualizador c;
        c.endpoint = "http://127.0.0.1:1/";
        c.versao_atual = "1.0.3";
        c.identificador = kId;
        c.programa = kPrograma;
        c.cliente = criar_cliente_http({.user_agent = "teste"}).valor();
        return c;
    };
    // No key, a key that does not parse, or an empty program name each keep the updater from being
    // built; the endpoint has no marker and is still accepted.
    auto sem_chave = base();
    EXPECT_FALSE(criar_atualizador(sem_chave));
    auto chave_ruim = base();
    chave_ruim.chave_publica = "AAAA";
    EXPECT_FALSE(criar_atualizador(chave_ruim));
    PastaTemporaria pasta;
    auto chave = teste::gerar_chave(pasta.caminho(), "k");
    ASSERT_TRUE(chave);
    auto completa = base();
    completa.chave_publica = chave->base64;
    EXPECT_TRUE(criar_atualizador(completa));
    auto sem_programa = completa;
    sem_programa.programa.clear();
    EXPECT_FALSE(criar_atualizador(sem_programa));
}

// The download against the fake service, through the real HTTP client.
class BaixarPacote : public Assinatura {
protected:
    // The service is a member, so each test gets a fresh one serving the suite's package file at
    // kPacote.
    void SetUp() override {
        ASSERT_TRUE(servico.pronto());
        servico.pacote(kPacote, (*s_pasta / "pacote.tar.gz").string());
    }

    std::unique_ptr<Atualizador> atualizador(std::size_t limite_pacote = kLimitePacote,
                                             fs::path executavel = {}) {
        ConfigAtualizador c;
        c.endpoint = servico.origem() + "?v={{current_version}}";
        c.chave_publica = s_a->base64;
        c.versao_atual = "1.0.3";
        c.identificador = kId;
        c.programa = kPrograma;
        c.cliente = criar_cliente_http({.user_agent = "teste"}).valor();
        c.limite_pacote = limite_pacote;
        c.executavel = std::move(executavel);
        auto a = criar_atualizador(std::move(c));
        EXPECT_TRUE(a) << a.erro();
        // Returns null when building fails; callers assert on it before use.
        return a ? std::move(a).valor() : nullptr;
    }

    Lancamento lancamento(const std::string& caminho, std::string assinatura = s_nomeada) {
        // The path's leading slash is dropped when it is appended to origem(). The default
        // signature carries kComentario, which names 1.0.4.
        return {"1.0.4", std::nullopt, std::nullopt, servico.origem() + caminho.substr(1),
                std::move(assinatura)};
    }

    static inline const std::string kPacote = "/pacotes/p.tar.gz";
    teste::ServicoFalso servico;
};

TEST_F(BaixarPacote, segue_ate_cinco_redirecionamentos_no_esquema_do_pedido) {
    auto a = atualizador();
    ASSERT_TRUE(a);
    auto para = [](int status, std::string destino) {
        return teste::RespostaRoteiro{.status = status, .cabecalhos = {{"Location", std::move(destino)}}};
    };
    // n responses redirect back to /r and one more to the package, so there are n + 1 redirects:
    // voltas(4) is five and is accepted, voltas(5) is six and is refused.
    auto voltas = [&](std::size_t n) {
        std::vector<teste::RespostaRoteiro> r(n, para(302, "/r"));
        r.push_back(para(302, kPacote));
        return r;
    };
    // The same host and port, but the scheme is no longer that of the request, so the redirect is
    // refused.
    const std::string https = "https://127.0.0.1:" + std::to_string(servico.porta()) + kPacote;
    const struct {
        const char* caso;
        std::vector<teste::RespostaRoteiro> roteiro;
        bool baixa;
    } casos[] = {
        {"301", {para(301, kPacote)}, true},
        {"302, endereço inteiro", {para(302, servico.origem() + kPacote.substr(1))}, true},
        {"303", {para(303, kPacote)}, true},
        {"307", {para(307, kPacote)}, true},
        {"308", {para(308, kPacote)}, true},
        {"cinco seguidos", voltas(4), true},
        {"seis seguidos", voltas(5), false},
        {"para https", {para(302, https)}, false},
        {"para ftp", {para(302, "ftp://127.0.0.1/p.tar.gz")}, false},
        {"para file", {para(302, "file:///etc/passwd")}, false},
    };
    for (const auto& c : casos) {
        // The scripted responses are cleared, so each case starts from the first response of its
        // own list.
        servico.limpar();
        servico.roteiro("/r", c.roteiro);
        auto r = a->baixar(lancamento("/r"));
        EXPECT_EQ(r.ok(), c.baixa) << c.caso << (r ? "" : ": " + r.erro());
        if (r) {
            EXPECT_EQ(conteudo(*r), s_dados) << c.caso;
        }
    }
    // Without redirects the package still downloads after the cases above.
    EXPECT_TRUE(a->baixar(lancamento(kPacote)));
}

TEST_F(BaixarPacote, assinatura_em_qualquer_forma_e_comentario_que_nomeia_o_lancamento) {
    auto a = atualizador();
    ASSERT_TRUE(a);
    // Valid signatures by the right key whose trusted comments do not name 1.0.4 exactly, or do
    // not name the program, must all be refused.
    const auto velha =
        *teste::assinar(*s_a, *s_pasta / "pacote.tar.gz", teste::Formato::PreHash, "velkora-tandrel 1.0.2");
    const auto arquivo =
        *teste::assinar(*s_a, *s_pasta / "pacote.tar.gz", teste::Formato::PreHash,
                        "timestamp:1765000000\tfile:velkora-tandrel-1.0.4-linux-x86_64.tar.gz");
    const auto legado =
        *teste::assinar(*s_a, *s_pasta / "pacote.tar.gz", teste::Formato::Legado, kComentario);
    const auto pre_lancamento = *teste::assinar(*s_a, *s_pasta / "pacote.tar.gz", teste::Formato::PreHash,
                                                "velkora-tandrel 1.0.4-rc1");
    const struct {
        const char* caso;
        std::string assinatura;
        bool baixa;
    } casos[] = {
        {"texto do .minisig", s_nomeada, true},
        {"Base64 do .minisig", b64(bytes(s_nomeada)), true},
        {"legacy, conferida sobre o arquivo", legado, true},
        {"comentário do próprio minisign, com o nome do arquivo", arquivo, false},
        {"pré-lançamento do mesmo número", pre_lancamento, false},
        {"versão mais velha assinada de verdade", velha, false},
        {"versão mais velha, em Base64", b64(bytes(velha)), false},
        {"comentário sem versão nem programa", s_prehash, false},
    };
    for (const auto& c : casos) {
        auto r = a->baixar(lancamento(kPacote, c.assinatura));
        EXPECT_EQ(r.ok(), c.baixa) << c.caso << (r ? "" : ": " + r.erro());
    }
    // The same signature announced under another version.
    auto outra = lancamento(kPacote);
    // The same valid signature, now offered as 1.0.5, no longer matches its comment.
    outra.versao = "1.0.5";
    EXPECT_FALSE(a->baixar(outra));
}

TEST_F(BaixarPacote, pacote_para_no_seu_limite_com_a_memoria_estavel) {
    // A limit equal to the package size is accepted; one byte less is refused from the stated
    // length alone.
    EXPECT_TRUE(atualizador(s_dados.size())->baixar(lancamento(kPacote)));
    // The stated length already passes the limit.
    EXPECT_FALSE(atualizador(s_dados.size() - 1)->baixar(lancamento(kPacote)));

    // An answer without end, and without a stated length, stops at the limit, and the
    // bytes up to it never sit in memory: held there, they would take the whole limit.
    constexpr std::size_t kLimite = std::size_t{64} << 20;
    // A 64 MiB limit, with a body that has no end and no stated length.
    auto a = atualizador(kLimite);
    servico.roteiro("/pacotes/sem-fim.tar.gz", {{.corpo = "", .sem_fim = true}});
    teste::zerar_pico_de_memoria();
    const auto antes = teste::pico_de_memoria();
    auto r = a->baixar(lancamento("/pacotes/sem-fim.tar.gz"));
    ASSERT_FALSE(r);
    EXPECT_NE(r.erro().find("limite"), std::string::npos) << r.erro();
    // Memory growth must stay under a quarter of the limit, 16 MiB, so the body goes to the file
    // and is not buffered.
    EXPECT_LT(teste::pico_de_memoria() - antes, kLimite / 4);
}

TEST_F(BaixarPacote, o_arquivo_do_pacote_nao_tem_nome_fica_ao_lado_da_pasta_e_some_com_seu_dono) {
    Instalado inst;
    auto a = atualizador(std::size_t{1} << 20, inst.pasta / kPrograma);
    ASSERT_TRUE(a);
    const auto antes = arquivos_sem_nome();
    {
        auto r = a->baixar(lancamento(kPacote));
        ASSERT_TRUE(r) << r.erro();
        EXPECT_EQ(conteudo(*r), s_dados);
        struct stat st {};
        ASSERT_EQ(::fstat(r->arquivo.get(), &st), 0);
        // No link count means the file has no name in any folder. Mode 0600 keeps other users from
        // reading it.
        EXPECT_EQ(st.st_nlink, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // Beside the bundle, on the disk the install writes to.
        const auto alvo = fs::read_symlink("/proc/self/fd/" + std::to_string(r->arquivo.get())).string();
        EXPECT_TRUE(alvo.starts_with(inst.lib.string() + "/")) << alvo;
        EXPECT_EQ(inst.em_lib(), std::vector<std::string>{kId});
        // One more unnamed file exists while r lives; it is gone once r goes out of scope and
        // closes it.
        EXPECT_EQ(arquivos_sem_nome().size(), antes.size() + 1);
    }
    EXPECT_EQ(arquivos_sem_nome(), antes);

    servico.roteiro("/pacotes/sem-fim.tar.gz", {{.corpo = "", .sem_fim = true}});
    servico.roteiro("/pacotes/ausente.tar.gz", {{.status = 404, .corpo = "não há"}});
    const struct {
        const char* caso;
        Lancamento lancamento;
    } falhas[] = {
        {"sem fim", lancamento("/pacotes/sem-fim.tar.gz")},
        {"HTTP 404", lancamento("/pacotes/ausente.tar.gz")},
        {"assinatura de outra chave", lancamento(kPacote, s_de_b)},
        {"nada responde", {"1.0.4", std::nullopt, std::nullopt, "http://127.0.0.1:1/p.tar.gz", s_nomeada}},
    };
    // A failure at any stage, from HTTP to the signature, leaves no file, named or unnamed, beside
    // the bundle.
    for (const auto& c : falhas) {
        EXPECT_FALSE(a->baixar(c.lancamento)) << c.caso;
        EXPECT_EQ(arquivos_sem_nome(), antes) << c.caso;
        EXPECT_EQ(inst.em_lib(), std::vector<std::string>{kId}) << c.caso;
    }
}

}  // namespace
}  // namespace plataforma
