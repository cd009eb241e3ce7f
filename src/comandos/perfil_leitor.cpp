// The strict reader of the profile file, and the readers of profile pieces that come as JSON
// values (a service answer, a page command's argument).
#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/texto.hpp"
#include "comandos/perfil.hpp"
#include "comandos/perfil_campos.hpp"

namespace velkora {

namespace {

using campos_perfil::com_campo_na_posicao;
using campos_perfil::com_campo_nomeado;

// Skipped values may nest this deep; anything deeper is refused rather than risking the stack.
constexpr int kProfundidadeMaxima = 512;

// A strict reader for the profile file. The general JSON libraries forgive what the file
// format forbids (repeated members, 1.0 as an integer), so the few rules are checked here.
class Leitor {
public:
    explicit Leitor(std::string_view bytes) : m_t(bytes) {}

    void espacos() {
        while (m_pos < m_t.size()) {
            const char c = m_t[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    bool no_fim() const { return m_pos == m_t.size(); }

    int espiar() const { return m_pos < m_t.size() ? static_cast<unsigned char>(m_t[m_pos]) : -1; }

    bool consumir(char c) {
        if (espiar() != static_cast<unsigned char>(c)) return false;
        ++m_pos;
        return true;
    }

    bool literal(std::string_view palavra) {
        if (m_t.substr(m_pos, palavra.size()) != palavra) return false;
        m_pos += palavra.size();
        return true;
    }

    bool nulo() { return espiar() == 'n' && literal("null"); }

    bool booleano(bool& saida) {
        if (literal("true")) {
            saida = true;
            return true;
        }
        if (literal("false")) {
            saida = false;
            return true;
        }
        return false;
    }

    // A number as the JSON grammar writes it; the lexeme is returned untouched.
    bool numero(std::string_view& lexema) {
        const std::size_t inicio = m_pos;
        consumir('-');
        if (!consumir('0') && !digitos()) return false;
        if (consumir('.') && !digitos()) return false;
        if (consumir('e') || consumir('E')) {
            if (!consumir('+')) consumir('-');
            if (!digitos()) return false;
        }
        lexema = m_t.substr(inicio, m_pos - inicio);
        return true;
    }

    bool texto(std::string& saida) {
        saida.clear();
        if (!consumir('"')) return false;
        for (;;) {
            const int c = espiar();
            if (c < 0x20) return false;  // the end, or a raw control character
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c == '\\') {
                ++m_pos;
                if (!escape(saida)) return false;
                continue;
            }
            if (c < 0x80) {
                saida.push_back(static_cast<char>(c));
                ++m_pos;
                continue;
            }
            const std::size_t tamanho = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            const std::string_view seq = m_t.substr(m_pos, tamanho);
            if (seq.size() != tamanho || !utf8_valido(seq)) return false;
            saida.append(seq);
            m_pos += tamanho;
        }
    }

    // Any JSON value, thrown away.
    bool pular_valor(int profundidade) {
        const int c = espiar();
        if (c == '{' || c == '[') return pular_contentor(c == '{', profundidade);
        if (c == '"') {
            std::string descarte;
            return texto(descarte);
        }
        if (c == 't' || c == 'f') {
            bool descarte = false;
            return booleano(descarte);
        }
        if (c == 'n') return nulo();
        std::string_view lexema;
        return numero(lexema);
    }

    // An object or array whose opening is next, thrown away with all it holds.
    bool pular_contentor(bool e_objeto, int profundidade) {
        if (profundidade >= kProfundidadeMaxima) return false;
        ++m_pos;
        const char fecho = e_objeto ? '}' : ']';
        espacos();
        if (consumir(fecho)) return true;
        for (;;) {
            espacos();
            if (e_objeto) {
                std::string chave;
                if (!texto(chave)) return false;
                espacos();
                if (!consumir(':')) return false;
                espacos();
            }
            if (!pular_valor(profundidade + 1)) return false;
            espacos();
            if (consumir(',')) continue;
            return consumir(fecho);
        }
    }

    // Walks an object whose '{' is next; `membro(chave)` reads each value. A name seen twice fails.
    template <class F>
    bool objeto(F&& membro) {
        if (!consumir('{')) return false;
        espacos();
        if (consumir('}')) return true;
        std::set<std::string> vistos;
        for (;;) {
            espacos();
            std::string chave;
            if (!texto(chave)) return false;
            if (vistos.contains(chave)) return false;
            espacos();
            if (!consumir(':')) return false;
            espacos();
            if (!membro(chave)) return false;
            vistos.insert(std::move(chave));
            espacos();
            if (consumir(',')) continue;
            return consumir('}');
        }
    }

    // Walks an array whose '[' is next; `elemento(indice)` reads each value.
    template <class F>
    bool lista(F&& elemento) {
        if (!consumir('[')) return false;
        espacos();
        if (consumir(']')) return true;
        for (std::size_t i = 0;; ++i) {
            espacos();
            if (!elemento(i)) return false;
            espacos();
            if (consumir(',')) continue;
            return consumir(']');
        }
    }

private:
    // One or more digits.
    bool digitos() {
        const std::size_t inicio = m_pos;
        while (m_pos < m_t.size() && m_t[m_pos] >= '0' && m_t[m_pos] <= '9') ++m_pos;
        return m_pos > inicio;
    }

    bool hex4(std::uint32_t& saida) {
        if (m_t.size() - m_pos < 4) return false;
        saida = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_t[m_pos++];
            std::uint32_t v = 0;
            if (c >= '0' && c <= '9')
                v = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
            saida = saida << 4 | v;
        }
        return true;
    }

    bool escape(std::string& saida) {
        const int c = espiar();
        if (c < 0) return false;
        ++m_pos;
        switch (c) {
            case '"': saida.push_back('"'); return true;
            case '\\': saida.push_back('\\'); return true;
            case '/': saida.push_back('/'); return true;
            case 'b': saida.push_back('\b'); return true;
            case 'f': saida.push_back('\f'); return true;
            case 'n': saida.push_back('\n'); return true;
            case 'r': saida.push_back('\r'); return true;
            case 't': saida.push_back('\t'); return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Only a full surrogate pair makes a character; half of one is not text.
            std::uint32_t baixo = 0;
            if (!literal("\\u") || !hex4(baixo) || baixo < 0xDC00 || baixo > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
        }
        anexar_utf8(saida, cp);
        return true;
    }

    std::string_view m_t;
    std::size_t m_pos = 0;
};

// `id`: digits only, so a sign, a fraction or an exponent fails; beyond 64 bits fails too.
bool ler_id(Leitor& l, std::uint64_t& id) {
    std::string_view lexema;
    if (!l.numero(lexema)) return false;
    if (lexema.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [fim, ec] = std::from_chars(lexema.data(), lexema.data() + lexema.size(), id);
    return ec == std::errc{} && fim == lexema.data() + lexema.size();
}

bool ler_zoom(Leitor& l, std::optional<double>& zoom) {
    if (l.nulo()) {
        zoom.reset();
        return true;
    }
    std::string_view lexema;
    if (!l.numero(lexema)) return false;
    double v = 0;
    const char* fim = lexema.data() + lexema.size();
    const auto r = std::from_chars(lexema.data(), fim, v);
    if (r.ptr != fim) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero reads as zero; too large for a double fails.
        const auto mantissa_fim = lexema.find_first_of("eE");
        const bool expoente_negativo =
            mantissa_fim != std::string_view::npos && lexema.substr(mantissa_fim + 1).starts_with('-');
        if (!expoente_negativo) return false;
        v = lexema.starts_with('-') ? -0.0 : 0.0;
    } else if (r.ec != std::errc{}) {
        return false;
    }
    zoom = v;
    return true;
}

// One reader per field type; Usuario and Prefs go through the record reader one level deeper.
bool ler_campo(Leitor& l, int, std::uint64_t& id) { return ler_id(l, id); }
bool ler_campo(Leitor& l, int, std::string& texto) { return l.texto(texto); }
bool ler_campo(Leitor& l, int, bool& valor) { return l.booleano(valor); }
bool ler_campo(Leitor& l, int, std::optional<double>& zoom) { return ler_zoom(l, zoom); }
bool ler_campo(Leitor& l, int profundidade, Prefs& prefs);
bool ler_campo(Leitor& l, int profundidade, std::optional<Usuario>& usuario);

// A record in object form (any order, unknown members skipped, a repeated name fails) or
// array form (field order, missing trailing fields keep their defaults, one too many fails).
// Members are read straight into `saida`: any failure fails the whole file anyway.
template <class R>
bool ler_registro(Leitor& l, int profundidade, R& saida) {
    const auto ler = [&](auto& membro) { return ler_campo(l, profundidade, membro); };
    if (l.espiar() == '{') {
        return l.objeto([&](const std::string& chave) {
            const auto lido = com_campo_nomeado(saida, chave, ler);
            return lido ? *lido : l.pular_valor(profundidade);
        });
    }
    if (l.espiar() == '[') {
        return l.lista(
            [&](std::size_t indice) { return com_campo_na_posicao(saida, indice, ler).value_or(false); });
    }
    return false;
}

bool ler_campo(Leitor& l, int profundidade, Prefs& prefs) { return ler_registro(l, profundidade + 1, prefs); }

bool ler_campo(Leitor& l, int profundidade, std::optional<Usuario>& usuario) {
    if (l.nulo()) {
        usuario.reset();
        return true;
    }
    Usuario lido;
    if (!ler_registro(l, profundidade + 1, lido)) return false;
    usuario = std::move(lido);
    return true;
}

bool de_json(const nlohmann::json& v, std::uint64_t& id) {
    if (v.is_number_unsigned()) {
        id = v.get<std::uint64_t>();
        return true;
    }
    // Parsed text never gives a signed non-negative number, but a value built in code does.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
        id = static_cast<std::uint64_t>(v.get<std::int64_t>());
        return true;
    }
    return false;
}

bool de_json(const nlohmann::json& v, std::string& texto) {
    if (!v.is_string()) return false;
    texto = v.get_ref<const std::string&>();
    return true;
}

bool de_json(const nlohmann::json& v, bool& valor) {
    if (!v.is_boolean()) return false;
    valor = v.get<bool>();
    return true;
}

// The same object and array forms over a parsed value; the library has already merged
// repeated names, and other members are ignored.
template <class R>
std::optional<R> registro_de_json(const nlohmann::json& v) {
    R r;
    if (v.is_object()) {
        const bool ok = campos_perfil::para_cada_campo(r, [&](std::string_view nome, auto& membro) {
            const auto it = v.find(std::string(nome));
            return it == v.end() || de_json(*it, membro);
        });
        if (!ok) return std::nullopt;
        return r;
    }
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            const auto ok = com_campo_na_posicao(r, i, [&](auto& membro) { return de_json(v[i], membro); });
            if (!ok.value_or(false)) return std::nullopt;
        }
        return r;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Perfil> perfil_de_texto(std::string_view bytes) {
    Leitor l(bytes);
    Perfil p;
    l.espacos();
    if (!ler_registro(l, 1, p)) return std::nullopt;
    l.espacos();
    if (!l.no_fim()) return std::nullopt;
    return p;
}

Usuario usuario_de_json(const nlohmann::json& corpo) {
    if (!corpo.is_object()) return {};
    const auto it = corpo.find("usuario");
    if (it == corpo.end()) return {};
    return registro_de_json<Usuario>(*it).value_or(Usuario{});
}

std::optional<Prefs> prefs_de_json(const nlohmann::json& valor) { return registro_de_json<Prefs>(valor); }

}  // namespace velkora
