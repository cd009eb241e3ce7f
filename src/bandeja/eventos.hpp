#pragma once

#include <string>
#include <vector>

#include "platform/aplicacao.hpp"
#include "platform/bandeja.hpp"
#include "platform/janela.hpp"

namespace velkora {

// Main thread, as every shell handler here.
void ao_segunda_instancia(plataforma::Aplicacao& app, const std::vector<std::string>& args,
                          const std::string& pasta);
// Main thread.
void ao_clicar_bandeja(plataforma::Aplicacao& app, const plataforma::EventoBandeja& evento);
// Main thread.
void ao_evento_janela(plataforma::Janela& janela, const plataforma::EventoJanela& evento);
// Main thread.
void ao_evento_menu(plataforma::Aplicacao& app, const std::string& id);

}  // namespace velkora
