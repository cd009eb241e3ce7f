// Feeds arbitrary bytes to the download-name cleaner. The result carries none of the dropped
// characters, keeps at most 180 code points, is valid UTF-8 whatever came in, and has no blank
// or dot at its end; the saved name is never empty nor hidden. No cut loses the last extension
// of up to 16 bytes: one the input ends with survives the cleaning, and one the cleaned name
// ends with survives the saving.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/texto.hpp"
#include "janela/downloads.hpp"

namespace {

bool descartado(char32_t c) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    if (std::u32string_view(U"/\\:*?\"<>|").find(c) != std::u32string_view::npos) return true;
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The code points of text already known to be valid UTF-8.
std::u32string pontos(std::string_view t) {
    std::u32string r;
    for (std::size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3Fu);
        r.push_back(c);
        i += n;
    }
    return r;
}

// The last extension a cut must keep: a dot that does not start the name, then at most 16
// bytes in all.
std::string_view extensao_curta(std::string_view nome) {
    const auto ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || ponto == 0 || nome.size() - ponto > 16) return {};
    return nome.substr(ponto);
}

// What follows the input's last dot when it is 1 to 15 ASCII letters and digits, which no
// cleaning step drops or trims.
std::string_view extensao_enviada(std::string_view nome) {
    const auto ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || nome.size() - ponto < 2 || nome.size() - ponto > 16) return {};
    for (const char c : nome.substr(ponto + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return {};
    return nome.substr(ponto);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view nome(reinterpret_cast<const char*>(dados), tamanho);
    const std::string limpo = velkora::limpar_nome_arquivo(nome);
    if (!velkora::utf8_valido(limpo)) std::abort();
    const std::u32string cps = pontos(limpo);
    if (cps.size() > 180) std::abort();
    for (const char32_t c : cps)
        if (descartado(c)) std::abort();
    if (!limpo.empty() && (limpo.back() == '.' || limpo.back() == ' ' || limpo.front() == ' ')) std::abort();

    const std::string salvo = velkora::nome_do_download(nome);
    if (salvo.empty() || salvo.front() == '.' || !velkora::utf8_valido(salvo)) std::abort();
    // Room for " (999)" and WebKit's ".wkdownload" within a file name's 255 bytes.
    if (salvo.size() > 238) std::abort();

    const std::string_view enviada = extensao_enviada(nome);
    if (!enviada.empty() && !limpo.ends_with(enviada)) std::abort();
    const std::string_view curta = extensao_curta(limpo);
    const bool oculto = limpo.empty() || limpo.front() == '.';
    if (!curta.empty() && !oculto && !salvo.ends_with(curta)) std::abort();
    return 0;
}
