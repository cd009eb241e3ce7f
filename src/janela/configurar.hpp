#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/resultado.hpp"
#include "platform/aplicacao.hpp"
#include "platform/http.hpp"

namespace velkora {

// The setup step's last steps belong to units built on top of this one (the tray, the
// background tasks); the composition root hands them in so no unit includes a higher one.
struct PassosFinais {
    std::function<Resultado<void>(plataforma::Aplicacao&)> criar_bandeja;
    std::vector<std::function<void(plataforma::Aplicacao&)>> tarefas;
};

// The setup step, run once on the main thread while the shell is built. The shared
// HTTP client comes built from the composition root.
Resultado<void> configurar(plataforma::Aplicacao& app, bool oculto,
                           std::shared_ptr<plataforma::ClienteHttp> cliente, const PassosFinais& passos = {});
// Main thread.
Resultado<void> criar_janela_principal(plataforma::Aplicacao& app, bool oculto);
// Registers the window moves that the commands and the session check make (GanchosJanela).
// Main thread, in the setup step.
void ligar_janela(plataforma::Aplicacao& app);
// Brings the main window forward and wakes the notices loop.
// Main thread.
void mostrar_janela_principal(plataforma::Aplicacao& app);

}  // namespace velkora
