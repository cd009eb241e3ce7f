#pragma once

#include <string>
#include <string_view>

namespace velkora {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool utf8_valido(std::string_view bytes);

// Appends the UTF-8 form of one Unicode scalar value.
void anexar_utf8(std::string& destino, char32_t cp);

// The text without the characters Unicode counts as white space at both ends (line breaks,
// U+00A0, U+3000 and the rest of the White_Space property). The result views into the argument.
std::string_view aparar_espacos(std::string_view utf8);

}  // namespace velkora
