#pragma once

#include <string>

#include "platform/aplicacao.hpp"

namespace velkora {

// A desktop notification without sound; a failure to show it is ignored.
void notificar(plataforma::Aplicacao& app, const std::string& titulo, const std::string& corpo);

}  // namespace velkora
