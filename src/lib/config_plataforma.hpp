#pragma once

#include "lib/contexto.hpp"
#include "platform/construtor.hpp"

namespace velkora {

// The values and callbacks the shell needs from the compiled configuration.
// Any thread.
plataforma::ConfigPlataforma config_plataforma(const Contexto& contexto);

}  // namespace velkora
