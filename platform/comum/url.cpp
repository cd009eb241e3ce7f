/*
 * Parses and rebuilds URLs with GLib's GUri. preparar first rewrites the input the way the URL
 * standard reads it, so both readings agree on scheme, host, port and path. It trims the text,
 * canonicalises the host through analisar_host and percent-encodes each part. Url::analisar then
 * parses the result with g_uri_parse and keeps the scheme, the host, a port only when it is not
 * the default, the path, and an optional query and fragment. texto joins those fields back into a
 * string, which resolver builds on.
 */
#include "platform/url.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>

#include "base/handle.hpp"

namespace plataforma {
namespace {

using velkora::Handle;
using TextoG = velkora::Handle<char, g_free>;
using UriG = velkora::Handle<GUri, g_uri_unref>;
using ErroG = velkora::Handle<GError, g_error_free>;

// ENCODED keeps percent escapes as written, HAS_PASSWORD lets the userinfo carry a password after
// ':', and PARSE_RELAXED accepts common malformed forms.
constexpr auto kFlags =
    static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_PARSE_RELAXED);

// ASCII-only lower-casing; bytes above 0x7F are left alone whatever the locale.
std::string minusculas(std::string_view s) {
    std::string r(s);
    for (auto& c : r) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

bool especial(std::string_view esquema) { return esquema == "http" || esquema == "https"; }

// Schemes the URL standard parses with an authority: backslashes are slashes, the host
// is a domain or an address, and any run of slashes may stand before it.
bool com_autoridade(std::string_view esquema) {
    return especial(esquema) || esquema == "ws" || esquema == "wss" || esquema == "ftp";
}

bool alfa(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito(char c) { return c >= '0' && c <= '9'; }

int valor_hex(char c) {
    if (digito(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Conjunto { Usuario, Caminho, Consulta, Fragmento };

// The standard's percent-encode sets, for the bytes GLib would not take as they are.
bool codificar(unsigned char c, Conjunto conjunto) {
    // Controls, space, DEL, non-ASCII bytes, '"', '<' and '>' are encoded in every set; each set
    // then adds its own characters.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') return true;
    switch (conjunto) {
        case Conjunto::Fragmento: return c == '`';
        case Conjunto::Consulta: return c == '\'' || c == '#';
        case Conjunto::Caminho: return c == '`' || c == '{' || c == '}' || c == '#' || c == '?';
        case Conjunto::Usuario:
            return c == '`' || c == '{' || c == '}' || c == '#' || c == '?' || c == '/' || c == ':' ||
                   c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' ||
                   c == '|';
    }
    return false;
}

std::string codificar_em(std::string_view texto, Conjunto conjunto) {
    return codificar_percentual(texto, [conjunto](unsigned char c) { return codificar(c, conjunto); });
}

// One part of an IPv4 address: decimal, octal after a 0, hexadecimal after 0x.
std::optional<std::uint64_t> numero_ipv4(std::string_view parte) {
    if (parte.empty()) return std::nullopt;
    int base = 10;
    if (parte.size() >= 2 && parte[0] == '0' && (parte[1] == 'x' || parte[1] == 'X')) {
        parte.remove_prefix(2);
        base = 16;
    } else if (parte.size() >= 2 && parte[0] == '0') {
        // A leading 0 followed by more digits switches to octal, so "010" is 8 and "09" fails;
        // "0x" with no digits reads as zero.
        parte.remove_prefix(1);
        base = 8;
    }
    std::uint64_t n = 0;
    for (char c : parte) {
        const int d = valor_hex(c);
        if (d < 0 || d >= base) return std::nullopt;
        n = n * base + d;
        if (n > 0xFFFFFFFFull) n = 0x100000000ull;  // too big either way; stops the growth
    }
    return n;
}

// Splits the host on '.', keeping empty labels. A single trailing dot is dropped, so
// "example.com." gives two labels; "a.." gives "a" and one empty label.
std::vector<std::string_view> rotulos(std::string_view host) {
    std::vector<std::string_view> partes;
    size_t inicio = 0;
    for (;;) {
        size_t ponto = host.find('.', inicio);
        partes.push_back(host.substr(inicio, ponto == std::string_view::npos ? ponto : ponto - inicio));
        if (ponto == std::string_view::npos) break;
        inicio = ponto + 1;
    }
    if (partes.size() > 1 && partes.back().empty()) partes.pop_back();
    return partes;
}

// A host whose last label is a number is an IPv4 address, or nothing.
std::optional<std::string> ipv4(const std::vector<std::string_view>& partes) {
    // More than four labels can never form an address.
    if (partes.size() > 4) return std::nullopt;
    std::uint64_t endereco = 0;
    for (size_t i = 0; i < partes.size(); ++i) {
        auto n = numero_ipv4(partes[i]);
        if (!n) return std::nullopt;
        const bool ultima = i + 1 == partes.size();
        if (!ultima) {
            if (*n > 255) return std::nullopt;
            endereco += *n << (8 * (3 - i));
        } else {
            if (*n >= (1ull << (8 * (5 - partes.size())))) return std::nullopt;
            endereco += *n;
        }
    }
    return std::to_string(endereco >> 24) + "." + std::to_string((endereco >> 16) & 255) + "." +
           std::to_string((endereco >> 8) & 255) + "." + std::to_string(endereco & 255);
}

bool termina_em_numero(const std::vector<std::string_view>& partes) {
    const auto ultima = partes.back();
    // The last label counts as a number when it is all digits or a valid 0x number. So "a.123"
    // goes to ipv4 and is rejected there, because "a" is not a number.
    if (!ultima.empty() && ultima.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return numero_ipv4(ultima) && ultima.size() >= 2 && (ultima[1] == 'x' || ultima[1] == 'X');
}

// The host as the standard reads it: percent-decoded, through IDNA, checked against the
// forbidden code points, numbers read as IPv4, brackets as IPv6.
std::optional<std::string> analisar_host(std::string_view texto) {
    if (texto.empty()) return std::nullopt;
    // A bracketed host must parse as an IPv6 address and is rewritten in GLib's canonical text,
    // for example "[0:0::1]" becomes "[::1]".
    if (texto.front() == '[') {
        if (texto.size() < 2 || texto.back() != ']') return std::nullopt;
        std::string dentro(texto.substr(1, texto.size() - 2));
        auto endereco = Handle<GInetAddress, g_object_unref>(g_inet_address_new_from_string(dentro.c_str()));
        if (!endereco || g_inet_address_get_family(endereco.get()) != G_SOCKET_FAMILY_IPV6)
            return std::nullopt;
        TextoG canonico(g_inet_address_to_string(endereco.get()));
        return "[" + std::string(canonico.get()) + "]";
    }
    // Decoded before IDNA and lower-casing, so "ex%41mple.com" ends up as "example.com"; a '%'
    // left over from a bad escape is then rejected as forbidden.
    std::string host = decodificar_percentual(texto);
    bool ascii = true;
    for (unsigned char c : host) ascii = ascii && c < 0x80;
    if (!ascii) {
        if (!g_utf8_validate(host.data(), static_cast<gssize>(host.size()), nullptr)) return std::nullopt;
        // A non-ASCII host must be valid UTF-8 and convertible to ASCII by GLib's IDNA; otherwise
        // it is rejected.
        TextoG convertido(g_hostname_to_ascii(host.c_str()));
        if (!convertido) return std::nullopt;
        host = convertido.get();
    }
    host = minusculas(host);
    for (unsigned char c : host) {
        // Beyond the standard's forbidden code points, the sub-delimiters: GLib ends a host at
        // ";" where a browser reads on, so such a host could name one site here and another there.
        if (c <= 0x20 || c == 0x7F ||
            std::string_view("#%/:<>?@[\\]^|!$&'()*+,;=").find(static_cast<char>(c)) !=
                std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (host.empty()) return std::nullopt;
    auto partes = rotulos(host);
    // Anything ending in a number is either a valid IPv4 address in dotted form or nothing; it is
    // never kept as a name.
    if (termina_em_numero(partes)) return ipv4(partes);
    return host;
}

// "%2e" counts as "." in a path segment.
std::string pontos_codificados(std::string_view caminho) {
    std::string r;
    size_t inicio = 0;
    // The loop uses <= so that a trailing '/' produces a final empty segment and the slash is
    // kept.
    while (inicio <= caminho.size()) {
        size_t barra = caminho.find('/', inicio);
        auto seg = caminho.substr(inicio, barra == std::string_view::npos ? barra : barra - inicio);
        auto baixo = minusculas(seg);
        if (baixo == "%2e") {
            r += ".";
        } else if (baixo == "%2e%2e" || baixo == ".%2e" || baixo == "%2e.") {
            r += "..";
        } else {
            r += seg;
        }
        if (barra == std::string_view::npos) break;
        r += '/';
        inicio = barra + 1;
    }
    return r;
}

// Rewrites the text the way the URL standard reads it, into a form GLib parses to the
// same URL: spaces and controls trimmed, tabs and newlines dropped, the scheme in lower
// case and, for schemes with an authority, backslashes as slashes, the host checked
// and normalised, and the bytes a browser would percent-encode encoded. None when the
// standard rejects the text.
// One pass with the standard's steps in their order: split up, the order would be lost.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::optional<std::string> preparar(std::string_view bruto) {
    while (!bruto.empty() && static_cast<unsigned char>(bruto.front()) <= 0x20) bruto.remove_prefix(1);
    while (!bruto.empty() && static_cast<unsigned char>(bruto.back()) <= 0x20) bruto.remove_suffix(1);
    std::string texto;
    // Tabs and newlines are dropped anywhere, so "exa\tmple.com" reads as "example.com".
    for (char c : bruto) {
        if (c != '\t' && c != '\n' && c != '\r') texto += c;
    }
    // Text that does not begin with a scheme is returned with only the trimming done, and GLib
    // decides on it.
    if (texto.empty() || !alfa(texto[0])) return texto;
    size_t dois_pontos = 1;
    while (dois_pontos < texto.size() &&
           (alfa(texto[dois_pontos]) || digito(texto[dois_pontos]) || texto[dois_pontos] == '+' ||
            texto[dois_pontos] == '-' || texto[dois_pontos] == '.')) {
        ++dois_pontos;
    }
    if (dois_pontos >= texto.size() || texto[dois_pontos] != ':') return texto;
    const std::string esquema = minusculas(std::string_view(texto).substr(0, dois_pontos));
    std::string_view resto = std::string_view(texto).substr(dois_pontos + 1);
    // Schemes without an authority, such as file or mailto, keep their rest untouched; only the
    // scheme is lower-cased.
    if (!com_autoridade(esquema)) return esquema + ":" + std::string(resto);

    while (!resto.empty() && (resto.front() == '/' || resto.front() == '\\')) resto.remove_prefix(1);
    const size_t fim_autoridade = resto.find_first_of("/\\?#");
    std::string_view autoridade = resto.substr(0, fim_autoridade);
    std::string_view depois =
        fim_autoridade == std::string_view::npos ? std::string_view() : resto.substr(fim_autoridade);

    std::string usuario;
    // The last '@' ends the userinfo, so in "a@b@host" the userinfo is "a@b", and its inner '@' is
    // encoded as %40.
    if (const size_t arroba = autoridade.rfind('@'); arroba != std::string_view::npos) {
        usuario = codificar_em(autoridade.substr(0, arroba), Conjunto::Usuario);
        // The first ':' separates the password, which keeps its own.
        if (auto sep = autoridade.substr(0, arroba).find(':'); sep != std::string_view::npos) {
            usuario = codificar_em(autoridade.substr(0, sep), Conjunto::Usuario) + ":" +
                      codificar_em(autoridade.substr(sep + 1, arroba - sep - 1), Conjunto::Usuario);
        }
        autoridade.remove_prefix(arroba + 1);
    }
    size_t fim_host = autoridade.size();
    // A bracketed host ends at its ']', and only a port may follow it.
    if (!autoridade.empty() && autoridade.front() == '[') {
        const size_t fecha = autoridade.find(']');
        if (fecha == std::string_view::npos) return std::nullopt;
        fim_host = fecha + 1;
        if (fim_host < autoridade.size() && autoridade[fim_host] != ':') return std::nullopt;
    } else if (const size_t sep = autoridade.find(':'); sep != std::string_view::npos) {
        fim_host = sep;
    }
    auto host = analisar_host(autoridade.substr(0, fim_host));
    if (!host) return std::nullopt;
    std::string porta;
    if (fim_host < autoridade.size()) {
        auto escrita = autoridade.substr(fim_host + 1);
        // A port must be digits only; an empty port after ':' is allowed and dropped. Leading
        // zeros are removed, so ":080" becomes ":80".
        if (escrita.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        if (!escrita.empty()) {
            while (escrita.size() > 1 && escrita.front() == '0') escrita.remove_prefix(1);
            // The length check comes first, so stoul sees at most five digits and cannot overflow;
            // 65536 and above are rejected.
            if (escrita.size() > 5 || std::stoul(std::string(escrita)) > 65535) return std::nullopt;
            porta = ":" + std::string(escrita);
        }
    }

    std::string_view fragmento_bruto;
    bool tem_fragmento = false;
    // The fragment is split off at the first '#' before the query is split off at the first '?',
    // so a '?' inside the fragment stays in the fragment.
    if (const size_t cerquilha = depois.find('#'); cerquilha != std::string_view::npos) {
        fragmento_bruto = depois.substr(cerquilha + 1);
        depois = depois.substr(0, cerquilha);
        tem_fragmento = true;
    }
    std::string_view consulta_bruta;
    bool tem_consulta = false;
    if (const size_t interrogacao = depois.find('?'); interrogacao != std::string_view::npos) {
        consulta_bruta = depois.substr(interrogacao + 1);
        depois = depois.substr(0, interrogacao);
        tem_consulta = true;
    }
    std::string caminho(depois);
    for (auto& c : caminho) {
        // Backslashes become slashes only in the path; a backslash in the query or fragment is
        // kept as written.
        if (c == '\\') c = '/';
    }
    if (caminho.empty()) caminho = "/";
    std::string r = esquema + "://" + (usuario.empty() ? "" : usuario + "@") + *host + porta +
                    pontos_codificados(codificar_em(caminho, Conjunto::Caminho));
    if (tem_consulta) r += "?" + codificar_em(consulta_bruta, Conjunto::Consulta);
    if (tem_fragmento) r += "#" + codificar_em(fragmento_bruto, Conjunto::Fragmento);
    return r;
}

}  // namespace

std::optional<int> porta_padrao(std::string_view esquema) {
    if (esquema == "http" || esquema == "ws") return 80;
    if (esquema == "https" || esquema == "wss") return 443;
    if (esquema == "ftp") return 21;
    return std::nullopt;
}

std::optional<Url> Url::analisar(std::string_view texto) {
    // GLib reads C strings: a NUL would end the address early.
    if (texto.find('\0') != std::string_view::npos) return std::nullopt;
    auto preparado = preparar(texto);
    if (!preparado) return std::nullopt;
    const std::string& copia = *preparado;
    GError* erro = nullptr;
    UriG uri(g_uri_parse(copia.c_str(), kFlags, &erro));
    ErroG falha(erro);
    if (!uri) return std::nullopt;
    Url u;
    u.m_esquema = minusculas(g_uri_get_scheme(uri.get()));
    if (const char* ui = g_uri_get_userinfo(uri.get())) u.m_usuario = ui;
    // The host is lower-cased only for http and https; other schemes keep the host exactly as GLib
    // returns it.
    if (const char* h = g_uri_get_host(uri.get())) u.m_host = especial(u.m_esquema) ? minusculas(h) : h;
    if (especial(u.m_esquema) && u.m_host.empty()) return std::nullopt;
    int porta = g_uri_get_port(uri.get());
    if (porta >= 0 && porta != porta_padrao(u.m_esquema)) u.m_porta = porta;
    u.m_caminho = g_uri_get_path(uri.get());
    if (especial(u.m_esquema) && u.m_caminho.empty()) u.m_caminho = "/";
    if (const char* q = g_uri_get_query(uri.get())) u.m_consulta = q;
    if (const char* f = g_uri_get_fragment(uri.get())) u.m_fragmento = f;
    return u;
}

// GLib resolves against this URL's serialised text, and the joined result goes back through
// analisar, so it is prepared and checked like any other input.
std::optional<Url> Url::resolver(std::string_view relativo) const {
    std::string base = texto();
    std::string rel(relativo);
    GError* erro = nullptr;
    TextoG junto(g_uri_resolve_relative(base.c_str(), rel.c_str(), kFlags, &erro));
    ErroG falha(erro);
    if (!junto) return std::nullopt;
    return analisar(junto.get());
}

std::optional<int> Url::porta_efetiva() const {
    if (m_porta) return m_porta;
    return porta_padrao(m_esquema);
}

// Appends a form-encoded "name=value" pair, adding '&' only when a non-empty query is already
// there; an empty query is replaced.
void Url::acrescentar_consulta(std::string_view nome, std::string_view valor) {
    std::string par = codificar_form_componente(nome) + "=" + codificar_form_componente(valor);
    if (m_consulta && !m_consulta->empty()) {
        *m_consulta += "&" + par;
    } else {
        m_consulta = par;
    }
}

std::string Url::texto() const {
    TextoG t(
        g_uri_join(kFlags, m_esquema.c_str(), m_usuario.empty() ? nullptr : m_usuario.c_str(),
                   (m_host.empty() && !especial(m_esquema) && m_esquema != "file") ? nullptr : m_host.c_str(),
                   m_porta.value_or(-1), m_caminho.c_str(), m_consulta ? m_consulta->c_str() : nullptr,
                   m_fragmento ? m_fragmento->c_str() : nullptr));
    return t ? std::string(t.get()) : std::string();
}

std::string codificar_form_componente(std::string_view texto) {
    // Spaces stay for now and become '+' below: no other space is left by then.
    std::string r = codificar_percentual(texto, [](unsigned char c) {
        // Only letters, digits, '*', '-', '.' and '_' pass through unchanged, so "a b&c" becomes
        // "a+b%26c".
        return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                 c == '-' || c == '.' || c == '_' || c == ' ');
    });
    std::replace(r.begin(), r.end(), ' ', '+');
    return r;
}

// Pairs are joined in their given order with '&'; an empty name still yields "=value".
std::string codificar_form(const std::vector<std::pair<std::string, std::string>>& pares) {
    std::string r;
    for (const auto& [nome, valor] : pares) {
        if (!r.empty()) r += '&';
        r += codificar_form_componente(nome);
        r += '=';
        r += codificar_form_componente(valor);
    }
    return r;
}

std::string decodificar_percentual(std::string_view texto) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string r;
    r.reserve(texto.size());
    for (size_t i = 0; i < texto.size(); ++i) {
        // An escape needs two hex digits after the '%'. A bad or cut-off escape such as "%zz" or a
        // trailing "%4" is copied as written, and "%00" decodes to a NUL byte.
        if (texto[i] == '%' && i + 2 < texto.size()) {
            int a = hex(texto[i + 1]);
            int b = hex(texto[i + 2]);
            if (a >= 0 && b >= 0) {
                r += static_cast<char>(a * 16 + b);
                i += 2;
                continue;
            }
        }
        r += texto[i];
    }
    return r;
}

}  // namespace plataforma
