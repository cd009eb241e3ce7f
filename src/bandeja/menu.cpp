/*
 * Carries out the tray and menu commands by id: showing the window, page scripts, zoom steps kept
 * in the profile, the two switches, updates, sign-out and quit.
 */
#include "bandeja/menu.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "atualizar/atualizar.hpp"
#include "avisos/notificar.hpp"
#include "bandeja/bandeja.hpp"
#include "bandeja/eventos.hpp"
#include "comandos/conta.hpp"
#include "comandos/estado.hpp"
#include "comandos/perfil.hpp"
#include "comandos/sessao.hpp"
#include "janela/configurar.hpp"
#include "janela/inicio.hpp"
#include "lib/contexto.hpp"

namespace velkora {

// Real resets to 1.0. A step adds to the stored factor, or to 1.0 when none is stored, so 2.0 +
// 0.1 becomes 2.1 and clamps to 2.0, and 0.5 - 0.1 clamps to 0.5.
double calcular_zoom(std::optional<double> atual, ModoZoom modo, double passo) {
    double fator = kZoomPadrao;
    // std::round takes halves away from zero.
    if (modo == ModoZoom::Passo) fator = std::round((atual.value_or(kZoomPadrao) + passo) * 10.0) / 10.0;
    return std::min(std::max(fator, kZoomMinimo), kZoomMaximo);
}

void executar_script(plataforma::Aplicacao& app, const std::string& script) {
    if (auto* janela = app.janela(plataforma::janela_principal())) janela->webview().executar_script(script);
}

void ajustar_zoom(plataforma::Aplicacao& app, ModoZoom modo, double passo) {
    auto& estado = app.estado<Estado>();
    const auto atual = estado.perfil.com([](const Perfil& p) { return p.zoom; });
    const double fator = calcular_zoom(atual, modo, passo);
    // Without a main window the factor is still saved to the profile.
    if (auto* janela = app.janela(plataforma::janela_principal())) janela->webview().definir_zoom(fator);
    estado.perfil.com([fator](Perfil& p) { p.zoom = fator; });
    salvar_perfil(estado);
}

void sair_pela_bandeja(plataforma::Aplicacao& app) { sair_da_conta(app); }

namespace {

void alternar_avisos(plataforma::Aplicacao& app) {
    auto& estado = app.estado<Estado>();
    const bool ligado =
        estado.perfil.com([](Perfil& p) { return p.prefs.notificacoes = !p.prefs.notificacoes; });
    salvar_perfil(estado);
    marcar_avisos(app, ligado);
    // Only switching on confirms with a notice.
    if (ligado) notificar(app, "Avisos ligados", "As novidades aparecem aqui mesmo com a janela fechada.");
}

void alternar_ao_ligar(plataforma::Aplicacao& app) {
    const bool ligado = app.inicio_automatico();
    // The state is read first and its opposite requested; a refusal shows a notice asking to try
    // again.
    if (!app.definir_inicio_automatico(!ligado)) {
        notificar(app, "Não deu para mudar agora", "Tente de novo em instantes.");
    }
    // The mark shows the entry's real state after the attempt, whatever its outcome.
    if (auto* itens = app.talvez_estado<ItensBandeja>(); itens && itens->marcar_ao_ligar) {
        itens->marcar_ao_ligar(app.inicio_automatico());
    }
}

}  // namespace

// Each id is matched exactly; an unknown id does nothing.
void ao_evento_menu(plataforma::Aplicacao& app, const std::string& id) {
    if (id == "abrir") {
        mostrar_janela_principal(app);
    } else if (id == "inicio") {
        mostrar_janela_principal(app);
        // The window is shown either way; the start page opens only with a token.
        if (ler_token(app.estado<Estado>())) ir_para_inicio(app);
    } else if (id == "ajuda") {
        app.abrir_padrao(config::kPaginaContato);
    } else if (id == "voltar") {
        executar_script(app, "history.back()");
    } else if (id == "avancar") {
        executar_script(app, "history.forward()");
    } else if (id == "recarregar") {
        executar_script(app, "location.reload()");
    } else if (id == "zoom_mais") {
        ajustar_zoom(app, ModoZoom::Passo, 0.1);
    } else if (id == "zoom_menos") {
        ajustar_zoom(app, ModoZoom::Passo, -0.1);
    } else if (id == "zoom_real") {
        ajustar_zoom(app, ModoZoom::Real, 0.0);
    } else if (id == "avisos") {
        alternar_avisos(app);
    } else if (id == "ao_ligar") {
        alternar_ao_ligar(app);
    } else if (id == "atualizar") {
        atualizar_pela_bandeja(app);
    } else if (id == "sair_conta") {
        // Sign-out is handed to a worker task, so this main-thread handler returns at once.
        app.tarefas().lancar([&app] { sair_pela_bandeja(app); });
    } else if (id == "fechar") {
        // Quits with code 0 regardless of the background preference.
        app.sair(0);
    }
}

}  // namespace velkora
