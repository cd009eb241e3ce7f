#pragma once

#include "platform/aplicacao.hpp"

namespace velkora {

// The one handler of the pages' commands; false leaves the call to the shell's
// not-found rejection.
bool ao_comando(plataforma::Invocacao invocacao);

}  // namespace velkora
