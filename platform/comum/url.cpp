#include "platform/url.hpp"

#include <glib.h>

#include "base/handle.hpp"

namespace plataforma {
namespace {

using TextoG = velkora::Handle<char, g_free>;
using UriG = velkora::Handle<GUri, g_uri_unref>;
using ErroG = velkora::Handle<GError, g_error_free>;

constexpr auto kFlags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_PARSE_RELAXED);

std::string minusculas(std::string_view s) {
    std::string r(s);
    for (auto& c : r) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

bool especial(std::string_view esquema) { return esquema == "http" || esquema == "https"; }

}  // namespace

std::optional<int> porta_padrao(std::string_view esquema) {
    if (esquema == "http" || esquema == "ws") return 80;
    if (esquema == "https" || esquema == "wss") return 443;
    if (esquema == "ftp") return 21;
    return std::nullopt;
}

std::optional<Url> Url::analisar(std::string_view texto) {
    std::string copia(texto);
    GError* erro = nullptr;
    UriG uri(g_uri_parse(copia.c_str(), kFlags, &erro));
    ErroG falha(erro);
    if (!uri) return std::nullopt;
    Url u;
    u.m_esquema = minusculas(g_uri_get_scheme(uri.get()));
    if (const char* ui = g_uri_get_userinfo(uri.get())) u.m_usuario = ui;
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

void Url::acrescentar_consulta(std::string_view nome, std::string_view valor) {
    std::string par = codificar_form_componente(nome) + "=" + codificar_form_componente(valor);
    if (m_consulta && !m_consulta->empty()) {
        *m_consulta += "&" + par;
    } else {
        m_consulta = par;
    }
}

std::string Url::texto() const {
    TextoG t(g_uri_join(kFlags, m_esquema.c_str(), m_usuario.empty() ? nullptr : m_usuario.c_str(),
                        (m_host.empty() && !especial(m_esquema) && m_esquema != "file") ? nullptr : m_host.c_str(),
                        m_porta.value_or(-1), m_caminho.c_str(), m_consulta ? m_consulta->c_str() : nullptr,
                        m_fragmento ? m_fragmento->c_str() : nullptr));
    return t ? std::string(t.get()) : std::string();
}

std::string codificar_form_componente(std::string_view texto) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(texto.size() * 3);
    for (unsigned char c : texto) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            r += static_cast<char>(c);
        } else if (c == ' ') {
            r += '+';
        } else {
            r += '%';
            r += kHex[c >> 4];
            r += kHex[c & 15];
        }
    }
    return r;
}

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
