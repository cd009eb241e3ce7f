#pragma once

#include "base/resultado.hpp"
#include "platform/aplicacao.hpp"

namespace velkora {

// The setup step, run once on the main thread while the shell is built.
Resultado<void> configurar(plataforma::Aplicacao& app, bool oculto);
Resultado<void> criar_janela_principal(plataforma::Aplicacao& app, bool oculto);
// Registers the window moves that the commands and the session check make (GanchosJanela).
void ligar_janela(plataforma::Aplicacao& app);
// Brings the main window forward and wakes the notices loop.
void mostrar_janela_principal(plataforma::Aplicacao& app);

}  // namespace velkora
