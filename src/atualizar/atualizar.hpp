#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "lib/contexto.hpp"
#include "platform/aplicacao.hpp"
#include "platform/atualizador.hpp"

namespace velkora {

inline constexpr const char* kAtualizadorIndisponivel = "Atualizador indisponível.";
inline constexpr const char* kNaoProcurou = "Não foi possível procurar atualizações agora.";
inline constexpr const char* kNaoBaixou = "Não foi possível baixar a atualização.";

// What pages and the user hear about a release that is ready.
struct AtualizacaoPronta {
    std::string versao;
    std::string notas;

    nlohmann::json para_json() const { return {{"versao", versao}, {"notas", notas}}; }
    friend bool operator==(const AtualizacaoPronta&, const AtualizacaoPronta&) = default;
};

// From the periodic task a failed check is only "no update".
enum class RelatarErros { Nao, Sim };

// One of three outcomes: no update, a release ready, or an error text.
struct ResultadoVerificacao {
    enum class Tipo { Nada, Pronta, Erro };
    Tipo tipo = Tipo::Nada;
    AtualizacaoPronta pronta;
    std::string erro;
};

// The updater's settings: the compiled ones, the running version and the shared client.
// The composition root builds the updater from them and registers it in the state
// registry as a plataforma::Atualizador; without one every check is unavailable.
// Any thread.
Resultado<plataforma::ConfigAtualizador> config_atualizador(const Contexto& ctx,
                                                            std::shared_ptr<plataforma::ClienteHttp> cliente);

// The one update flow: answers a pending update at once; otherwise checks (one at a
// time in the process), downloads and verifies, keeps the package pending, tells the
// pages and the user. Never installs. Blocks: worker threads only.
ResultadoVerificacao verificar_atualizacao(plataforma::Aplicacao& app, RelatarErros relatar);

struct PrazosAtualizacao {
    std::chrono::milliseconds primeira{std::chrono::seconds(20)};
    std::chrono::milliseconds pausa{std::chrono::seconds(7200)};
};

// The periodic task: a check shortly after start, then one every pause, none while an
// update is pending. Ends on a stop request.
// Its own long-lived worker.
void tarefa_atualizar(plataforma::Aplicacao& app, const std::stop_token& parar,
                      PrazosAtualizacao prazos = {});
// Spawns tarefa_atualizar on its own long-lived worker.
// Any thread.
void lancar_tarefa_atualizar(plataforma::Aplicacao& app);

// The menu and tray item: starts one check on the task runtime and returns at once;
// the outcome reaches the user as a notification.
// Any thread.
void atualizar_pela_bandeja(plataforma::Aplicacao& app);

// Takes the pending update out and installs it. No value taken: none was pending.
// Holds the lock of the pending update during the install when asked (the quit path).
enum class TravaDuranteInstalacao { Nao, Sim };
// A worker, or the main thread on the quit path; it blocks while installing.
std::optional<Resultado<void>> instalar_pendente(plataforma::Aplicacao& app, TravaDuranteInstalacao trava);

// Registers the flow behind the page commands `atualizacao_verificar` and
// `atualizacao_instalar` (GanchosAtualizacao).
// Main thread, in the setup step.
void ligar_atualizacao(plataforma::Aplicacao& app);

}  // namespace velkora
