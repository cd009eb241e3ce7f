#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "atualizar/eventos_app.hpp"
#include "atualizar/atualizar.hpp"
#include "avisos/tarefa.hpp"
#include "bandeja/bandeja.hpp"
#include "bandeja/eventos.hpp"
#include "bandeja/menu.hpp"
#include "comandos/comandos.hpp"
#include "janela/configurar.hpp"
#include "janela/guarda.hpp"
#include "lib/config_plataforma.hpp"
#include "lib/contexto.hpp"
#include "platform/aplicacao.hpp"

namespace velkora {

void run(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const bool oculto = varrer_oculto(args);

    auto contexto = std::make_shared<Contexto>(gerar_contexto());
    auto shell = plataforma::novo_construtor(config_plataforma(*contexto), args);
    shell->instancia_unica(ao_segunda_instancia);
    shell->guarda(ao_navegar);
    shell->geometria({".window-state.json"});
    shell->notificacoes();
    shell->abridor();
    shell->processo({argumentos_reinicio(args)});
    shell->atualizador();
    shell->iniciar_com_sistema({{"--oculto"}});

    shell->configurar([oculto, contexto](plataforma::Aplicacao& app) {
        app.registrar(contexto);
        ligar_atualizacao(app);
        return configurar(app, oculto,
                          {.criar_bandeja = criar_bandeja, .tarefas = {lancar_tarefa_avisos, lancar_tarefa_atualizar}});
    });
    shell->ao_evento_menu(ao_evento_menu);
    shell->ao_comando(ao_comando);
    shell->ao_evento_janela(ao_evento_janela);

    int codigo = shell->executar(ao_evento_app);
    std::fflush(nullptr);
    // The shell and its tasks are left for the process to reclaim: joining workers
    // that may sit in a request would only delay the exit.
    shell.release();
    std::_Exit(codigo);
}

}  // namespace velkora
