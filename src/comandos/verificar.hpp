#pragma once

#include "platform/aplicacao.hpp"

namespace velkora {

// Starts the session check unless one runs; returns at once.
// Any thread.
void verificar_sessao(plataforma::Aplicacao& app);

}  // namespace velkora
