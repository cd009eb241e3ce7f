#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Readers of the service's JSON shared by the notices loop and the election: a missing
// or mistyped value reads as "" or 0 and never fails.
namespace velkora {

// The text under the key of an object, without Unicode white space at both ends; "" otherwise.
// Any thread.
std::string texto_de(const nlohmann::json& valor, std::string_view chave);

// A non-negative integer, or a text of decimal digits after at most one leading "+", that
// fits in 64 bits; 0 for everything else.
// Any thread.
std::uint64_t numero_de(const nlohmann::json& valor, std::string_view chave);

// A switch of the answer's "pref" object: off only when it is the JSON integer 0.
// Any thread.
bool pref_ligada(const nlohmann::json& corpo, std::string_view chave);

}  // namespace velkora
