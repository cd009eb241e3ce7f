/*
 * Builds the platform shell from the generated context and the command line, sets single-instance,
 * navigation, window-geometry, restart, login-start and drawing behaviour plus the menu, command
 * and window handlers, then runs the event loop and ends the process with its exit code. Setup
 * that needs the running application happens inside the configurar callback: registering the
 * context, creating the one HTTP client, registering the updater and starting the notices and
 * update tasks. Test options only change the automation hook, the notices loop's first wait and a
 * pause when quitting.
 */
#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "api/api.hpp"
#include "atualizar/atualizar.hpp"
#include "atualizar/eventos_app.hpp"
#include "avisos/tarefa.hpp"
#include "bandeja/bandeja.hpp"
#include "bandeja/eventos.hpp"
#include "bandeja/menu.hpp"
#include "comandos/comandos.hpp"
#include "janela/configurar.hpp"
#include "janela/desenho.hpp"
#include "janela/guarda.hpp"
#include "janela/paginas.hpp"
#include "lib/config_plataforma.hpp"
#include "lib/contexto.hpp"
#include "platform/aplicacao.hpp"
#include "platform/atualizador.hpp"
#include "platform/construtor.hpp"
#include "platform/http.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

namespace {

// The one shared client; the process cannot run without it.
std::shared_ptr<plataforma::ClienteHttp> criar_cliente(const Contexto& ctx) {
    const auto user_agent =
        montar_user_agent(sabor_do_identificador(ctx.identificador), ctx.pacote.versao.texto());
    auto cliente = plataforma::criar_cliente_http(config_cliente(user_agent));
    // A client that cannot be built ends the process with the error text, so every return holds a
    // client.
    if (!cliente) fatal("cliente HTTP " + cliente.erro());
    return std::move(cliente).valor();
}

// Without an updater the program runs on and every check reports it unavailable.
void registrar_atualizador(plataforma::Aplicacao& app, const Contexto& ctx,
                           std::shared_ptr<plataforma::ClienteHttp> cliente) {
    auto config = config_atualizador(ctx, std::move(cliente));
    // Here and below, a failure leaves no updater registered and reports nothing.
    if (!config) return;
    auto atualizador = plataforma::criar_atualizador(std::move(config).valor());
    if (!atualizador) return;
    app.registrar(std::shared_ptr<plataforma::Atualizador>(std::move(atualizador).valor()));
}

}  // namespace

void run(int argc, char** argv, const OpcoesTeste& teste) {
    std::vector<std::string> args(argv, argv + argc);
    const bool oculto = varrer_oculto(args);

    auto contexto = std::make_shared<Contexto>(gerar_contexto());
    auto config = config_plataforma(*contexto);
    config.automacao = teste.automacao;
    auto shell = plataforma::novo_construtor(std::move(config), args);
    shell->instancia_unica(ao_segunda_instancia);
    shell->guarda(ao_navegar);
    shell->geometria({".window-state.json"});
    // A restart runs the same arguments less "--oculto": {prog, --oculto, -x} restarts as {prog,
    // -x}.
    shell->processo({argumentos_reinicio(args)});
    // The login entry passes "--oculto", which varrer_oculto then finds at start-up.
    shell->iniciar_com_sistema({{"--oculto"}});
    shell->desenho(decidir_aceleracao);

    PrazosAvisos prazos_avisos;
    // Only the first wait is replaced; the other deadlines keep the PrazosAvisos defaults.
    if (teste.inicio_avisos) prazos_avisos.inicio = *teste.inicio_avisos;
    auto avisos = [prazos_avisos](plataforma::Aplicacao& app) { lancar_tarefa_avisos(app, prazos_avisos); };
    shell->configurar([oculto, contexto, avisos](plataforma::Aplicacao& app) {
        app.registrar(contexto);
        auto cliente = criar_cliente(*contexto);
        registrar_atualizador(app, *contexto, cliente);
        ligar_atualizacao(app);
        return configurar(app, oculto, std::move(cliente),
                          {.criar_bandeja = criar_bandeja, .tarefas = {avisos, lancar_tarefa_atualizar}});
    });
    shell->ao_evento_menu(ao_evento_menu);
    shell->ao_comando(ao_comando);
    shell->ao_evento_janela(ao_evento_janela);

    auto eventos = [pausa = teste.pausa_saida](plataforma::Aplicacao& app,
                                               const plataforma::EventoApp& evento) {
        // The pause runs before the regular handler, so the exit event is held for that long.
        if (pausa && evento.tipo == plataforma::EventoApp::Tipo::Saindo) std::this_thread::sleep_for(*pausa);
        ao_evento_app(app, evento);
    };
    int codigo = shell->executar(eventos);
    std::fflush(nullptr);
    // The shell and its tasks are left for the process to reclaim: joining workers
    // that may sit in a request would only delay the exit.
    static_cast<void>(shell.release());
    // _Exit skips destructors and atexit handlers, which is why the fflush above must push
    // buffered output first.
    std::_Exit(codigo);
}

}  // namespace velkora
