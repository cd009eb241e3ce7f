/*
 * Serves the compiled-in web assets for the local scheme. buscar_ativo looks a key up in a map
 * built once over the generated table and Brotli-decompresses that entry on every call.
 * servir_local maps a request path to a key, trying the exact name, then a ".html" name, then a
 * folder index, then the entry page. The content type comes from the key's extension or, failing
 * that, the body's first bytes. HTML responses also get a Content-Security-Policy header built
 * from the fixed directives plus the global and per-page inline script hashes.
 */
#include "lib/ativos.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "lib/ativos_gerados.hpp"
#include "platform/url.hpp"

namespace velkora {
namespace {

constexpr std::string_view kPaginaEntrada = "/index.html";

using MapaAtivos = std::unordered_map<std::string_view, const gerado::Ativo*>;

// Built on first use; the generated vector is initialised by then, whatever the
// order of static initialisation.
const MapaAtivos& mapa_ativos() {
    // A function-local static is initialised once, thread-safely, on its first call; the map holds
    // pointers into kAtivos, which has static storage.
    static const MapaAtivos mapa = [] {
        MapaAtivos m;
        m.reserve(gerado::kAtivos.size());
        // emplace keeps the first entry when two entries share a key.
        for (const auto& a : gerado::kAtivos) m.emplace(a.chave, &a);
        return m;
    }();
    return mapa;
}

// Deleter that lets unique_ptr free the decoder on every return path.
struct LiberaDecodificador {
    void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};

bool termina_com(std::string_view s, std::string_view fim) {
    // The size check comes first so substr is never given a start beyond the string.
    return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

bool eh_pagina(std::string_view chave) { return termina_com(chave, ".html") || termina_com(chave, ".htm"); }

std::string tipo_do_ativo(std::string_view chave, std::string_view dados) {
    // The extension wins over content sniffing; only keys with none of these endings are sniffed.
    if (eh_pagina(chave)) return "text/html; charset=utf-8";
    if (termina_com(chave, ".js") || termina_com(chave, ".mjs")) return "text/javascript; charset=utf-8";
    if (termina_com(chave, ".css")) return "text/css; charset=utf-8";
    return tipo_por_conteudo(dados);
}

// substr clamps to the string's length, so a shorter s simply compares unequal.
bool comeca_com(std::string_view s, std::string_view inicio) { return s.substr(0, inicio.size()) == inicio; }

}  // namespace

std::optional<std::string> descomprimir_brotli(std::string_view comprimido) {
    std::unique_ptr<BrotliDecoderState, LiberaDecodificador> estado(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!estado) return std::nullopt;
    auto entrada = reinterpret_cast<const uint8_t*>(comprimido.data());
    size_t resta_entrada = comprimido.size();
    std::string saida;
    // Output comes out in 16 KiB pieces appended to saida, so a body of any size decodes without
    // knowing its size in advance.
    std::array<uint8_t, 16384> bloco{};
    for (;;) {
        uint8_t* proximo = bloco.data();
        size_t resta_saida = bloco.size();
        auto r = BrotliDecoderDecompressStream(estado.get(), &resta_entrada, &entrada, &resta_saida, &proximo,
                                               nullptr);
        // Whatever this pass produced is appended before the result is checked, so the last piece
        // is kept on success.
        saida.append(reinterpret_cast<const char*>(bloco.data()), bloco.size() - resta_saida);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) {
            // Bytes after the end of the stream mean the entry is not what the packer wrote.
            if (resta_entrada != 0) return std::nullopt;
            return saida;
        }
        // Needing more input once all of it was given means a truncated stream.
        if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    }
}

std::optional<std::string> buscar_ativo(std::string_view chave) {
    const auto& mapa = mapa_ativos();
    auto it = mapa.find(chave);
    if (it == mapa.end()) return std::nullopt;
    const auto* ativo = it->second;
    // The entry is decompressed afresh on every request; nothing decompressed is cached.
    return descomprimir_brotli(
        std::string_view(reinterpret_cast<const char*>(ativo->dados), static_cast<size_t>(ativo->tamanho)));
}

std::string tipo_por_conteudo(std::string_view dados) {
    // Each check compares a fixed file signature at offset 0, and the first match wins.
    if (comeca_com(dados, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (comeca_com(dados, "\xff\xd8\xff")) return "image/jpeg";
    if (comeca_com(dados, "wOF2")) return "font/woff2";
    if (comeca_com(dados, "wOFF")) return "font/woff";
    if (comeca_com(dados, "GIF87a") || comeca_com(dados, "GIF89a")) return "image/gif";
    // SVG is text: look for its root element near the start, after any prolog.
    auto inicio = dados.substr(0, 1024);
    // Only the first 1024 bytes are searched, so an SVG whose root element starts later is typed
    // application/octet-stream.
    if (inicio.find("<svg") != std::string_view::npos) return "image/svg+xml";
    return "application/octet-stream";
}

std::map<std::string, std::string> diretivas_csp() {
    // std::map keeps its keys sorted, so cabecalho_csp writes the directives in alphabetical
    // order.
    return {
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
}

std::string cabecalho_csp(const std::map<std::string, std::string>& diretivas,
                          const std::vector<std::string>& hashes_scripts,
                          const std::vector<std::string>& hashes_inline) {
    std::string texto;
    for (const auto& [nome, fontes] : diretivas) {
        // The separator goes before every directive but the first.
        if (!texto.empty()) texto += "; ";
        texto += nome;
        // A directive with empty sources is written as the bare name.
        if (!fontes.empty()) texto += ' ' + fontes;
        // Hashes are appended only to script-src, global ones first and then the page's inline
        // ones, e.g. "script-src 'self' h1 h2 h3".
        if (nome == "script-src") {
            for (const auto& h : hashes_scripts) texto += ' ' + h;
            for (const auto& h : hashes_inline) texto += ' ' + h;
        }
    }
    return texto;
}

RespostaLocal servir_local(std::string_view caminho) {
    // The path is decoded first so that a percent-encoded name matches its key.
    std::string p = plataforma::decodificar_percentual(caminho);
    // Keys carry exactly one leading "/", whether or not the request did.
    p.erase(0, std::min(p.find_first_not_of('/'), p.size()));
    // An empty or all-slash path asks for the entry page.
    if (p.empty()) p = "index.html";

    // pasta drops trailing slashes, so "docs/" looks up "/docs/index.html" rather than
    // "/docs//index.html".
    std::string pasta = p;
    while (!pasta.empty() && pasta.back() == '/') pasta.pop_back();
    // For "conta" the order is "/conta", "/conta.html", "/conta/index.html", then "/index.html";
    // the first key that is present and decompresses wins, so an unknown path gets the entry page.
    const std::string candidatas[] = {
        "/" + p,
        "/" + p + ".html",
        pasta.empty() ? std::string(kPaginaEntrada) : "/" + pasta + "/index.html",
        std::string(kPaginaEntrada),
    };

    RespostaLocal r;
    // If no candidate yields a body, the response keeps the entry page's key with an empty body,
    // so it is typed and given a policy as an HTML page.
    r.chave = kPaginaEntrada;
    for (const auto& chave : candidatas) {
        if (auto corpo = buscar_ativo(chave)) {
            r.chave = chave;
            r.corpo = std::move(*corpo);
            break;
        }
    }
    r.tipo = tipo_do_ativo(r.chave, r.corpo);
    if (eh_pagina(r.chave)) {
        const auto& inline_por_pagina = hashes_scripts_inline();
        auto it = inline_por_pagina.find(r.chave);
        // A static empty vector keeps the reference valid for pages that have no inline hashes.
        static const std::vector<std::string> kNenhum;
        r.csp = cabecalho_csp(diretivas_csp(), hashes_scripts_globais(),
                              it != inline_por_pagina.end() ? it->second : kNenhum);
    }
    return r;
}

const std::vector<std::string>& hashes_scripts_globais() { return gerado::kHashesScripts; }

const std::map<std::string, std::vector<std::string>>& hashes_scripts_inline() {
    return gerado::kHashesInline;
}

// Copies every key in the generated table's order.
std::vector<std::string> chaves_ativos() {
    std::vector<std::string> chaves;
    chaves.reserve(gerado::kAtivos.size());
    for (const auto& a : gerado::kAtivos) chaves.emplace_back(a.chave);
    return chaves;
}

}  // namespace velkora
