/*
 * Builds the program's shared state and main window once at start-up. configurar reads the profile
 * file and the session token from the app's config and data folders into a new Estado, registers
 * it with the window hooks, then creates the main window and the app menu, and finally runs the
 * tray and task steps handed in. criar_janela_principal looks up the Estado and Contexto already
 * registered in the app, so it needs configurar's registration first. mostrar_janela_principal
 * brings the window forward and signals the notices loop through that same Estado.
 */
#include "janela/configurar.hpp"

#include <filesystem>

#include "comandos/estado.hpp"
#include "comandos/ganchos.hpp"
#include "comandos/perfil.hpp"
#include "comandos/sessao.hpp"
#include "janela/downloads.hpp"
#include "janela/inicio.hpp"
#include "janela/menu_app.hpp"
#include "janela/paginas.hpp"
#include "janela/popups.hpp"
#include "janela/script_inicial.hpp"
#include "lib/contexto.hpp"
#include "platform/janela.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

// A failed folder lookup, window or menu stops the setup and returns its error at once. A tray
// failure is ignored, and the tasks run only after the window and menu exist.
Resultado<void> configurar(plataforma::Aplicacao& app, bool oculto,
                           std::shared_ptr<plataforma::ClienteHttp> cliente, const PassosFinais& passos) {
    const auto& ctx = app.estado<Contexto>();
    const Sabor sabor = sabor_do_identificador(ctx.identificador);

    auto pasta_config = app.pasta_config();
    if (!pasta_config) return erro(pasta_config.erro());
    auto pasta_dados = app.pasta_dados();
    if (!pasta_dados) return erro(pasta_dados.erro());

    auto estado = std::make_shared<Estado>();
    estado->caminho_perfil = (std::filesystem::path(*pasta_config) / "perfil.json").string();
    // The profile that was read and the flag saying the file was unreadable are stored separately,
    // so the state keeps both.
    auto leitura = ler_arquivo_perfil(estado->caminho_perfil);
    estado->perfil.definir(std::move(leitura.perfil));
    estado->perfil_ilegivel = leitura.ilegivel;
    estado->caminho_sessao = (std::filesystem::path(*pasta_dados) / "sessao").string();
    // A missing file, bytes that are not UTF-8 or a malformed token all leave the token empty,
    // because ler_sessao returns none for each.
    estado->token.definir(ler_sessao(estado->caminho_sessao));
    estado->cliente = std::move(cliente);
    estado->sabor = sabor;
    // This registration must come before the window is created, since criar_janela_principal looks
    // Estado up in the app.
    app.registrar(estado);
    ligar_janela(app);

    if (auto r = criar_janela_principal(app, oculto); !r) return r;
    if (auto r = criar_menu_app(app); !r) return r;
    // Without a tray the program runs on; the check marks are then skipped.
    if (passos.criar_bandeja) (void)passos.criar_bandeja(app);

    for (const auto& tarefa : passos.tarefas) tarefa(app);
    return {};
}

Resultado<void> criar_janela_principal(plataforma::Aplicacao& app, bool oculto) {
    auto& estado = app.estado<Estado>();
    const Sabor sabor = estado.sabor;
    const std::string versao = app.estado<Contexto>().pacote.versao.texto();

    plataforma::ConfigJanela c;
    c.rotulo = plataforma::janela_principal();
    c.url = url_local("index.html").texto();
    c.titulo = std::string(dados(sabor).nome);
    c.largura = 1440;
    c.altura = 900;
    c.minimo = std::pair{960, 600};
    c.centralizada = true;
    c.visivel = !oculto;
    c.user_agent = montar_user_agent(sabor, versao);
    c.scripts_topo = {script_inicial(sabor, versao)};
    c.ao_carregar = ao_carregar_pagina;
    c.ao_mudar_titulo = ao_mudar_titulo;
    c.ao_pedir_midia = ao_pedir_midia;
    c.ao_pedir_janela = ao_pedir_janela;
    c.ao_baixar = ao_baixar;
    c.ao_cair_processo = ao_cair_processo;
    auto janela = app.criar_janela(std::move(c));
    if (!janela) return erro(janela.erro());

    // The stored zoom goes in as it is: clamping and rounding belong to the menu items.
    const auto zoom = estado.perfil.com([](const Perfil& p) { return p.zoom; });
    // Only a stored zoom is applied; with none, no zoom call is made on the webview.
    if (zoom) (*janela)->webview().definir_zoom(*zoom);
    return {};
}

void ligar_janela(plataforma::Aplicacao& app) {
    app.registrar(std::make_shared<GanchosJanela>(GanchosJanela{
        .mostrar_entrada = mostrar_entrada,
        .voltar_para_entrada = voltar_para_entrada,
        .ir_para_inicio = ir_para_inicio,
        .abrir_fora = abrir_fora,
    }));
}

void mostrar_janela_principal(plataforma::Aplicacao& app) {
    // With no main window, the show and focus steps are skipped, but the notices loop is still
    // woken below.
    if (auto* janela = app.janela(plataforma::janela_principal())) {
        janela->desminimizar();
        janela->mostrar();
        janela->focar();
    }
    app.estado<Estado>().acordar_avisos.sinalizar();
}

}  // namespace velkora
