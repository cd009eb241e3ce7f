/*
 * Compares two version strings by semantic-versioning precedence. Each side is parsed into three
 * numeric parts plus a list of pre-release identifiers; build metadata after '+' is only checked,
 * then dropped. The comparison goes through the numeric parts, then release against pre-release,
 * then the identifiers one by one. If either string fails to parse, the whole comparison comes
 * back empty instead of ordered.
 */
#include <charconv>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/atualizador.hpp"

namespace plataforma {
namespace {

struct Semver {
    // The major, minor and patch numbers in that order; pre holds views into the caller's text, so
    // a Semver must not outlive that string.
    std::uint64_t partes[3] = {};
    std::vector<std::string_view> pre;
};

bool so_digitos(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool identificador_valido(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Leading zeros are refused, so "01" fails while "0" passes; from_chars also fails on anything
// past 64 bits, so "18446744073709551616" yields empty.
std::optional<std::uint64_t> numero(std::string_view t) {
    if (!so_digitos(t) || (t.size() > 1 && t[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// Splits on '.'; false when any piece fails the test.
template <class F>
bool partes_de(std::string_view t, F&& cada) {
    for (;;) {
        auto ponto = t.find('.');
        if (!cada(t.substr(0, ponto))) return false;
        if (ponto == std::string_view::npos) return true;
        t.remove_prefix(ponto + 1);
    }
}

// Build metadata is cut off first, so a '-' inside it is not taken as the start of a pre-release.
// The first remaining '-' starts the pre-release, whose identifiers may contain more dashes. For
// example, "1.2.3-rc.1+b.5" gives parts {1,2,3} and pre {"rc","1"}, and "1.0.0-x-y" gives pre
// {"x-y"}.
std::optional<Semver> analisar(std::string_view t) {
    if (auto mais = t.find('+'); mais != std::string_view::npos) {
        if (!partes_de(t.substr(mais + 1), identificador_valido)) return std::nullopt;
        t = t.substr(0, mais);
    }
    Semver v;
    if (auto menos = t.find('-'); menos != std::string_view::npos) {
        bool ok = partes_de(t.substr(menos + 1), [&v](std::string_view p) {
            // A numeric pre-release identifier may not have a leading zero, so "rc.01" is
            // rejected, while "0a" passes because it is not all digits.
            if (!identificador_valido(p) || (so_digitos(p) && p.size() > 1 && p[0] == '0')) return false;
            v.pre.push_back(p);
            return true;
        });
        if (!ok) return std::nullopt;
        t = t.substr(0, menos);
    }
    int i = 0;
    bool ok = partes_de(t, [&](std::string_view p) {
        if (i == 3) return false;
        auto n = numero(p);
        if (!n) return false;
        v.partes[i++] = *n;
        return true;
    });
    if (!ok || i != 3) return std::nullopt;
    return v;
}

std::strong_ordering comparar_identificadores(std::string_view a, std::string_view b) {
    const bool na = so_digitos(a);
    const bool nb = so_digitos(b);
    if (na && nb) {
        // No leading zeros, so the longer number is the greater one.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below an alphanumeric one, so "1" < "alpha"; two alphanumeric
    // identifiers compare by bytes, so "Beta" < "alpha".
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<std::strong_ordering> comparar_versoes(std::string_view a, std::string_view b) {
    auto va = analisar(a);
    auto vb = analisar(b);
    if (!va || !vb) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (auto c = va->partes[i] <=> vb->partes[i]; std::is_neq(c)) return c;
    }
    // A release outranks every pre-release of the same version.
    if (va->pre.empty() != vb->pre.empty()) {
        return va->pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    // When the shorter list matches the start of the longer one, the length decides, so "alpha" <
    // "alpha.1".
    for (std::size_t i = 0; i < va->pre.size() && i < vb->pre.size(); ++i) {
        if (auto c = comparar_identificadores(va->pre[i], vb->pre[i]); std::is_neq(c)) return c;
    }
    return va->pre.size() <=> vb->pre.size();
}

}  // namespace plataforma
