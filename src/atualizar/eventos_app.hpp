#pragma once

#include "platform/aplicacao.hpp"

namespace velkora {

void ao_evento_app(plataforma::Aplicacao& app, const plataforma::EventoApp& evento);

}  // namespace velkora
