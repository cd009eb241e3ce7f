/*
 * Declares the session check entry point with a body that does nothing with the application.
 */
#include "comandos/verificar.hpp"

namespace velkora {

void verificar_sessao(plataforma::Aplicacao&) {}

}  // namespace velkora
