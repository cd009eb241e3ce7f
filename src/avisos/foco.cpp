/*
 * Tells whether the main window exists, is visible and has keyboard focus.
 */
#include "avisos/foco.hpp"

namespace velkora {

bool janela_em_foco(plataforma::Aplicacao& app) {
    auto* janela = app.janela("main");
    if (!janela || !janela->visivel()) return false;
    return janela->em_foco();
}

}  // namespace velkora
