#include "janela/downloads.hpp"

#include <unistd.h>

#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "avisos/contagem.hpp"
#include "avisos/notificar.hpp"
#include "base/texto.hpp"

namespace velkora {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaximoCaracteres = 180;
// A file name holds 255 bytes, and WebKit writes a download under its name followed by
// ".wkdownload" until it ends; the numbering may add " (999)" before that.
constexpr std::size_t kMaximoNumerado = 255 - 11;
constexpr std::size_t kMaximoBytes = kMaximoNumerado - 6;
// The longest UTF-8 character.
constexpr std::size_t kMaiorCaractere = 4;
// Longer, what follows the last dot is taken for part of the name rather than its type.
constexpr std::size_t kMaiorExtensao = 16;
static_assert(kMaiorExtensao < kMaximoCaracteres && kMaiorExtensao + kMaiorCaractere <= kMaximoBytes,
              "a cut name keeps a character before its extension");
constexpr char32_t kSubstituto = 0xFFFD;

// Code points of UTF-8 bytes; each maximal invalid subpart becomes one U+FFFD.
// The decoder's byte-range table reads as one piece; split, its cases would scatter.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::vector<char32_t> decodificar(std::string_view bytes) {
    std::vector<char32_t> r;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            r.push_back(b);
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char baixo = 0x80, alto = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0Fu;
            if (b == 0xE0) baixo = 0xA0;
            if (b == 0xED) alto = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07u;
            if (b == 0xF0) baixo = 0x90;
            if (b == 0xF4) alto = 0x8F;
        } else {
            r.push_back(kSubstituto);
            ++i;
            continue;
        }
        std::size_t k = 1;
        for (; k <= extra && i + k < n; ++k) {
            const unsigned char c = byte(i + k);
            const unsigned char lo = k == 1 ? baixo : 0x80;
            const unsigned char hi = k == 1 ? alto : 0xBF;
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (k <= extra) {
            r.push_back(kSubstituto);
            i += k;
            continue;
        }
        r.push_back(cp);
        i += extra + 1;
    }
    return r;
}

std::string texto_utf8(std::string_view bytes) {
    if (utf8_valido(bytes)) return std::string(bytes);
    std::string r;
    for (char32_t cp : decodificar(bytes)) anexar_utf8(r, cp);
    return r;
}

// The last component of a path; empty when it has none. A path that ends with a slash
// names a folder (the shell proposes the Downloads folder itself when the page suggests
// no name), so it has none.
std::string ultimo_componente(std::string_view caminho) {
    const auto barra = caminho.rfind('/');
    std::string_view nome = barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
    if (nome == "." || nome == "..") return {};
    return std::string(nome);
}

bool descartado(char32_t c) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    switch (c) {
        case U'/':
        case U'\\':
        case U':':
        case U'*':
        case U'?':
        case U'"':
        case U'<':
        case U'>':
        case U'|': return true;
        default: break;
    }
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool reservado(std::string_view nome) {
    std::string parte(nome.substr(0, nome.find('.')));
    for (auto& c : parte) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (parte == "CON" || parte == "PRN" || parte == "AUX" || parte == "NUL") return true;
    // "COM" or "LPT" and exactly one more ASCII character, digit or not.
    return parte.size() == 4 && (parte.starts_with("COM") || parte.starts_with("LPT")) &&
           static_cast<unsigned char>(parte[3]) < 0x80;
}

// Whether anything, even a dangling link, sits at the path; unreadable counts as free.
bool ocupado(const fs::path& caminho) {
    std::error_code ec;
    const auto tipo = fs::symlink_status(caminho, ec).type();
    return tipo != fs::file_type::not_found && tipo != fs::file_type::none;
}

// WebKit writes a download under its name followed by this, and renames it at the end.
constexpr std::string_view kSufixoParcial = ".wkdownload";

// Free only when nothing sits at the name nor at the name WebKit writes it under first: WebKit
// would write through a link there, or delete a FIFO or an empty folder, and what sits there is
// not the download's to touch.
bool livre(const fs::path& caminho) {
    return !ocupado(caminho) && !ocupado(caminho.string() + std::string(kSufixoParcial));
}

bool arquivo_regular(const std::string& caminho) {
    std::error_code ec;
    return fs::symlink_status(caminho, ec).type() == fs::file_type::regular;
}

bool continuacao(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first bytes of a UTF-8 text, at most `n`, ending where a character ends.
std::string_view prefixo_utf8(std::string_view texto, std::size_t n) {
    if (texto.size() <= n) return texto;
    while (n > 0 && continuacao(texto[n])) --n;
    return texto.substr(0, n);
}

std::size_t caracteres(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) n += continuacao(c) ? 0 : 1;
    return n;
}

// The first `n` characters of a UTF-8 text.
std::string_view primeiros_caracteres(std::string_view utf8, std::size_t n) {
    std::size_t i = 0;
    for (; i < utf8.size(); ++i) {
        if (!continuacao(utf8[i]) && n-- == 0) break;
    }
    return utf8.substr(0, i);
}

// Without the dots and blanks at its end.
std::string_view sem_pontos_finais(std::string_view t) {
    while (!t.empty() && (t.back() == '.' || t.back() == ' ')) t.remove_suffix(1);
    return t;
}

// White space off both ends, then the dots and blanks left at the end.
std::string_view sem_pontas(std::string_view t) { return sem_pontos_finais(aparar_espacos(t)); }

// The name split as the numbering splits it: the extension from the last dot, unless
// that dot starts the name.
std::pair<std::string_view, std::string_view> tronco_e_extensao(std::string_view nome) {
    const auto ponto = nome.rfind('.');
    if (ponto == std::string_view::npos || ponto == 0) return {nome, {}};
    return {nome.substr(0, ponto), nome.substr(ponto)};
}

// The extension a cut keeps: a short one, so the type the file was sent with survives
// and no extension further in takes its place.
std::string_view extensao_curta(std::string_view nome) {
    const auto extensao = tronco_e_extensao(nome).second;
    return extensao.size() <= kMaiorExtensao ? extensao : std::string_view();
}

// At most `limite` bytes, cut where a character ends; a short extension stays and the
// stem is cut instead.
std::string cortar_nome_arquivo(std::string_view nome, std::size_t limite) {
    if (nome.size() <= limite) return std::string(nome);
    const std::string_view extensao = extensao_curta(nome);
    if (!extensao.empty() && extensao.size() + kMaiorCaractere <= limite) {
        const std::string_view tronco = nome.substr(0, nome.size() - extensao.size());
        return std::string(prefixo_utf8(tronco, limite - extensao.size())) + std::string(extensao);
    }
    return std::string(sem_pontos_finais(prefixo_utf8(nome, limite)));
}

}  // namespace

std::string limpar_nome_arquivo(std::string_view nome) {
    std::string limpo;
    for (char32_t c : decodificar(nome)) {
        if (!descartado(c)) anexar_utf8(limpo, c);
    }
    const std::string_view t = sem_pontas(limpo);
    if (caracteres(t) <= kMaximoCaracteres) return std::string(t);
    const std::string_view extensao = extensao_curta(t);
    if (extensao.empty()) return std::string(sem_pontas(primeiros_caracteres(t, kMaximoCaracteres)));
    const std::string_view tronco = t.substr(0, t.size() - extensao.size());
    return std::string(primeiros_caracteres(tronco, kMaximoCaracteres - caracteres(extensao))) +
           std::string(extensao);
}

std::string nome_do_download(std::string_view proposto) {
    std::string limpo = limpar_nome_arquivo(proposto);
    if (limpo.empty() || limpo.front() == '.') return "arquivo";
    if (reservado(limpo)) return cortar_nome_arquivo("arquivo-" + limpo, kMaximoBytes);
    return cortar_nome_arquivo(limpo, kMaximoBytes);
}

std::optional<fs::path> destino_livre(const fs::path& pasta, const std::string& nome, long pid) {
    fs::path caminho = pasta / nome;
    if (livre(caminho)) return caminho;
    const auto [tronco, extensao] = tronco_e_extensao(nome);
    for (int n = 2; n <= 999; ++n) {
        caminho = pasta / fmt::format("{0} ({1}){2}", tronco, n, extensao);
        if (livre(caminho)) return caminho;
    }
    // A pid may be longer than " (999)": the name gives way so the whole still fits.
    const std::string marca = fmt::format("-{0}", pid);
    const std::string curto = cortar_nome_arquivo(nome, kMaximoNumerado - marca.size());
    const auto [tronco_curto, extensao_curto] = tronco_e_extensao(curto);
    caminho = pasta / fmt::format("{0}{1}{2}", tronco_curto, marca, extensao_curto);
    return livre(caminho) ? std::optional(caminho) : std::nullopt;
}

nlohmann::json evento_baixado(bool ok, const std::optional<std::string>& caminho) {
    const std::string texto = caminho ? texto_utf8(*caminho) : std::string();
    // An object keeps its keys sorted: caminho, nome, ok.
    return nlohmann::json{
        {"ok", ok}, {"nome", caminho ? ultimo_componente(texto) : std::string()}, {"caminho", texto}};
}

bool ao_baixar(plataforma::Aplicacao& app, plataforma::EventoDownload& evento) {
    if (evento.tipo == plataforma::EventoDownload::Tipo::Pedido) {
        const auto pasta = app.pasta_downloads();
        if (!pasta) return true;
        // A folder that is missing is made, so the file does not fail for lack of it.
        std::error_code ec;
        fs::create_directories(*pasta, ec);
        if (!fs::is_directory(*pasta, ec)) return true;
        std::string proposto =
            evento.caminho ? texto_utf8(ultimo_componente(*evento.caminho)) : std::string();
        if (proposto.empty()) proposto = "arquivo";
        const auto destino = destino_livre(*pasta, nome_do_download(proposto), static_cast<long>(::getpid()));
        // Every name taken: nothing is written, and the page hears of a failed download.
        if (!destino) return false;
        evento.caminho = destino->string();
        return true;
    }

    // What ended at the path must be the download itself, not something that took its place.
    const bool ok = evento.ok && evento.caminho && arquivo_regular(*evento.caminho);
    const auto carga = evento_baixado(ok, evento.caminho);
    app.emitir_evento("baixado", carga);
    if (janela_em_foco_no_principal(app)) return true;
    if (ok) {
        notificar(app, "Download concluído",
                  fmt::format("{0} está na pasta Downloads.", carga["nome"].get<std::string>()));
    } else {
        notificar(app, "O download não terminou", "Tente baixar de novo.");
    }
    return true;
}

}  // namespace velkora
