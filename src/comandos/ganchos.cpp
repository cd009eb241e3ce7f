/*
 * Looks up the records the window and tray units register, handing out the window's moves only
 * when complete and sending tray marks to the main thread.
 */
#include "comandos/ganchos.hpp"

namespace velkora {

const GanchosJanela* ganchos_janela(plataforma::Aplicacao& app) {
    const auto* g = app.talvez_estado<GanchosJanela>();
    if (!g || !g->mostrar_entrada || !g->voltar_para_entrada || !g->ir_para_inicio || !g->abrir_fora)
        return nullptr;
    return g;
}

void marcar_avisos(plataforma::Aplicacao& app, bool marcado) {
    auto* itens = app.talvez_estado<ItensBandeja>();
    if (!itens || !itens->marcar_avisos) return;
    app.no_principal([itens, marcado] { itens->marcar_avisos(marcado); });
}

}  // namespace velkora
