/*
 * Runs the update flow. A check asks the registered Atualizador for a release, downloads it, keeps
 * it as the pending update in Estado and tells the pages and the user. Installing is a separate
 * step that takes the pending update out. A process-wide atomic flag admits one check at a time,
 * and a pending update short-circuits every later check. The periodic task, the tray item and the
 * page hook all go through verificar_atualizacao, while instalar_pendente serves the page hook and
 * the quit path.
 */
#include "atualizar/atualizar.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "avisos/notificar.hpp"
#include "comandos/estado.hpp"
#include "comandos/ganchos.hpp"
#include "lib/contexto.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

namespace {

// One check at a time in the whole process; not part of Estado.
std::atomic<bool> verificando_atualizacao{false};

// Reads under the pending update's lock and copies out only the version and the notes, so the
// downloaded package stays in Estado; absent notes become an empty string.
std::optional<AtualizacaoPronta> pendente(Estado& estado) {
    return estado.atualizacao_pendente.com([](const std::optional<AtualizacaoBaixada>& valor) {
        if (!valor) return std::optional<AtualizacaoPronta>();
        return std::optional(
            AtualizacaoPronta{valor->lancamento.versao, valor->lancamento.notas.value_or("")});
    });
}

ResultadoVerificacao nada() { return {}; }
ResultadoVerificacao pronta(AtualizacaoPronta p) {
    return {ResultadoVerificacao::Tipo::Pronta, std::move(p), {}};
}
ResultadoVerificacao falha(std::string texto) {
    return {ResultadoVerificacao::Tipo::Erro, {}, std::move(texto)};
}

// False when a stop was asked before the time ran out.
bool dormir(const std::stop_token& parar, std::chrono::milliseconds quanto) {
    // The predicate is always false, so the stop_token overload of wait_for returns only on
    // timeout or on a stop request; the local mutex exists only to give that wait something to
    // lock.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock trava(m);
    cv.wait_for(trava, parar, quanto, [] { return false; });
    return !parar.stop_requested();
}

}  // namespace

Resultado<plataforma::ConfigAtualizador> config_atualizador(
    const Contexto& ctx, std::shared_ptr<plataforma::ClienteHttp> cliente) {
    plataforma::ConfigAtualizador config;
    auto it = ctx.plugins.find("updater");
    if (it == ctx.plugins.end() || !it->is_object()) return erro("sem configuração do atualizador");
    const auto& u = *it;
    if (u.contains("endpoints") && u["endpoints"].is_array() && !u["endpoints"].empty() &&
        u["endpoints"][0].is_string()) {
        config.endpoint = u["endpoints"][0].get<std::string>();
    }
    if (u.contains("pubkey") && u["pubkey"].is_string())
        config.chave_publica = u["pubkey"].get<std::string>();
    config.versao_atual = ctx.pacote.versao.texto();
    config.identificador = ctx.identificador;
    config.programa = "velkora-" + std::string(dados(sabor_do_identificador(ctx.identificador)).id);
    config.cliente = std::move(cliente);
    return config;
}

ResultadoVerificacao verificar_atualizacao(plataforma::Aplicacao& app, RelatarErros relatar) {
    auto& estado = app.estado<Estado>();
    // A pending update is answered before touching the flag, so repeated requests do not contend
    // with a running check.
    if (auto p = pendente(estado)) return pronta(std::move(*p));

    // exchange returns the previous value: a caller arriving while another check runs gets Nada at
    // once, not that check's outcome.
    if (verificando_atualizacao.exchange(true)) return nada();
    // The destructor clears the flag on every return below, early failures included.
    struct Liberar {
        ~Liberar() { verificando_atualizacao = false; }
    } liberar;
    // A check that ended between the two steps above has left its update: answer that.
    if (auto p = pendente(estado)) return pronta(std::move(*p));

    auto* atualizador = app.talvez_estado<plataforma::Atualizador>();
    if (!atualizador) return falha(kAtualizadorIndisponivel);
    // Two layers: an outer failure means no check could be made (reported only when relatar is
    // Sim), while an inner empty value means no newer release.
    auto lancamento = atualizador->verificar();
    if (!lancamento) return relatar == RelatarErros::Sim ? falha(kNaoProcurou) : nada();
    if (!*lancamento) return nada();
    auto pacote = atualizador->baixar(**lancamento);
    // A failed download is reported as an error whatever relatar says.
    if (!pacote) return falha(kNaoBaixou);

    // The version and notes are copied here because the next line moves the release into Estado.
    AtualizacaoPronta p{(*lancamento)->versao, (*lancamento)->notas.value_or("")};
    estado.atualizacao_pendente.definir(AtualizacaoBaixada{std::move(**lancamento), std::move(*pacote)});
    // The event is posted to the main thread with its payload captured by value; app is captured
    // by reference and must outlive the posted call.
    app.no_principal([&app, carga = p.para_json()] { app.emitir_evento("atualizacao-pronta", carga); });
    notificar(app, fmt::format("{0} {1} pronto", dados(estado.sabor).nome, p.versao),
              "A versão nova entra quando você fechar o app.");
    return pronta(std::move(p));
}

void tarefa_atualizar(plataforma::Aplicacao& app, const std::stop_token& parar, PrazosAtualizacao prazos) {
    // The first check waits prazos.primeira (20 s by default); a stop during that wait ends the
    // task before any check.
    if (!dormir(parar, prazos.primeira)) return;
    auto& estado = app.estado<Estado>();
    for (;;) {
        // Skipping the call while an update is pending keeps the task from even touching the flag
        // until the update is installed.
        const bool ha_pendente = estado.atualizacao_pendente.com([](const auto& v) { return v.has_value(); });
        // Every outcome is left for the next round.
        if (!ha_pendente) (void)verificar_atualizacao(app, RelatarErros::Nao);
        if (!dormir(parar, prazos.pausa)) return;
    }
}

void atualizar_pela_bandeja(plataforma::Aplicacao& app) {
    // Runs on the task runtime so the tray caller returns at once; app is captured by reference.
    app.tarefas().lancar([&app] {
        auto r = verificar_atualizacao(app, RelatarErros::Sim);
        switch (r.tipo) {
            case ResultadoVerificacao::Tipo::Nada:
                notificar(app, "Tudo em dia", "Você já está na versão mais nova.");
                break;
            case ResultadoVerificacao::Tipo::Erro:
                notificar(app, "Não deu para procurar agora", r.erro);
                break;
            case ResultadoVerificacao::Tipo::Pronta:
                // A fresh download has notified already; a pending one says nothing more.
                break;
        }
    });
}

std::optional<Resultado<void>> instalar_pendente(plataforma::Aplicacao& app, TravaDuranteInstalacao manter) {
    auto* estado = app.talvez_estado<Estado>();
    if (!estado) return std::nullopt;
    auto* atualizador = app.talvez_estado<plataforma::Atualizador>();
    // The updater is looked up before the take, so a missing updater still consumes the pending
    // update and yields an error.
    auto instalar =
        [atualizador](std::optional<AtualizacaoBaixada> tomada) -> std::optional<Resultado<void>> {
        if (!tomada) return std::nullopt;
        if (!atualizador) return Resultado<void>(erro(kAtualizadorIndisponivel));
        return atualizador->instalar(tomada->lancamento, tomada->pacote);
    };
    // Leaves none behind, so a second install finds nothing and returns none.
    auto tomar = [](std::optional<AtualizacaoBaixada>& valor) { return std::exchange(valor, std::nullopt); };
    // The quit path is the one install made with the lock held: no check can hand in another
    // update while the bundle is being replaced.
    if (manter == TravaDuranteInstalacao::Sim) {
        // Here the install runs inside com(), under the lock; with Nao the update is taken under
        // the lock and installed after it is released.
        return estado->atualizacao_pendente.com([&](auto& valor) { return instalar(tomar(valor)); });
    }
    return instalar(estado->atualizacao_pendente.com(tomar));
}

void lancar_tarefa_atualizar(plataforma::Aplicacao& app) {
    app.tarefas().lancar_longa([&app](const std::stop_token& parar) { tarefa_atualizar(app, parar); });
}

void ligar_atualizacao(plataforma::Aplicacao& app) {
    // The page receives version and notes when ready, an error on Erro, and JSON null when there
    // is nothing.
    auto verificar = [](plataforma::Aplicacao& a) -> Resultado<nlohmann::json> {
        auto r = verificar_atualizacao(a, RelatarErros::Sim);
        switch (r.tipo) {
            case ResultadoVerificacao::Tipo::Pronta: return r.pronta.para_json();
            case ResultadoVerificacao::Tipo::Erro: return erro(r.erro);
            case ResultadoVerificacao::Tipo::Nada: break;
        }
        return nlohmann::json(nullptr);
    };
    auto instalar = [](plataforma::Aplicacao& a) {
        return instalar_pendente(a, TravaDuranteInstalacao::Nao);
    };
    app.registrar(std::make_shared<GanchosAtualizacao>(GanchosAtualizacao{verificar, instalar}));
}

}  // namespace velkora
