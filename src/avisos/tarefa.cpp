#include "avisos/tarefa.hpp"

#include <condition_variable>
#include <mutex>

#include "api/api.hpp"
#include "avisos/ciclo.hpp"
#include "avisos/contagem.hpp"
#include "avisos/eleicao.hpp"
#include "avisos/notificar.hpp"
#include "comandos/estado.hpp"
#include "comandos/sessao.hpp"
#include "comandos/verificar.hpp"

namespace velkora {

namespace {

// A sleep that a stop request ends early; false when stopped.
bool dormir(std::chrono::milliseconds prazo, const std::stop_token& parar) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock trava(m);
    cv.wait_for(trava, parar, prazo, [] { return false; });
    return !parar.stop_requested();
}

PrefsAvisos prefs_de(Estado& estado) {
    return estado.perfil.com([](const Perfil& p) { return PrefsAvisos{p.prefs.notificacoes, p.prefs.som}; });
}

void rodar_ciclo(plataforma::Aplicacao& app, Estado& estado, CicloAvisos& ciclo,
                 const std::stop_token& parar) {
    ciclo = trocar_token(std::move(ciclo), ler_token(estado));
    // Signed out: no election, no request, the badge stays.
    const bool sou_avisador = ler_token(estado) ? eleger_avisador(app) : false;
    const auto token = ler_token(estado);
    if (!token) {
        ciclo.sou_avisador = false;
        return;
    }
    const Resposta resposta = pedir_avisos(*estado.cliente, *token, ciclo.agora, ciclo.cursor_chat);
    // Signed out, or in again, while the answer was on its way: it belongs to a session that
    // is gone, and the next cycle starts over for the one held now.
    if (ler_token(estado) != token) return;
    auto saida = ciclo_avisos(std::move(ciclo), resposta, sou_avisador, prefs_de(estado),
                              [&] { return janela_em_foco(app, parar); });
    ciclo = std::move(saida.ciclo);
    // Stopped while asking for focus: the answer is unknown, so nothing goes out.
    if (parar.stop_requested()) return;
    if (saida.verificar_sessao) verificar_sessao(app);
    // Checked again where the badge is set: a sign-out clears the token before it hands the
    // badge's reset to the main thread, so a count that passes here is always cleared after.
    app.no_principal(
        [&app, &estado, token = *token, contagem = saida.contagem, avisos = std::move(saida.avisos)] {
            if (ler_token(estado) != token) return;
            if (contagem) mostrar_contagem_no_principal(app, *contagem);
            for (const auto& aviso : avisos) notificar_aviso(app, aviso.titulo, aviso.corpo, aviso.som);
        });
}

}  // namespace

void tarefa_avisos(plataforma::Aplicacao& app, const std::stop_token& parar, PrazosAvisos prazos) {
    auto& estado = app.estado<Estado>();
    if (!dormir(prazos.inicio, parar)) return;
    CicloAvisos ciclo;
    for (;;) {
        rodar_ciclo(app, estado, ciclo, parar);
        // One wake-up is kept while a cycle runs; it ends this wait at once.
        const bool acordou = estado.acordar_avisos.esperar(prazos.espera, parar);
        if (parar.stop_requested()) return;
        if (acordou && !dormir(prazos.apos_despertar, parar)) return;
    }
}

void lancar_tarefa_avisos(plataforma::Aplicacao& app, PrazosAvisos prazos) {
    app.tarefas().lancar_longa(
        [&app, prazos](const std::stop_token& parar) { tarefa_avisos(app, parar, prazos); });
}

}  // namespace velkora
