#pragma once

#include <string>
#include <string_view>

#include "sabor/sabor.hpp"

namespace velkora {

// The main window's page script, filled once with its five values.
std::string script_inicial(Sabor sabor, std::string_view versao);

}  // namespace velkora
