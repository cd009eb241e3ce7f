#include "atualizar/eventos_app.hpp"

namespace velkora {

void ao_evento_app(plataforma::Aplicacao&, const plataforma::EventoApp&) {}

void atualizar_pela_bandeja(plataforma::Aplicacao&) {}

}  // namespace velkora
