/*
 * Tests the layer that serves packed assets: how a request path resolves to a stored key, which
 * content type each asset gets, how a broken brotli stream is reported, and the
 * Content-Security-Policy header built from the compiled directives plus SHA-256 hashes of the
 * served scripts. The helpers recompute values independently, hashing with GLib, compressing with
 * the brotli encoder and splitting a header into a directive map. This lets the tests compare the
 * library's output with values computed here, not with fixed strings.
 */
#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/ativos.hpp"

namespace velkora {
namespace {

// Recomputes a CSP source token without the library: SHA-256 through GLib, then base64 of the
// 32-byte digest inside 'sha256-...'. The 32 bytes become 44 base64 characters, plus 9 for the
// quotes and prefix, which gives the 53 checked below.
std::string hash_csp_de(const std::string& dados) {
    GChecksum* soma = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(soma, reinterpret_cast<const guchar*>(dados.data()), static_cast<gssize>(dados.size()));
    guint8 digest[32];
    gsize tamanho = sizeof digest;
    g_checksum_get_digest(soma, digest, &tamanho);
    g_checksum_free(soma);
    gchar* b64 = g_base64_encode(digest, tamanho);
    std::string r = "'sha256-" + std::string(b64) + "'";
    g_free(b64);
    return r;
}

std::string comprimir(const std::string& dados) {
    // The maximum compressed size is an upper bound, so the one-shot call cannot run out of room;
    // it then rewrites tamanho with the real output length, and the string is trimmed to that
    // length.
    size_t tamanho = BrotliEncoderMaxCompressedSize(dados.size());
    std::string z(tamanho, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                      dados.size(), reinterpret_cast<const uint8_t*>(dados.data()), &tamanho,
                                      reinterpret_cast<uint8_t*>(z.data())));
    z.resize(tamanho);
    return z;
}

// "a b; c d e" -> {a: "b", c: "d e"}
std::map<std::string, std::string> diretivas_do_cabecalho(const std::string& cabecalho) {
    std::map<std::string, std::string> r;
    std::stringstream ss(cabecalho);
    std::string parte;
    while (std::getline(ss, parte, ';')) {
        auto inicio = parte.find_first_not_of(' ');
        if (inicio == std::string::npos) continue;
        parte.erase(0, inicio);
        auto espaco = parte.find(' ');
        // A repeated directive fails the test, because the map would otherwise keep only the last
        // value and hide the repeat.
        EXPECT_FALSE(r.contains(parte.substr(0, espaco))) << parte;
        // A part with no space, such as "a", maps to an empty value; an all-space part, such as
        // the one after a trailing ';', was skipped above.
        r[parte.substr(0, espaco)] = espaco == std::string::npos ? "" : parte.substr(espaco + 1);
    }
    return r;
}

// Every path, plain or percent-encoded, must land on a stored key, and anything not found falls
// back to /index.html. Only that key carries a policy header.
TEST(Ativos, caminho_resolve_para_a_chave_servida) {
    struct Caso {
        std::string_view caminho;
        std::string_view chave;
    };
    const Caso casos[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"//", "/index.html"},
        {"index.html", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index", "/index.html"},  // with ".html" added
        {"/entrada.js", "/entrada.js"},
        {"entrada.js", "/entrada.js"},
        {"/%65ntrada.js", "/entrada.js"},  // decoded before the lookup
        {"/cena%2Ejs", "/cena.js"},
        {"/auth.css", "/auth.css"},
        {"/Entrada.js", "/index.html"},  // keys are case-sensitive
        {"/login/", "/index.html"},      // a service path
        {"login/", "/index.html"},
        {"/icones/nao-existe.png", "/index.html"},
        {"/fotos", "/index.html"},  // a folder without an index page
        {"/fotos/", "/index.html"},
        {"/entrada.js/", "/index.html"},
        {"/index.html%3Fmotivo=x", "/index.html"},
    };
    for (const auto& c : casos) {
        auto r = servir_local(c.caminho);
        EXPECT_EQ(r.chave, c.chave) << c.caminho;
        EXPECT_FALSE(r.corpo.empty()) << c.caminho;
        // A policy appears exactly when the resolved key is the entry page, whatever path led
        // there.
        EXPECT_EQ(r.csp.has_value(), c.chave == "/index.html") << c.caminho;
    }
}

TEST(Ativos, todo_ativo_empacotado_e_servido_com_seu_tipo) {
    const std::map<std::string, std::string> por_extensao = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".woff2", "font/woff2"},
    };
    // For every packed key, servir_local must return the very bytes that buscar_ativo holds.
    // Extensions missing from the table are not type-checked.
    auto chaves = chaves_ativos();
    ASSERT_FALSE(chaves.empty());
    for (const auto& chave : chaves) {
        auto corpo = buscar_ativo(chave);
        ASSERT_TRUE(corpo.has_value()) << chave;
        auto r = servir_local(chave);
        EXPECT_EQ(r.chave, chave);
        EXPECT_EQ(r.corpo, *corpo) << chave;
        auto ponto = chave.rfind('.');
        auto it = por_extensao.find(ponto == std::string::npos ? "" : chave.substr(ponto));
        if (it != por_extensao.end()) {
            EXPECT_EQ(r.tipo, it->second) << chave;
        }
    }
    // buscar_ativo takes exact keys only: "index.html" without the leading slash finds nothing,
    // while servir_local resolves it.
    EXPECT_FALSE(buscar_ativo("/nao-existe").has_value());
    EXPECT_FALSE(buscar_ativo("index.html").has_value());
}

TEST(Ativos, tipo_de_imagens_e_fontes_vem_do_conteudo) {
    using namespace std::string_literals;
    struct Caso {
        std::string dados;
        std::string_view tipo;
    };
    const Caso casos[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "image/png"},
        {"\xff\xd8\xff\xe0\0\x10JFIF"s, "image/jpeg"},
        {"wOF2\0\x01\0\0"s, "font/woff2"},
        {"wOFF\0\x01\0\0"s, "font/woff"},
        {"GIF89a\x01\0"s, "image/gif"},
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
        {"\x89PNG", "application/octet-stream"},  // a cut signature is not PNG
        {"", "application/octet-stream"},
        {"\0\0\0\0"s, "application/octet-stream"},
    };
    for (const auto& c : casos) EXPECT_EQ(tipo_por_conteudo(c.dados), c.tipo) << c.dados;
}

TEST(Ativos, fluxo_brotli_corrompido_conta_como_ausente) {
    // Mostly 'x' with a letter every seventh byte, so the stream is longer than one trivial run.
    std::string original(70000, 'x');
    for (size_t i = 0; i < original.size(); i += 7) original[i] = static_cast<char>('a' + i % 26);
    auto z = comprimir(original);
    ASSERT_EQ(descomprimir_brotli(z), original);

    // A stream cut by one byte, a stream with trailing bytes, empty input and text that is not
    // brotli all count as absent.
    EXPECT_FALSE(descomprimir_brotli(z.substr(0, z.size() - 1)).has_value());
    EXPECT_FALSE(descomprimir_brotli(z + "lixo").has_value());
    EXPECT_FALSE(descomprimir_brotli("").has_value());
    EXPECT_FALSE(descomprimir_brotli("isto nao e brotli").has_value());
    // The valid stream of an empty input decodes to an empty string, so an empty result differs
    // from a failure.
    EXPECT_EQ(descomprimir_brotli(comprimir("")), "");
}

TEST(Ativos, hashes_gerados_sao_os_dos_scripts_servidos) {
    const auto& hashes = hashes_scripts_globais();
    // Two global hashes, in the order cena.js then entrada.js, each equal to the hash recomputed
    // from the served bytes.
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[0], hash_csp_de(buscar_ativo("/cena.js").value()));
    EXPECT_EQ(hashes[1], hash_csp_de(buscar_ativo("/entrada.js").value()));
    for (const auto& h : hashes) EXPECT_EQ(h.size(), 53u) << h;

    // Only the entry page has a list of inline-script hashes, and that list is empty.
    const auto& inline_por_pagina = hashes_scripts_inline();
    ASSERT_EQ(inline_por_pagina.size(), 1u);
    EXPECT_TRUE(inline_por_pagina.at("/index.html").empty());
}

TEST(Ativos, pagina_de_entrada_leva_a_politica_com_os_hashes) {
    // "", "/index.html" and the service path "/login/" all resolve to the entry page, so each must
    // carry the full policy.
    for (std::string_view caminho : {"", "/index.html", "/login/"}) {
        auto r = servir_local(caminho);
        ASSERT_TRUE(r.csp.has_value()) << caminho;
        EXPECT_EQ(r.tipo, "text/html; charset=utf-8");
        auto d = diretivas_do_cabecalho(*r.csp);
        EXPECT_EQ(d.size(), 11u) << *r.csp;
        EXPECT_EQ(d["script-src"], "'self' " + hash_csp_de(buscar_ativo("/cena.js").value()) + " " +
                                       hash_csp_de(buscar_ativo("/entrada.js").value()));
        EXPECT_EQ(d["style-src"], "'self' 'unsafe-inline'");
        EXPECT_EQ(d["connect-src"], "'none'");
        EXPECT_EQ(d["img-src"], "'self' data:");
        // Scripts are allowed by hash only; the header holds no nonce.
        EXPECT_EQ(r.csp->find("nonce"), std::string::npos);
    }
    auto css = servir_local("/auth.css");
    EXPECT_EQ(css.tipo, "text/css; charset=utf-8");
    EXPECT_FALSE(css.csp.has_value());
}

TEST(Ativos, diretivas_compiladas_sao_as_onze) {
    const std::map<std::string, std::string> esperadas = {
        {"base-uri", "'none'"},
        {"connect-src", "'none'"},
        {"default-src", "'self'"},
        {"font-src", "'self'"},
        {"form-action", "'none'"},
        {"frame-src", "'none'"},
        {"img-src", "'self' data:"},
        {"media-src", "'none'"},
        {"object-src", "'none'"},
        {"script-src", "'self'"},
        {"style-src", "'self' 'unsafe-inline'"},
    };
    // The compiled set is compared whole, so an added, dropped or changed directive fails.
    EXPECT_EQ(diretivas_csp(), esperadas);
}

TEST(Ativos, cabecalho_poe_hashes_globais_e_depois_os_da_pagina_em_script_src) {
    const std::map<std::string, std::string> diretivas = {
        {"default-src", "'self'"}, {"script-src", "'self'"}, {"style-src", "'self' 'unsafe-inline'"}};
    // Global hashes follow the directive's own value and come before the page's hashes; directives
    // come out in the map's sorted key order, joined by "; ".
    EXPECT_EQ(cabecalho_csp(diretivas, {"'sha256-A'", "'sha256-B'"}, {"'sha256-C'"}),
              "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B' 'sha256-C'; "
              "style-src 'self' 'unsafe-inline'");
    // With both hash lists empty, script-src keeps only its compiled value.
    EXPECT_EQ(cabecalho_csp(diretivas, {}, {}),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'");
}

}  // namespace
}  // namespace velkora
