#include "janela/script_inicial.hpp"

namespace velkora {

std::string script_inicial(Sabor, std::string_view) { return ";"; }

}  // namespace velkora
