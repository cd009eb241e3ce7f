/*
 * Unit tests for the tray: how zoom is computed, applied and saved, the order and check marks of
 * the tray menu, creating the tray from the profile and the login entry, and what each menu event
 * does. Each test builds an AppTeste test app that records window calls, webview scripts, opened
 * links, notifications and marks. Tests drive events through ao_evento_menu, then call
 * f.app.processar() to run the work posted to the main thread before asserting. perfil_salvo reads
 * the profile back from disk, so the tests confirm that changes were written to the file and not
 * only held in memory.
 */
#include "bandeja/bandeja.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bandeja/eventos.hpp"
#include "bandeja/menu.hpp"
#include "comandos/comandos.hpp"
#include "comandos/perfil.hpp"
#include "fixture_app.hpp"
#include "janela/inicio.hpp"
#include "lib/contexto.hpp"
#include "platform/bandeja.hpp"
#include "platform/menu.hpp"

namespace velkora {
namespace {

using namespace std::chrono_literals;
using plataforma::ItemMenu;
using unidade::AppTeste;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

// A session token passed to the token store by tests that need a signed-in state; the code here
// uses it only as opaque text.
const std::string kToken = "1234567_42_0123456789abcdef0123456789abcdef";

// The tray menu as "texto" lines, "---" for separators and "[x]"/"[ ]" for check items.
V resumo(const std::vector<ItemMenu>& itens) {
    // One line per item, in menu order, so a test can compare the whole menu with a single vector
    // equality.
    V r;
    for (const auto& i : itens) {
        switch (i.tipo) {
            case ItemMenu::Tipo::Separador: r.push_back("---"); break;
            case ItemMenu::Tipo::Marcavel:
                r.push_back((i.marcado ? "[x] " : "[ ] ") + i.id + " " + i.texto);
                break;
            // Any other kind, such as a plain action item, gets no mark prefix: only the id and
            // the text.
            default: r.push_back(i.id + " " + i.texto); break;
        }
    }
    return r;
}

// Reads the profile file and parses it. An empty optional means nothing could be parsed from disk,
// so the tests assert on it before dereferencing.
std::optional<Perfil> perfil_salvo(AppTeste& f) {
    auto texto = teste::ler_bytes(f.estado->caminho_perfil);
    return perfil_de_texto(texto);
}

TEST(Zoom, passos_caem_num_decimo_dentro_dos_limites) {
    const struct {
        std::optional<double> atual;
        ModoZoom modo;
        double passo;
        double esperado;
    } casos[] = {
        {std::nullopt, ModoZoom::Passo, 0.1, 1.1}, {1.0, ModoZoom::Passo, 0.1, 1.1},
        {1.1, ModoZoom::Passo, 0.1, 1.2},          {1.9, ModoZoom::Passo, 0.1, 2.0},
        {2.0, ModoZoom::Passo, 0.1, 2.0},          {std::nullopt, ModoZoom::Passo, -0.1, 0.9},
        {0.6, ModoZoom::Passo, -0.1, 0.5},         {0.5, ModoZoom::Passo, -0.1, 0.5},
        {3.0, ModoZoom::Passo, 0.1, 2.0},          {3.0, ModoZoom::Passo, -0.1, 2.0},
        {0.1, ModoZoom::Passo, 0.1, 0.5},          {1.23, ModoZoom::Passo, 0.1, 1.3},
        {1.25, ModoZoom::Passo, 0.0, 1.3},  // a half goes away from zero
        {1.77, ModoZoom::Passo, -0.1, 1.7},        {std::nullopt, ModoZoom::Real, 0.0, 1.0},
        {3.0, ModoZoom::Real, 0.0, 1.0},           {0.5, ModoZoom::Real, 0.3, 1.0},
    };
    for (const auto& c : casos) {
        // An unset factor prints as -1, so a failing case can still be identified.
        EXPECT_DOUBLE_EQ(calcular_zoom(c.atual, c.modo, c.passo), c.esperado)
            << c.atual.value_or(-1) << " " << c.passo;
    }
}

TEST(Zoom, de_um_em_um_decimo_sem_desvio) {
    // Ten steps up land exactly on 2.0 and stay there, as the profile would store them.
    std::optional<double> z;
    // Twelve steps, so the last two hit the 2.0 ceiling. The expected value is built from
    // integers, for example i = 3 gives 13 / 10 = 1.3, which is the exact double a correctly
    // rounded step should give.
    for (int i = 1; i <= 12; ++i) {
        z = calcular_zoom(z, ModoZoom::Passo, 0.1);
        // Exact equality rather than EXPECT_DOUBLE_EQ, so any floating drift from repeated +0.1
        // fails the test.
        EXPECT_EQ(*z, std::min(10 + i, 20) / 10.0) << i;
    }
    EXPECT_EQ(*z, 2.0);
}

// One adjustment must reach three places: the webview zoom, the in-memory profile and the profile
// file.
TEST(Zoom, aplica_na_janela_e_guarda_no_perfil) {
    AppTeste f(unidade::JanelaInicial::Principal);
    f.estado->perfil.com([&](auto& v) { v.zoom = 1.0; });
    ajustar_zoom(f.app, ModoZoom::Passo, 0.1);
    EXPECT_DOUBLE_EQ(f.webview().zoom(), 1.1);
    EXPECT_EQ(f.estado->perfil.copia().zoom, 1.1);
    ASSERT_TRUE(perfil_salvo(f));
    EXPECT_EQ(perfil_salvo(f)->zoom, 1.1);

    // At the top the factor stays and the profile is still written.
    f.estado->perfil.com([&](auto& v) { v.zoom = 2.0; });
    // Deleting the file first proves that the write at the ceiling comes from this event and not
    // from the earlier call.
    fs::remove(f.estado->caminho_perfil);
    ao_evento_menu(f.app, "zoom_mais");
    EXPECT_DOUBLE_EQ(f.webview().zoom(), 2.0);
    ASSERT_TRUE(perfil_salvo(f));
    EXPECT_EQ(perfil_salvo(f)->zoom, 2.0);
}

// With no window created, zoom_real and zoom_menos still update and save the profile: a reset to
// 1.0, then 1.0 - 0.1 = 0.9.
TEST(Zoom, sem_janela_ainda_guarda) {
    AppTeste f;
    ao_evento_menu(f.app, "zoom_real");
    EXPECT_EQ(f.estado->perfil.copia().zoom, 1.0);
    ASSERT_TRUE(perfil_salvo(f));
    EXPECT_EQ(perfil_salvo(f)->zoom, 1.0);
    ao_evento_menu(f.app, "zoom_menos");
    EXPECT_EQ(perfil_salvo(f)->zoom, 0.9);
}

// Ten items, three of them separators. The flavor sets the product name on the close item. The two
// booleans set the avisos and ao_ligar marks, in that order, as the Pro call with false, true
// shows.
TEST(MenuBandeja, dez_entradas_em_ordem) {
    const V esperado = {"abrir Mostrar a janela",
                        "inicio Ir para o início",
                        "---",
                        "[x] avisos Avisos na área de trabalho",
                        "[ ] ao_ligar Abrir ao ligar o computador",
                        "---",
                        "atualizar Procurar atualizações…",
                        "sair_conta Sair da conta",
                        "---",
                        "fechar Fechar Velkora Tandrel"};
    EXPECT_EQ(resumo(montar_menu_bandeja(Sabor::Tandrel, true, false)), esperado);
    auto pro = resumo(montar_menu_bandeja(Sabor::Pro, false, true));
    EXPECT_EQ(pro[3], "[ ] avisos Avisos na área de trabalho");
    EXPECT_EQ(pro[4], "[x] ao_ligar Abrir ao ligar o computador");
    EXPECT_EQ(pro[9], "fechar Fechar Quillory PRO");
}

// criar_bandeja takes the avisos mark from the profile's notification preference and the ao_ligar
// mark from inicio_auto.
TEST(Bandeja, criada_com_nome_icone_e_marcas_do_perfil_e_da_entrada) {
    AppTeste f;
    f.estado->perfil.com([&](auto& v) { v.prefs.notificacoes = false; });
    f.app.inicio_auto = true;
    ASSERT_TRUE(criar_bandeja(f.app));
    ASSERT_TRUE(f.app.bandeja);
    const auto& b = *f.app.bandeja;
    EXPECT_EQ(b.id, "principal");
    EXPECT_EQ(b.dica, "Velkora Tandrel");
    EXPECT_EQ(b.icone, f.app.estado<Contexto>().icone_padrao);
    EXPECT_FALSE(b.menu_no_clique_esquerdo);
    EXPECT_EQ(b.menu.size(), 10u);
    EXPECT_EQ(f.app.marcas, (std::map<std::string, bool>{{"avisos", false}, {"ao_ligar", true}}));
    // A successful creation registers ItensBandeja state; the failure test checks that this state
    // is absent.
    EXPECT_NE(f.app.talvez_estado<ItensBandeja>(), nullptr);

    // The login entry removed outside the app: the mark follows when the menu opens.
    f.app.inicio_auto = false;
    ASSERT_TRUE(b.ao_abrir_menu);
    // ao_abrir_menu rereads the login entry each time the menu opens, so the mark is corrected
    // without any menu click.
    b.ao_abrir_menu(f.app);
    EXPECT_FALSE(f.app.marcas["ao_ligar"]);

    // A left click released brings the hidden window; the menu is never the answer.
    f.criar_principal();
    f.principal().ocultar();
    b.ao_evento(f.app, {plataforma::EventoBandeja::Tipo::Clique, plataforma::EventoBandeja::Botao::Esquerdo,
                        plataforma::EventoBandeja::EstadoBotao::Solto});
    EXPECT_TRUE(f.principal().visivel());
}

// falha_bandeja makes tray creation fail, so no ItensBandeja state exists. Preference changes must
// still work in that case without touching any mark.
TEST(Bandeja, falha_deixa_sem_itens_e_marcar_avisos_nao_faz_nada) {
    AppTeste f;
    f.app.falha_bandeja = "sem barramento";
    EXPECT_FALSE(criar_bandeja(f.app));
    EXPECT_EQ(f.app.talvez_estado<ItensBandeja>(), nullptr);

    // The entry page's switch still stores and saves the preference.
    ASSERT_TRUE(prefs_salvar(f.app, {{"segundo_plano", true}, {"notificacoes", false}, {"som", true}}));
    // Runs the follow-up posted to the main thread, which is where the mark would be updated if a
    // tray existed.
    f.app.processar();
    EXPECT_FALSE(f.estado->perfil.copia().prefs.notificacoes);
    ASSERT_TRUE(perfil_salvo(f));
    EXPECT_FALSE(perfil_salvo(f)->prefs.notificacoes);
    EXPECT_TRUE(f.app.marcas.empty());

    // And the tray's switches skip the marks the same way.
    ao_evento_menu(f.app, "avisos");
    ao_evento_menu(f.app, "ao_ligar");
    f.app.processar();
    EXPECT_TRUE(f.estado->perfil.copia().prefs.notificacoes);
    EXPECT_TRUE(f.app.inicio_auto);
    EXPECT_TRUE(f.app.marcas.empty());
}

// The avisos mark is still on right after prefs_salvar and turns off only once processar runs the
// posted update, so marks are changed on the main thread.
TEST(Bandeja, prefs_salvar_segue_a_marca) {
    AppTeste f;
    ASSERT_TRUE(criar_bandeja(f.app));
    ASSERT_TRUE(prefs_salvar(f.app, {{"segundo_plano", true}, {"notificacoes", false}, {"som", true}}));
    EXPECT_TRUE(f.app.marcas["avisos"]);  // carried to the main thread
    f.app.processar();
    EXPECT_FALSE(f.app.marcas["avisos"]);
}

// Each test starts with a main window, a created tray and cleared window and webview logs, so the
// assertions see only the calls made by the event under test.
class MenuEventos : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(criar_bandeja(f.app));
        f.principal().registro.clear();
        f.webview().registro.clear();
    }
    AppTeste f{unidade::JanelaInicial::Principal};
};

// Toggling avisos flips the stored preference, saves it and moves the mark. Only turning it back
// on posts a notification, and that notification has no sound.
TEST_F(MenuEventos, avisos_duas_vezes_volta_ao_inicio_com_um_aviso) {
    ao_evento_menu(f.app, "avisos");
    f.app.processar();
    EXPECT_FALSE(f.estado->perfil.copia().prefs.notificacoes);
    EXPECT_FALSE(perfil_salvo(f)->prefs.notificacoes);
    EXPECT_FALSE(f.app.marcas["avisos"]);
    EXPECT_TRUE(f.app.notificacoes.empty());

    ao_evento_menu(f.app, "avisos");
    f.app.processar();
    EXPECT_TRUE(f.estado->perfil.copia().prefs.notificacoes);
    EXPECT_TRUE(perfil_salvo(f)->prefs.notificacoes);
    EXPECT_TRUE(f.app.marcas["avisos"]);
    ASSERT_EQ(f.app.notificacoes.size(), 1u);
    EXPECT_EQ(f.app.notificacoes[0].titulo, "Avisos ligados");
    EXPECT_EQ(f.app.notificacoes[0].corpo, "As novidades aparecem aqui mesmo com a janela fechada.");
    EXPECT_FALSE(f.app.notificacoes[0].som);
}

// The toggle inverts the profile value, not the shown mark. With the mark off and the preference
// on, a click still turns the preference off, and the mark then matches it.
TEST_F(MenuEventos, avisos_segue_a_preferencia_e_nao_a_marca) {
    f.app.marcas["avisos"] = false;  // out of step with the stored preference (on)
    ao_evento_menu(f.app, "avisos");
    f.app.processar();
    EXPECT_FALSE(f.estado->perfil.copia().prefs.notificacoes);
    EXPECT_FALSE(f.app.marcas["avisos"]);
}

// Each click asks for the login entry to flip, and pedidos_inicio_auto records the requests in
// order. A successful change sends no notification.
TEST_F(MenuEventos, ao_ligar_alterna_a_entrada_de_inicio) {
    ao_evento_menu(f.app, "ao_ligar");
    EXPECT_TRUE(f.app.inicio_auto);
    EXPECT_TRUE(f.app.marcas["ao_ligar"]);
    ao_evento_menu(f.app, "ao_ligar");
    EXPECT_FALSE(f.app.inicio_auto);
    EXPECT_FALSE(f.app.marcas["ao_ligar"]);
    EXPECT_EQ(f.app.pedidos_inicio_auto, (std::vector<bool>{true, false}));
    EXPECT_TRUE(f.app.notificacoes.empty());
}

// For both starting states, a refused request leaves inicio_auto as it was. The mark, first set to
// the opposite, is reset to the real state, and exactly one notification is posted.
TEST_F(MenuEventos, ao_ligar_recusado_avisa_e_a_marca_mostra_o_estado_real) {
    for (bool real : {false, true}) {
        // Cleared on each round, so the single-notification assertion counts only this round.
        f.app.notificacoes.clear();
        f.app.inicio_auto = real;
        f.app.marcas["ao_ligar"] = !real;
        f.app.inicio_auto_recusa = true;
        ao_evento_menu(f.app, "ao_ligar");
        EXPECT_EQ(f.app.inicio_auto, real);
        EXPECT_EQ(f.app.marcas["ao_ligar"], real);
        ASSERT_EQ(f.app.notificacoes.size(), 1u);
        EXPECT_EQ(f.app.notificacoes[0].titulo, "Não deu para mudar agora");
        EXPECT_EQ(f.app.notificacoes[0].corpo, "Tente de novo em instantes.");
    }
}

// Without a token, inicio only brings the window forward in the order desminimizar, mostrar,
// focar, navigates nowhere and wakes the notices loop. With a token, it also navigates the webview
// to the flavor's start address.
TEST_F(MenuEventos, inicio_com_e_sem_sessao) {
    f.principal().ocultar();
    f.principal().registro.clear();
    ao_evento_menu(f.app, "inicio");
    f.app.processar();
    EXPECT_EQ(f.principal().registro, (V{"desminimizar", "mostrar", "focar"}));
    EXPECT_TRUE(f.webview().registro.empty());
    EXPECT_TRUE(f.estado->acordar_avisos.esperar(0ms));

    f.estado->token.definir(kToken);
    ao_evento_menu(f.app, "inicio");
    f.app.processar();
    ASSERT_FALSE(f.webview().registro.empty());
    EXPECT_EQ(f.webview().registro.back(), "navegar " + endereco_inicio(Sabor::Tandrel).texto());
}

// Each case uses a fresh app so that effects cannot carry over between ids. voltar, avancar and
// recarregar run a history script; ajuda opens the site's contact page; abrir brings the window
// forward; fechar sets exit code 0. Ids match exactly: Abrir, zoom, the empty id and an unknown id
// do nothing.
TEST_F(MenuEventos, itens_simples) {
    const struct {
        const char* id;
        V scripts;
        V abertos;
        V janela;
        std::optional<int> saida;
    } casos[] = {
        {"voltar", {"history.back()"}, {}, {}, {}},
        {"avancar", {"history.forward()"}, {}, {}, {}},
        {"recarregar", {"location.reload()"}, {}, {}, {}},
        {"ajuda", {}, {std::string(config::BASE) + "contato/"}, {}, {}},
        {"abrir", {}, {}, {"desminimizar", "mostrar", "focar"}, {}},
        {"fechar", {}, {}, {}, 0},
        {"Abrir", {}, {}, {}, {}},
        {"zoom", {}, {}, {}, {}},
        {"", {}, {}, {}, {}},
        {"futuro_item", {}, {}, {}, {}},
    };
    for (const auto& c : casos) {
        AppTeste g(unidade::JanelaInicial::Principal);
        ASSERT_TRUE(criar_bandeja(g.app));
        g.principal().registro.clear();
        g.webview().registro.clear();
        ao_evento_menu(g.app, c.id);
        g.app.processar();
        EXPECT_EQ(g.webview().scripts, c.scripts) << c.id;
        EXPECT_EQ(g.app.abertos, c.abertos) << c.id;
        EXPECT_EQ(g.principal().registro, c.janela) << c.id;
        EXPECT_TRUE(g.webview().registro.empty()) << c.id;
        EXPECT_EQ(g.app.saida, c.saida) << c.id;
        // None of these items writes the profile.
        EXPECT_FALSE(fs::exists(g.estado->caminho_perfil)) << c.id;
        EXPECT_TRUE(g.app.notificacoes.empty()) << c.id;
    }
}

// With no main window, the script and window items are ignored and none of them creates the
// window.
TEST(MenuSemJanela, scripts_e_janela_nao_fazem_nada) {
    AppTeste g;
    for (const char* id : {"voltar", "avancar", "recarregar", "abrir", "inicio"}) ao_evento_menu(g.app, id);
    g.app.processar();
    EXPECT_EQ(g.app.janela("main"), nullptr);
    // Showing the window still wakes the notices loop, window or not.
    EXPECT_TRUE(g.estado->acordar_avisos.esperar(0ms));
}

// sair_conta runs the sign-out as a task, so the test polls processar for up to 20 seconds until
// the webview log shows a navigation carrying motivo=saiu.
TEST_F(MenuEventos, sair_conta_roda_a_saida_numa_tarefa) {
    { std::ofstream(f.estado->caminho_sessao) << kToken; }
    ao_evento_menu(f.app, "sair_conta");
    // The sign-out ends on the entry page with "saiu", whatever the service answered.
    EXPECT_TRUE(unidade::esperar_ate(
        [&] {
            f.app.processar();
            for (const auto& r : f.webview().registro) {
                if (r.find("motivo=saiu") != std::string::npos) return true;
            }
            return false;
        },
        20s));
    EXPECT_FALSE(fs::exists(f.estado->caminho_sessao));
}

}  // namespace
}  // namespace velkora
