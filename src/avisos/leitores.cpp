/*
 * Lenient readers for JSON objects: a missing key, a value that is not an object or a wrong type
 * yields an empty text, zero or a switch left on instead of an error.
 */
#include "avisos/leitores.hpp"

#include <limits>

#include "base/texto.hpp"

namespace velkora {

namespace {

// Null unless valor is an object that holds the key; arrays and scalars have no members here.
const nlohmann::json* membro(const nlohmann::json& valor, std::string_view chave) {
    if (!valor.is_object()) return nullptr;
    auto it = valor.find(chave);
    return it == valor.end() ? nullptr : &*it;
}

// Digits only, after an optional plus: "+42" gives 42, while "", "+", "-1" and "4 2" all give 0.
std::uint64_t numero_de_texto(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return 0;
    constexpr auto kMaximo = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return 0;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Checked before multiplying: n*10+d fits exactly when n <= (max-d)/10, so
        // 18446744073709551615 parses and one more digit gives 0.
        if (n > (kMaximo - d) / 10) return 0;
        n = n * 10 + d;
    }
    return n;
}

}  // namespace

std::string texto_de(const nlohmann::json& valor, std::string_view chave) {
    const auto* m = membro(valor, chave);
    if (!m || !m->is_string()) return {};
    return std::string(aparar_espacos(m->get_ref<const std::string&>()));
}

std::uint64_t numero_de(const nlohmann::json& valor, std::string_view chave) {
    const auto* m = membro(valor, chave);
    if (!m) return 0;
    // Unsigned is tested first because nlohmann also reports unsigned values as integers;
    // negatives then become 0, and floats fall through to 0.
    if (m->is_number_unsigned()) return m->get<std::uint64_t>();
    if (m->is_number_integer()) {
        const auto n = m->get<std::int64_t>();
        return n < 0 ? 0 : static_cast<std::uint64_t>(n);
    }
    if (m->is_string()) return numero_de_texto(m->get_ref<const std::string&>());
    return 0;
}

bool pref_ligada(const nlohmann::json& corpo, std::string_view chave) {
    const auto* pref = membro(corpo, "pref");
    if (!pref) return true;
    const auto* m = membro(*pref, chave);
    if (!m) return true;
    // Only the integer 0 turns a switch off: false, "0", 0.0 and null leave it on.
    return !(m->is_number_integer() && m->get<std::int64_t>() == 0);
}

}  // namespace velkora
