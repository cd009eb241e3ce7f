#include "comandos/comandos.hpp"

namespace velkora {

bool ao_comando(plataforma::Invocacao) { return false; }

}  // namespace velkora
