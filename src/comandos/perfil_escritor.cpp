// The byte-exact writer of the profile file, and the JSON value of a user.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/texto.hpp"
#include "comandos/perfil.hpp"
#include "comandos/perfil_campos.hpp"

namespace velkora {

namespace {

// Writes s as a quoted JSON string: valid UTF-8 sequences pass through unchanged, and ASCII
// controls, quote and backslash are escaped.
void escrever_texto_json(std::string& saida, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    saida.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // The length comes from the lead byte alone; for "é" (C3 A9) it is 2, and the sequence
            // is then checked as a whole.
            const std::size_t tamanho = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            const std::string_view seq = s.substr(i, tamanho);
            if (seq.size() == tamanho && utf8_valido(seq)) {
                saida.append(seq);
                i += tamanho;
            } else {
                // A stray byte would make the whole file unreadable; keep the rest of the text.
                saida.append("\xEF\xBF\xBD");
                // Only one byte is skipped, so the bytes after it are read afresh: a lone C3
                // followed by 'a' gives one replacement and then 'a'.
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"': saida.append("\\\""); break;
            case '\\': saida.append("\\\\"); break;
            case '\b': saida.append("\\b"); break;
            case '\f': saida.append("\\f"); break;
            case '\n': saida.append("\\n"); break;
            case '\r': saida.append("\\r"); break;
            case '\t': saida.append("\\t"); break;
            default:
                if (c < 0x20) {
                    saida.append("\\u00");
                    saida.push_back(kHex[c >> 4]);
                    saida.push_back(kHex[c & 0xF]);
                } else {
                    saida.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    saida.push_back('"');
}

// Shortest text that reads back as the same double; whole values keep a ".0".
std::string zoom_para_texto(const std::optional<double>& zoom) {
    // A missing zoom, or NaN or infinity, which JSON cannot hold, is written as null.
    if (!zoom || !std::isfinite(*zoom)) return "null";
    char buf[64];
    // to_chars with no format gives the shortest text that reads back exactly; 1.0 gives "1",
    // which becomes "1.0", while 1.25 and 1e+20 stay as they are.
    const auto r = std::to_chars(buf, buf + sizeof buf, *zoom);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// The level is unused by scalars; it is there so escrever_registro can call every member's writer
// the same way.
void escrever_valor(std::string& s, int, std::uint64_t id) { s += std::to_string(id); }
void escrever_valor(std::string& s, int, const std::string& texto) { escrever_texto_json(s, texto); }
void escrever_valor(std::string& s, int, bool valor) { s += valor ? "true" : "false"; }
void escrever_valor(std::string& s, int, const std::optional<double>& zoom) { s += zoom_para_texto(zoom); }
void escrever_valor(std::string& s, int nivel, const Prefs& prefs);
void escrever_valor(std::string& s, int nivel, const std::optional<Usuario>& usuario);

// One member per line, two spaces per level, the closing brace at the level that opened it.
template <class R>
void escrever_registro(std::string& s, int nivel, const R& registro) {
    const auto recuo = [&](int n) { s.append(2 * static_cast<std::size_t>(n), ' '); };
    s += '{';
    // The first member follows only a line break, each later one ",\n".
    const char* separador = "\n";
    campos_perfil::para_cada_campo(registro, [&](std::string_view nome, const auto& membro) {
        s += separador;
        separador = ",\n";
        recuo(nivel + 1);
        escrever_texto_json(s, nome);
        s += ": ";
        escrever_valor(s, nivel + 1, membro);
        return true;
    });
    // Members sit one level deeper than their braces: Prefs inside Perfil is opened at level 1, so
    // its members are indented 4 spaces and its closing brace 2.
    s += '\n';
    recuo(nivel);
    s += '}';
}

void escrever_valor(std::string& s, int nivel, const Prefs& prefs) { escrever_registro(s, nivel, prefs); }

// An absent user is written as null rather than an empty object.
void escrever_valor(std::string& s, int nivel, const std::optional<Usuario>& usuario) {
    if (usuario)
        escrever_registro(s, nivel, *usuario);
    else
        s += "null";
}

}  // namespace

std::string perfil_para_texto(const Perfil& perfil) {
    std::string s;
    escrever_registro(s, 0, perfil);
    return s;
}

nlohmann::json usuario_para_json(const Usuario& usuario) {
    nlohmann::json j = nlohmann::json::object();
    campos_perfil::para_cada_campo(usuario, [&](std::string_view nome, const auto& membro) {
        // The id stays a JSON number and the texts become JSON strings, under the same names as in
        // the file.
        j[std::string(nome)] = membro;
        return true;
    });
    return j;
}

}  // namespace velkora
