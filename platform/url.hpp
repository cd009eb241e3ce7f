#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plataforma {

// A parsed absolute URL. Components keep their percent-encoding; the scheme and,
// for http and https, the host come out in lower case, as browsers parse them.
// A port equal to the scheme's default counts as not written.
class Url {
public:
    static std::optional<Url> analisar(std::string_view texto);

    // Resolves a relative reference against this URL (RFC 3986).
    std::optional<Url> resolver(std::string_view relativo) const;

    const std::string& esquema() const { return m_esquema; }
    const std::string& host() const { return m_host; }
    // The port as written, or none when absent or equal to the scheme's default.
    std::optional<int> porta() const { return m_porta; }
    // The written port, else the scheme's default (80, 443), else none.
    std::optional<int> porta_efetiva() const;
    const std::string& caminho() const { return m_caminho; }
    const std::optional<std::string>& consulta() const { return m_consulta; }
    const std::optional<std::string>& fragmento() const { return m_fragmento; }

    // Appends one query pair, form-encoded.
    void acrescentar_consulta(std::string_view nome, std::string_view valor);

    std::string texto() const;

    friend bool operator==(const Url&, const Url&) = default;

private:
    std::string m_esquema;
    std::string m_usuario;
    std::string m_host;
    std::optional<int> m_porta;
    std::string m_caminho;
    std::optional<std::string> m_consulta;
    std::optional<std::string> m_fragmento;
};

std::optional<int> porta_padrao(std::string_view esquema);

// The text with each byte `codificar` picks written as %XX (upper-case hex); the rest as they are.
template <class Escolha>
std::string codificar_percentual(std::string_view texto, Escolha codificar) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(texto.size());
    for (const char bruto : texto) {
        const auto c = static_cast<unsigned char>(bruto);
        if (codificar(c)) {
            r += '%';
            r += kHex[c >> 4];
            r += kHex[c & 15];
        } else {
            r += bruto;
        }
    }
    return r;
}

// application/x-www-form-urlencoded, pairs in the given order.
std::string codificar_form(const std::vector<std::pair<std::string, std::string>>& pares);
std::string codificar_form_componente(std::string_view texto);

// Percent-decoding of a path; invalid escapes stay as they are.
std::string decodificar_percentual(std::string_view texto);

}  // namespace plataforma
