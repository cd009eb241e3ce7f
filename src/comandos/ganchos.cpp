#include "comandos/ganchos.hpp"

namespace velkora {

void marcar_avisos(plataforma::Aplicacao& app, bool marcado) {
    auto* itens = app.talvez_estado<ItensBandeja>();
    if (!itens || !itens->marcar_avisos) return;
    app.no_principal([itens, marcado] { itens->marcar_avisos(marcado); });
}

}  // namespace velkora
