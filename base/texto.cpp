/*
 * UTF-8 helpers: encoding one code point, strict validation, and trimming Unicode white space from
 * both ends of a view. Validation reads each lead byte for the sequence length, checks the
 * continuation bytes, rebuilds the code point and rejects overlong, surrogate and out-of-range
 * values. Trimming peels one white-space character at a time from each end, an ASCII one as a
 * single byte, the others by matching their encoded forms.
 */
#include "base/texto.hpp"

#include <array>
#include <cstdint>

namespace velkora {

// Expects a value no higher than U+10FFFF; U+20AC, for example, gives E2 82 AC.
void anexar_utf8(std::string& destino, char32_t cp) {
    if (cp < 0x80) {
        destino += static_cast<char>(cp);
    } else if (cp < 0x800) {
        destino += static_cast<char>(0xC0 | (cp >> 6));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        destino += static_cast<char>(0xE0 | (cp >> 12));
        destino += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        destino += static_cast<char>(0xF0 | (cp >> 18));
        destino += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        destino += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool utf8_valido(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        std::uint32_t minimo = 0;
        // C0 and C1 are left out because they could only start overlong two-byte forms.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1Fu;
            minimo = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0Fu;
            minimo = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07u;
            minimo = 0x10000;
        } else {
            return false;
        }
        // Fewer bytes remain than the sequence needs, so a truncated sequence fails.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Catches what the lead byte cannot: E0 80 80 decodes to 0, below 0x800; F4 90 80 80 to
        // 0x110000; ED A0 80 to the surrogate 0xD800.
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

namespace {

// UTF-8 forms of the White_Space characters outside ASCII.
constexpr std::array<std::string_view, 19> kEspacosLargos = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Space plus tab through carriage return: tab, line feed, vertical tab, form feed, carriage
// return.
bool espaco_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

enum class Ponta { inicio, fim };

// Length of the white-space character at that end of the text, 0 when there is none.
std::size_t espaco_na_ponta(std::string_view t, Ponta ponta) {
    if (t.empty()) return 0;
    const bool no_fim = ponta == Ponta::fim;
    // ASCII is checked first; every form in the table is two or three bytes long.
    if (espaco_ascii(no_fim ? t.back() : t.front())) return 1;
    auto casa = [&](std::string_view e) { return no_fim ? t.ends_with(e) : t.starts_with(e); };
    for (auto e : kEspacosLargos)
        if (casa(e)) return e.size();
    return 0;
}

}  // namespace

std::string_view aparar_espacos(std::string_view utf8) {
    while (std::size_t n = espaco_na_ponta(utf8, Ponta::inicio)) utf8.remove_prefix(n);
    while (std::size_t n = espaco_na_ponta(utf8, Ponta::fim)) utf8.remove_suffix(n);
    return utf8;
}

}  // namespace velkora
