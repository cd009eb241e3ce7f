/*
 * Describes the application menu as plain data and hands it to the platform to install.
 * montar_menu_app only builds the list: the flavour's name goes into the labels and the About
 * details, and the version into the About details. criar_menu_app reads the flavour from Estado
 * and the version from the Contexto package, then installs the list.
 */
#include "janela/menu_app.hpp"

#include <fmt/format.h>

#include "comandos/estado.hpp"
#include "lib/contexto.hpp"
#include "platform/janela.hpp"

namespace velkora {

// Predefined items map to platform actions. Custom items carry an id such as "recarregar" and an
// optional accelerator such as "CmdOrCtrl+R". Separators split the groups inside a submenu.
std::vector<plataforma::ItemMenu> montar_menu_app(Sabor sabor, const std::string& versao) {
    using I = plataforma::ItemMenu;
    using A = I::Acao;
    // The name is copied into a std::string once and reused in several labels.
    const std::string nome(dados(sabor).nome);

    I sobre = I::predefinido(A::Sobre, fmt::format("Sobre {0}", nome));
    // The About item also carries the rights line, the site address and the site's label.
    sobre.sobre =
        plataforma::InfoSobre{nome, versao, config::kDireitos, config::kSiteSobre, config::kRotuloSiteSobre};

    // Services, Hide others and Show all have no counterpart on these desktops.
    return {
        I::submenu(nome, {std::move(sobre), I::proprio("atualizar", "Procurar atualizações…"), I::separador(),
                          I::proprio("sair_conta", "Sair da conta…"), I::separador(),
                          I::predefinido(A::Ocultar, fmt::format("Ocultar {0}", nome)), I::separador(),
                          I::predefinido(A::Encerrar, fmt::format("Encerrar {0}", nome))}),
        I::submenu("Editar", {I::predefinido(A::Desfazer, "Desfazer"), I::predefinido(A::Refazer, "Refazer"),
                              I::separador(), I::predefinido(A::Recortar, "Recortar"),
                              I::predefinido(A::Copiar, "Copiar"), I::predefinido(A::Colar, "Colar"),
                              I::predefinido(A::SelecionarTudo, "Selecionar tudo")}),
        I::submenu("Visualizar", {I::proprio("recarregar", "Recarregar", "CmdOrCtrl+R"), I::separador(),
                                  I::proprio("zoom_real", "Tamanho real", "CmdOrCtrl+0"),
                                  I::proprio("zoom_mais", "Aumentar", "CmdOrCtrl+="),
                                  I::proprio("zoom_menos", "Diminuir", "CmdOrCtrl+-"), I::separador(),
                                  I::predefinido(A::TelaCheia, "Tela cheia")}),
        I::submenu("Ir", {I::proprio("voltar", "Voltar", "CmdOrCtrl+["),
                          I::proprio("avancar", "Avançar", "CmdOrCtrl+]"), I::separador(),
                          I::proprio("inicio", "Início", "CmdOrCtrl+Shift+H")}),
        I::submenu("Janela", {I::predefinido(A::Minimizar, "Minimizar"), I::predefinido(A::Zoom, "Zoom"),
                              I::separador(), I::predefinido(A::FecharJanela, "Fechar janela")}),
        I::submenu("Ajuda", {I::proprio("ajuda", "Falar com a Velkora")}),
    };
}

Resultado<void> criar_menu_app(plataforma::Aplicacao& app) {
    const auto sabor = app.estado<Estado>().sabor;
    // Whatever the installation returns goes back to the caller unchanged.
    return app.instalar_menu_app(montar_menu_app(sabor, app.estado<Contexto>().pacote.versao.texto()));
}

}  // namespace velkora
