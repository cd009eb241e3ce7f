#include "comandos/perfil.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "comandos/estado.hpp"
#include "base/arquivos.hpp"
#include "base/texto.hpp"

namespace velkora {

namespace {

// Skipped values may nest this deep; anything deeper is refused rather than risking the stack.
constexpr int k_profundidade_maxima = 512;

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
        if (c == '{' || c == '[') {
            if (profundidade >= k_profundidade_maxima) return false;
            ++m_pos;
            const char fecho = c == '{' ? '}' : ']';
            espacos();
            if (consumir(fecho)) return true;
            for (;;) {
                espacos();
                if (c == '{') {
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

    static void anexar_utf8(std::string& s, std::uint32_t cp) {
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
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

bool ler_usuario(Leitor& l, int profundidade, std::optional<Usuario>& saida) {
    if (l.nulo()) {
        saida.reset();
        return true;
    }
    Usuario u;
    const auto campo = [&](std::size_t indice) {
        switch (indice) {
            case 0: return ler_id(l, u.id);
            case 1: return l.texto(u.nome);
            case 2: return l.texto(u.email);
            case 3: return l.texto(u.foto);
            default: return false;
        }
    };
    bool ok = false;
    if (l.espiar() == '{') {
        ok = l.objeto([&](const std::string& chave) {
            if (chave == "id") return campo(0);
            if (chave == "nome") return campo(1);
            if (chave == "email") return campo(2);
            if (chave == "foto") return campo(3);
            return l.pular_valor(profundidade + 1);
        });
    } else if (l.espiar() == '[') {
        ok = l.lista(campo);
    }
    if (!ok) return false;
    saida = std::move(u);
    return true;
}

bool ler_prefs(Leitor& l, int profundidade, Prefs& saida) {
    Prefs p;
    const auto campo = [&](std::size_t indice) {
        switch (indice) {
            case 0: return l.booleano(p.segundo_plano);
            case 1: return l.booleano(p.notificacoes);
            case 2: return l.booleano(p.som);
            default: return false;
        }
    };
    bool ok = false;
    if (l.espiar() == '{') {
        ok = l.objeto([&](const std::string& chave) {
            if (chave == "segundo_plano") return campo(0);
            if (chave == "notificacoes") return campo(1);
            if (chave == "som") return campo(2);
            return l.pular_valor(profundidade + 1);
        });
    } else if (l.espiar() == '[') {
        ok = l.lista(campo);
    }
    if (ok) saida = p;
    return ok;
}

void escrever_texto_json(std::string& saida, std::string_view s) {
    static constexpr char k_hex[] = "0123456789abcdef";
    saida.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t tamanho = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            const std::string_view seq = s.substr(i, tamanho);
            if (seq.size() == tamanho && utf8_valido(seq)) {
                saida.append(seq);
                i += tamanho;
            } else {
                // A stray byte would make the whole file unreadable; keep the rest of the text.
                saida.append("\xEF\xBF\xBD");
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
                    saida.push_back(k_hex[c >> 4]);
                    saida.push_back(k_hex[c & 0xF]);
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
    if (!zoom || !std::isfinite(*zoom)) return "null";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, *zoom);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::optional<Perfil> perfil_de_texto(std::string_view bytes) {
    Leitor l(bytes);
    Perfil p;
    const auto campo = [&](std::size_t indice) {
        switch (indice) {
            case 0: return ler_usuario(l, 1, p.usuario);
            case 1: return ler_prefs(l, 1, p.prefs);
            case 2: return ler_zoom(l, p.zoom);
            case 3: return l.booleano(p.avisou_bandeja);
            case 4: return l.texto(p.ultimo_email);
            default: return false;
        }
    };
    l.espacos();
    bool ok = false;
    if (l.espiar() == '{') {
        ok = l.objeto([&](const std::string& chave) {
            if (chave == "usuario") return campo(0);
            if (chave == "prefs") return campo(1);
            if (chave == "zoom") return campo(2);
            if (chave == "avisou_bandeja") return campo(3);
            if (chave == "ultimo_email") return campo(4);
            return l.pular_valor(1);
        });
    } else if (l.espiar() == '[') {
        ok = l.lista(campo);
    }
    if (!ok) return std::nullopt;
    l.espacos();
    if (!l.no_fim()) return std::nullopt;
    return p;
}

Perfil ler_perfil(const std::string& caminho) {
    const auto bytes = ler_arquivo(caminho);
    if (!bytes) return Perfil{};
    return perfil_de_texto(*bytes).value_or(Perfil{});
}

std::string perfil_para_texto(const Perfil& perfil) {
    const auto booleano = [](bool b) { return b ? "true" : "false"; };
    std::string s = "{\n  \"usuario\": ";
    if (perfil.usuario) {
        const Usuario& u = *perfil.usuario;
        s += "{\n    \"id\": " + std::to_string(u.id) + ",\n    \"nome\": ";
        escrever_texto_json(s, u.nome);
        s += ",\n    \"email\": ";
        escrever_texto_json(s, u.email);
        s += ",\n    \"foto\": ";
        escrever_texto_json(s, u.foto);
        s += "\n  }";
    } else {
        s += "null";
    }
    s += ",\n  \"prefs\": {\n    \"segundo_plano\": ";
    s += booleano(perfil.prefs.segundo_plano);
    s += ",\n    \"notificacoes\": ";
    s += booleano(perfil.prefs.notificacoes);
    s += ",\n    \"som\": ";
    s += booleano(perfil.prefs.som);
    s += "\n  },\n  \"zoom\": " + zoom_para_texto(perfil.zoom) + ",\n  \"avisou_bandeja\": ";
    s += booleano(perfil.avisou_bandeja);
    s += ",\n  \"ultimo_email\": ";
    escrever_texto_json(s, perfil.ultimo_email);
    s += "\n}";
    return s;
}

void gravar_perfil(const std::string& caminho, const Perfil& perfil) {
    std::filesystem::path temporario(caminho);
    temporario.replace_extension("tmp");
    // Nobody is told of a failed save; the profile in memory stays the truth.
    (void)gravar_atomico(caminho, temporario.string(), perfil_para_texto(perfil), Temporario::Comum);
}

void salvar_perfil(Estado& estado) {
    // One save at a time owns perfil.tmp. The copy is taken inside that turn, so the save that
    // writes last also writes the newest profile.
    std::lock_guard escrita(estado.escrita_perfil);
    Perfil copia;
    {
        std::lock_guard trava(estado.perfil.trava);
        copia = estado.perfil.valor;
    }
    gravar_perfil(estado.caminho_perfil, copia);
}

nlohmann::json usuario_para_json(const Usuario& usuario) {
    nlohmann::json j = nlohmann::json::object();
    j["id"] = usuario.id;
    j["nome"] = usuario.nome;
    j["email"] = usuario.email;
    j["foto"] = usuario.foto;
    return j;
}

namespace {

bool id_de_json(const nlohmann::json& v, std::uint64_t& id) {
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

bool texto_de_json(const nlohmann::json& v, std::string& s) {
    if (!v.is_string()) return false;
    s = v.get_ref<const std::string&>();
    return true;
}

bool campo_usuario(std::size_t indice, const nlohmann::json& v, Usuario& u) {
    switch (indice) {
        case 0: return id_de_json(v, u.id);
        case 1: return texto_de_json(v, u.nome);
        case 2: return texto_de_json(v, u.email);
        case 3: return texto_de_json(v, u.foto);
        default: return false;
    }
}

bool campo_prefs(std::size_t indice, const nlohmann::json& v, Prefs& p) {
    if (!v.is_boolean()) return false;
    const bool b = v.get<bool>();
    switch (indice) {
        case 0: p.segundo_plano = b; return true;
        case 1: p.notificacoes = b; return true;
        case 2: p.som = b; return true;
        default: return false;
    }
}

}  // namespace

Usuario usuario_de_json(const nlohmann::json& corpo) {
    static constexpr const char* k_nomes[] = {"id", "nome", "email", "foto"};
    if (!corpo.is_object()) return {};
    const auto it = corpo.find("usuario");
    if (it == corpo.end()) return {};
    const nlohmann::json& v = *it;
    Usuario u;
    if (v.is_object()) {
        for (std::size_t i = 0; i < 4; ++i) {
            const auto membro = v.find(k_nomes[i]);
            if (membro != v.end() && !campo_usuario(i, *membro, u)) return {};
        }
        return u;
    }
    if (v.is_array()) {
        if (v.size() > 4) return {};
        for (std::size_t i = 0; i < v.size(); ++i)
            if (!campo_usuario(i, v[i], u)) return {};
        return u;
    }
    return {};
}

std::optional<Prefs> prefs_de_json(const nlohmann::json& valor) {
    static constexpr const char* k_nomes[] = {"segundo_plano", "notificacoes", "som"};
    Prefs p;
    if (valor.is_object()) {
        for (std::size_t i = 0; i < 3; ++i) {
            const auto membro = valor.find(k_nomes[i]);
            if (membro != valor.end() && !campo_prefs(i, *membro, p)) return std::nullopt;
        }
        return p;
    }
    if (valor.is_array()) {
        if (valor.size() > 3) return std::nullopt;
        for (std::size_t i = 0; i < valor.size(); ++i)
            if (!campo_prefs(i, valor[i], p)) return std::nullopt;
        return p;
    }
    return std::nullopt;
}

}  // namespace velkora
