/*
 * Main-thread handlers for the shell. A second launch, or a released left click on the tray, shows
 * the main window. The main window's close request either quits the app or hides the window, and
 * gaining focus wakes the notices loop.
 */
#include "bandeja/eventos.hpp"

#include <fmt/format.h>

#include "avisos/notificar.hpp"
#include "comandos/estado.hpp"
#include "comandos/perfil.hpp"
#include "janela/configurar.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

void ao_segunda_instancia(plataforma::Aplicacao& app, const std::vector<std::string>&, const std::string&) {
    mostrar_janela_principal(app);
}

void ao_clicar_bandeja(plataforma::Aplicacao& app, const plataforma::EventoBandeja& evento) {
    using E = plataforma::EventoBandeja;
    // The tray menu never opens on a left click; a released left click only brings the window.
    if (evento.tipo == E::Tipo::Clique && evento.botao == E::Botao::Esquerdo &&
        evento.estado == E::EstadoBotao::Solto) {
        mostrar_janela_principal(app);
    }
}

void ao_evento_janela(plataforma::Janela& janela, const plataforma::EventoJanela& evento) {
    // Events of any other window are ignored.
    if (janela.rotulo() != plataforma::janela_principal()) return;
    auto& app = janela.aplicacao();
    auto& estado = app.estado<Estado>();
    using Tipo = plataforma::EventoJanela::Tipo;
    if (evento.tipo == Tipo::PedidoFechar) {
        const bool segundo_plano = estado.perfil.com([](const Perfil& p) { return p.prefs.segundo_plano; });
        // Without the background preference, closing quits the whole app with code 0.
        if (!segundo_plano) {
            app.sair(0);
            return;
        }
        // Vetoes the close, so the window is only hidden and the app keeps running in the tray.
        if (evento.impedir_fechar) *evento.impedir_fechar = true;
        janela.ocultar();
        const bool ja_avisou =
            estado.perfil.com([](Perfil& p) { return std::exchange(p.avisou_bandeja, true); });
        if (ja_avisou) return;
        salvar_perfil(estado);
        const auto nome = dados(estado.sabor).nome;
        // The template's slot names where this desktop brings the app back: the tray icon,
        // or launching it again.
        notificar(app, fmt::format("{0} continua aberto", nome),
                  fmt::format("Os avisos seguem chegando. Para abrir de novo, clique {0}.",
                              "no ícone da bandeja ou abra o app de novo"));
    } else if (evento.tipo == Tipo::Foco && evento.focada) {
        // Ends the notices loop's wait, so focusing the window starts a cycle after the short
        // post-wake delay.
        estado.acordar_avisos.sinalizar();
    }
}

}  // namespace velkora
