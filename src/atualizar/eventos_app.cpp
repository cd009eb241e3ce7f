#include "atualizar/eventos_app.hpp"

#include "atualizar/atualizar.hpp"
#include "janela/configurar.hpp"

namespace velkora {

void ao_evento_app(plataforma::Aplicacao& app, const plataforma::EventoApp& evento) {
    using Tipo = plataforma::EventoApp::Tipo;
    switch (evento.tipo) {
        case Tipo::Saindo:
            // The last chance: a pending update is consumed whether it installs or not,
            // and the new version runs from the next launch.
            (void)instalar_pendente(app, TravaDuranteInstalacao::Sim);
            break;
        case Tipo::Reabrir: mostrar_janela_principal(app); break;
        default: break;
    }
}

}  // namespace velkora
