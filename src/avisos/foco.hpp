#pragma once

#include "platform/aplicacao.hpp"

namespace velkora {

// Whether the person is looking at the main window: it exists, is visible and has
// keyboard focus. Main thread.
bool janela_em_foco(plataforma::Aplicacao& app);

}  // namespace velkora
