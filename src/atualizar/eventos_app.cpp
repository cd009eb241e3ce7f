#include "atualizar/eventos_app.hpp"

namespace velkora {

void ao_evento_app(plataforma::Aplicacao&, const plataforma::EventoApp&) {}

}  // namespace velkora
