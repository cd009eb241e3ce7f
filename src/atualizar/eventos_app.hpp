#pragma once

#include "platform/aplicacao.hpp"

namespace velkora {

// Main thread: the shell's application events.
void ao_evento_app(plataforma::Aplicacao& app, const plataforma::EventoApp& evento);

}  // namespace velkora
