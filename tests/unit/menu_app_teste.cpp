/*
 * Tests the application menu and its installation. montar_menu_app builds six submenus whose items
 * are predefined actions, separators, or own items with an id and an optional accelerator, and the
 * flavour names the first submenu and the About data. traduzir_atalho turns accelerator texts into
 * GTK accelerator strings. configurar runs on a test application with temporary config and data
 * folders and installs menu and tray. It fails when the menu fails but carries on without tray
 * items when the tray fails.
 */
#include "janela/menu_app.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bandeja/bandeja.hpp"
#include "fixture_app.hpp"
#include "janela/configurar.hpp"
#include "lib/contexto.hpp"
#include "platform/atalho.hpp"
#include "platform/janela.hpp"
#include "platform/menu.hpp"

namespace velkora {
namespace {

using plataforma::ItemMenu;
using A = ItemMenu::Acao;
using V = std::vector<std::string>;

// One line per entry: "id texto [atalho]" for own items, "#texto" for predefined ones.
V linhas(const ItemMenu& sub) {
    V r;
    for (const auto& i : sub.itens) {
        switch (i.tipo) {
            // Separators print as ---, so the expected lists fix grouping as well as order.
            case ItemMenu::Tipo::Separador: r.push_back("---"); break;
            case ItemMenu::Tipo::Predefinido: r.push_back("#" + i.texto); break;
            default: r.push_back(i.id + " " + i.texto + (i.atalho ? " [" + *i.atalho + "]" : "")); break;
        }
    }
    return r;
}

// Titles, entries, separators and accelerators of all six submenus are compared in order, each
// submenu reported by its title on mismatch.
TEST(MenuApp, seis_submenus_com_os_textos_e_atalhos) {
    const auto menu = montar_menu_app(Sabor::Tandrel, "1.0.3");
    ASSERT_EQ(menu.size(), 6u);
    const struct {
        const char* titulo;
        V entradas;
    } esperado[] = {
        {"Velkora Tandrel",
         {"#Sobre Velkora Tandrel", "atualizar Procurar atualizações…", "---", "sair_conta Sair da conta…",
          "---", "#Ocultar Velkora Tandrel", "---", "#Encerrar Velkora Tandrel"}},
        {"Editar", {"#Desfazer", "#Refazer", "---", "#Recortar", "#Copiar", "#Colar", "#Selecionar tudo"}},
        {"Visualizar",
         {"recarregar Recarregar [CmdOrCtrl+R]", "---", "zoom_real Tamanho real [CmdOrCtrl+0]",
          "zoom_mais Aumentar [CmdOrCtrl+=]", "zoom_menos Diminuir [CmdOrCtrl+-]", "---", "#Tela cheia"}},
        {"Ir",
         {"voltar Voltar [CmdOrCtrl+[]", "avancar Avançar [CmdOrCtrl+]]", "---",
          "inicio Início [CmdOrCtrl+Shift+H]"}},
        {"Janela", {"#Minimizar", "#Zoom", "---", "#Fechar janela"}},
        {"Ajuda", {"ajuda Falar com a Velkora"}},
    };
    for (std::size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].tipo, ItemMenu::Tipo::Submenu);
        EXPECT_EQ(menu[i].texto, esperado[i].titulo);
        EXPECT_EQ(linhas(menu[i]), esperado[i].entradas) << esperado[i].titulo;
    }
    // Labels alone do not say which action fires, so the Acao of every predefined item is
    // collected across submenus in order and compared as well.
    std::vector<A> acoes;
    for (const auto& sub : menu) {
        for (const auto& i : sub.itens) {
            if (i.tipo == ItemMenu::Tipo::Predefinido) acoes.push_back(i.acao);
        }
    }
    EXPECT_EQ(acoes, (std::vector<A>{A::Sobre, A::Ocultar, A::Encerrar, A::Desfazer, A::Refazer, A::Recortar,
                                     A::Copiar, A::Colar, A::SelecionarTudo, A::TelaCheia, A::Minimizar,
                                     A::Zoom, A::FecharJanela}));
}

// With Pro the app name changes in the first title, the quit item and the About data, while the
// help submenu stays the same. The About site is the service base without its trailing slash, and
// its label is the bare host.
TEST(MenuApp, sobre_e_nomes_seguem_o_sabor) {
    const auto menu = montar_menu_app(Sabor::Pro, "1.0.3");
    EXPECT_EQ(menu[0].texto, "Quillory PRO");
    EXPECT_EQ(linhas(menu[0]).back(), "#Encerrar Quillory PRO");
    EXPECT_EQ(linhas(menu[5]), V{"ajuda Falar com a Velkora"});
    ASSERT_TRUE(menu[0].itens[0].sobre);
    const auto& sobre = *menu[0].itens[0].sobre;
    EXPECT_EQ(sobre.nome, "Quillory PRO");
    EXPECT_EQ(sobre.versao, "1.0.3");
    EXPECT_EQ(sobre.direitos, config::kDireitos);
    std::string base = config::BASE;
    EXPECT_EQ(sobre.site + "/", base);
    EXPECT_EQ(sobre.rotulo_site, "127.0.0.1");
}

// CmdOrCtrl maps to <Control>, and names are read without regard to case. Some keys get extra
// keypad or shifted alternatives, and a + right after the separator is the key itself. An empty
// text, a missing key, an unknown or doubled modifier, an unknown named key, or a multi-letter key
// gives no accelerator.
TEST(Atalhos, traduzidos_para_o_gtk) {
    const struct {
        const char* texto;
        V gtk;
    } casos[] = {
        {"CmdOrCtrl+R", {"<Control>r"}},
        {"CmdOrCtrl+0", {"<Control>0", "<Control>KP_0"}},
        {"CmdOrCtrl+=", {"<Control>equal", "<Control>plus", "<Control>KP_Add"}},
        {"CmdOrCtrl+-", {"<Control>minus", "<Control>KP_Subtract"}},
        {"CmdOrCtrl+[", {"<Control>bracketleft"}},
        {"CmdOrCtrl+]", {"<Control>bracketright"}},
        {"CmdOrCtrl+Shift+H", {"<Control><Shift>h"}},
        {"Alt+F4", {"<Alt>F4"}},
        {"CmdOrCtrl++", {"<Control>plus"}},
        {"cmdorctrl+pageup", {"<Control>Page_Up"}},
        // Texts that do not parse give no accelerator.
        {"", {}},
        {"CmdOrCtrl+", {}},
        {"Hyper+R", {}},
        {"CmdOrCtrl+Ctrl+R", {}},
        {"CmdOrCtrl+F99", {}},
        {"CmdOrCtrl+Rr", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::traduzir_atalho(c.texto), c.gtk) << c.texto;
}

// Each test gets fresh config and data folders under a temporary directory and a registered
// Contexto. passos hands configurar the real criar_bandeja, so the tray path runs.
struct Configuracao : ::testing::Test {
    unidade::PastaTemporaria pasta;
    plataforma::teste::AplicacaoTeste app;
    // The tray step as the composition root hands it in.
    const PassosFinais passos{.criar_bandeja = criar_bandeja};
    void SetUp() override {
        app.config = (pasta / "config").string();
        app.dados = (pasta / "dados").string();
        app.registrar(std::make_shared<Contexto>(gerar_contexto()));
    }
};

// On success the six-submenu menu and the tray are installed, ItensBandeja is registered, and the
// main window is left hidden.
TEST_F(Configuracao, instala_menu_e_bandeja) {
    ASSERT_TRUE(configurar(app, true, unidade::cliente_http("teste"), passos));
    ASSERT_TRUE(app.menu_app);
    EXPECT_EQ(app.menu_app->size(), 6u);
    ASSERT_TRUE(app.bandeja);
    EXPECT_NE(app.talvez_estado<ItensBandeja>(), nullptr);
    EXPECT_FALSE(app.janela("main")->visivel());
}

// The message the application reports for a menu failure comes back as configurar's error.
TEST_F(Configuracao, falha_do_menu_falha_a_configuracao) {
    app.falha_menu = "sem menu";
    auto r = configurar(app, false, unidade::cliente_http("teste"), passos);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.erro(), "sem menu");
}

// A tray failure does not fail configurar: the menu is still installed and ItensBandeja is not
// registered.
TEST_F(Configuracao, sem_bandeja_segue_sem_itens) {
    app.falha_bandeja = "sem barramento";
    ASSERT_TRUE(configurar(app, false, unidade::cliente_http("teste"), passos));
    EXPECT_TRUE(app.menu_app);
    EXPECT_EQ(app.talvez_estado<ItensBandeja>(), nullptr);
}

}  // namespace
}  // namespace velkora
