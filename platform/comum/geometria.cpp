/*
 * Keeps window placement in one JSON object keyed by window label. Saved text is parsed leniently,
 * and the current windows are merged into it after forgotten labels are erased. An entry is read
 * back into a geometry in which each field is set only when it was stored with the right type.
 */
#include "platform/geometria.hpp"

#include <limits>

namespace plataforma {

namespace {

// Only integer JSON values count; floats, strings and missing keys give empty.
std::optional<int> inteiro(const nlohmann::json& entrada, const char* chave) {
    auto v = entrada.find(chave);
    if (v == entrada.end() || !v->is_number_integer()) return std::nullopt;
    // Out-of-range numbers would wrap into a bogus place.
    if (v->is_number_unsigned()) {
        auto n = v->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(n);
    }
    auto n = v->get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
}

std::optional<bool> booleano(const nlohmann::json& entrada, const char* chave) {
    auto v = entrada.find(chave);
    if (v == entrada.end() || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

}  // namespace

nlohmann::json ler_estado_janelas(std::string_view texto) {
    // Parsed with exceptions off, so malformed text or a non-object becomes an empty object and
    // callers always get an object.
    auto j = nlohmann::json::parse(texto, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

nlohmann::json mesclar_geometria(nlohmann::json salvo, const std::vector<GeometriaJanela>& janelas,
                                 const std::vector<std::string>& esquecidas) {
    if (!salvo.is_object()) salvo = nlohmann::json::object();
    // Forgotten labels are erased before writing, so a label that is both forgotten and still open
    // is written back fresh.
    for (const auto& rotulo : esquecidas) salvo.erase(rotulo);
    for (const auto& j : janelas) {
        auto& g = salvo[j.rotulo];
        // An entry of the wrong kind is replaced rather than written into.
        if (!g.is_object()) g = nlohmann::json::object();
        g["maximizada"] = j.maximizada;
        g["tela_cheia"] = j.tela_cheia;
        g["decorada"] = j.decorada;
        // A maximised or full-screen window writes only its flags and keeps whatever normal size
        // and position the entry already held.
        if (!j.maximizada && !j.tela_cheia) {
            g["x"] = j.x;
            g["y"] = j.y;
            g["largura"] = j.largura;
            g["altura"] = j.altura;
        }
    }
    return salvo;
}

GeometriaSalva geometria_salva(const nlohmann::json& salvo, std::string_view rotulo) {
    GeometriaSalva r;
    if (!salvo.is_object()) return r;
    auto it = salvo.find(std::string(rotulo));
    if (it == salvo.end() || !it->is_object()) return r;
    const auto& g = *it;
    auto largura = inteiro(g, "largura");
    auto altura = inteiro(g, "altura");
    // A zero or negative size is ignored, while a position may be negative but needs both
    // coordinates.
    if (largura && altura && *largura > 0 && *altura > 0) r.tamanho = std::pair{*largura, *altura};
    auto x = inteiro(g, "x");
    auto y = inteiro(g, "y");
    if (x && y) r.posicao = std::pair{*x, *y};
    r.maximizada = booleano(g, "maximizada").value_or(false);
    r.tela_cheia = booleano(g, "tela_cheia").value_or(false);
    // Left optional so that a missing key stays distinct from false, unlike the two flags above,
    // which default to false.
    r.decorada = booleano(g, "decorada");
    return r;
}

}  // namespace plataforma
