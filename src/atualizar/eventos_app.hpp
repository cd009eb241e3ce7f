#pragma once

#include "platform/aplicacao.hpp"

namespace velkora {

void ao_evento_app(plataforma::Aplicacao& app, const plataforma::EventoApp& evento);

// The tray's and the menu's "Procurar atualizações…": a task on the task runtime.
// Until the update check lands it does nothing.
void atualizar_pela_bandeja(plataforma::Aplicacao& app);

}  // namespace velkora
