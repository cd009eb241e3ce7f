/*
 * Tests how the window, tray and second-instance handlers react, driven against the in-memory
 * application fixture. Each EventosJanela test starts with the main window open and its request
 * log cleared, fires an event through the small helpers, then checks several things: the window's
 * log and visibility, the fixture's exit code and notification list, the profile file on disk, and
 * the one-shot wake-up signal of the notices loop. A close request either ends the program or
 * hides the window, depending on the background preference, and the tray notice is sent at most
 * once per profile. Gaining focus, a released left tray click, a second instance and
 * mostrar_janela_principal each wake that loop.
 */
#include "bandeja/eventos.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comandos/perfil.hpp"
#include "fixture_app.hpp"
#include "platform/bandeja.hpp"
#include "platform/janela.hpp"

namespace velkora {
namespace {

using namespace std::chrono_literals;
using plataforma::EventoJanela;
using unidade::AppTeste;
using unidade::JanelaInicial;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs one close request and tells whether the handler kept the window open.
bool pedir_fechar(plataforma::Janela& janela) {
    // Starts false so that a handler which ignores the event reads as "let it close"; only a
    // handler that writes through the pointer in the event keeps the window open.
    bool impedir = false;
    ao_evento_janela(janela, EventoJanela{EventoJanela::Tipo::PedidoFechar, false, &impedir});
    return impedir;
}

void foco(plataforma::Janela& janela, bool focada) {
    ao_evento_janela(janela, EventoJanela{EventoJanela::Tipo::Foco, focada, nullptr});
}

// A zero wait only reports a signal already pending, and reading it uses it up, as the paired
// checks below show.
bool acordado(Estado& estado) { return estado.acordar_avisos.esperar(0ms); }

class EventosJanela : public ::testing::Test {
protected:
    // Drops whatever the main window logged while the fixture built it, so comparisons of registro
    // count only the requests made by the test's own steps.
    void SetUp() override { f.principal().registro.clear(); }
    AppTeste f{JanelaInicial::Principal};
    fs::path perfil() const { return f.estado->caminho_perfil; }
};

// The extra popup shows that another open window does not keep the program alive once closing the
// main one is allowed: exit code 0, nothing hidden, no notice and no profile write.
TEST_F(EventosJanela, fechar_sem_segundo_plano_encerra_o_programa) {
    f.estado->perfil.com([&](auto& v) { v.prefs.segundo_plano = false; });
    f.criar_janela("popup-1");
    EXPECT_FALSE(pedir_fechar(f.principal()));
    EXPECT_EQ(f.app.saida, 0);
    EXPECT_TRUE(f.principal().registro.empty());
    EXPECT_TRUE(f.app.notificacoes.empty());
    EXPECT_FALSE(fs::exists(perfil()));
    EXPECT_FALSE(f.estado->perfil.copia().avisou_bandeja);
}

// Default preferences keep running in the background, so the close is vetoed, the window hidden
// and one soundless notice sent, and the notice flag is persisted to the profile file.
TEST_F(EventosJanela, fechar_em_segundo_plano_oculta_e_avisa_uma_vez) {
    EXPECT_TRUE(pedir_fechar(f.principal()));
    EXPECT_FALSE(f.app.saida.has_value());
    EXPECT_EQ(f.principal().registro, V{"ocultar"});
    EXPECT_FALSE(f.principal().visivel());
    ASSERT_EQ(f.app.notificacoes.size(), 1u);
    EXPECT_EQ(f.app.notificacoes[0].titulo, "Velkora Tandrel continua aberto");
    EXPECT_EQ(
        f.app.notificacoes[0].corpo,
        "Os avisos seguem chegando. Para abrir de novo, clique no ícone da bandeja ou abra o app de novo.");
    EXPECT_FALSE(f.app.notificacoes[0].som.has_value());
    ASSERT_TRUE(fs::exists(perfil()));
    EXPECT_TRUE(ler_perfil(perfil().string()).avisou_bandeja);

    // The second close hides again, with no notice and no write.
    fs::remove(perfil());
    // The window is shown again so the second close acts on a visible window; the profile file was
    // removed just before, so its absence afterwards proves no second write.
    f.principal().mostrar();
    EXPECT_TRUE(pedir_fechar(f.principal()));
    EXPECT_FALSE(f.principal().visivel());
    EXPECT_EQ(f.app.notificacoes.size(), 1u);
    EXPECT_FALSE(fs::exists(perfil()));
    EXPECT_FALSE(f.app.saida.has_value());
}

// The notice title follows the flavour in Estado, not a fixed product name.
TEST_F(EventosJanela, aviso_usa_o_nome_do_sabor) {
    f.estado->sabor = Sabor::Pro;
    pedir_fechar(f.principal());
    ASSERT_EQ(f.app.notificacoes.size(), 1u);
    EXPECT_EQ(f.app.notificacoes[0].titulo, "Quillory PRO continua aberto");
}

// The flag is set only in memory, so even the first close sends nothing and writes no file.
TEST_F(EventosJanela, perfil_que_ja_avisou_nunca_avisa) {
    f.estado->perfil.com([&](auto& v) { v.avisou_bandeja = true; });
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(pedir_fechar(f.principal()));
        EXPECT_FALSE(f.principal().visivel());
    }
    EXPECT_TRUE(f.app.notificacoes.empty());
    EXPECT_FALSE(fs::exists(perfil()));
}

// Close and focus events on a window other than "main" get no veto, no hide, no notice and no
// wake-up, whatever the background preference.
TEST_F(EventosJanela, eventos_de_janela_avulsa_sao_ignorados) {
    auto& popup = f.criar_janela("popup-1");
    for (bool segundo_plano : {false, true}) {
        f.estado->perfil.com([&](auto& v) { v.prefs.segundo_plano = segundo_plano; });
        EXPECT_FALSE(pedir_fechar(popup));
        foco(popup, true);
    }
    ao_evento_janela(popup, EventoJanela{EventoJanela::Tipo::Outro, true, nullptr});
    EXPECT_FALSE(f.app.saida.has_value());
    EXPECT_TRUE(popup.registro.empty());
    EXPECT_TRUE(f.app.notificacoes.empty());
    EXPECT_FALSE(acordado(*f.estado));
    EXPECT_FALSE(f.estado->perfil.copia().avisou_bandeja);
}

// Only a Foco event whose flag is true wakes the loop; an Outro event carrying the same true flag
// does not.
TEST_F(EventosJanela, ganhar_foco_acorda_os_avisos_perder_nao) {
    foco(f.principal(), false);
    EXPECT_FALSE(acordado(*f.estado));
    ao_evento_janela(f.principal(), EventoJanela{EventoJanela::Tipo::Outro, true, nullptr});
    EXPECT_FALSE(acordado(*f.estado));
    foco(f.principal(), true);
    EXPECT_TRUE(acordado(*f.estado));
    EXPECT_FALSE(acordado(*f.estado));  // one signal, one wake-up
    EXPECT_TRUE(f.principal().registro.empty());
}

// Hidden and minimized first; the expected log fixes the order: unminimize, then show, then focus.
TEST_F(EventosJanela, mostrar_janela_principal_traz_para_frente_e_acorda) {
    f.principal().ocultar();
    f.principal().minimizada = true;
    f.principal().registro.clear();
    mostrar_janela_principal(f.app);
    EXPECT_EQ(f.principal().registro, (V{"desminimizar", "mostrar", "focar"}));
    EXPECT_TRUE(f.principal().visivel());
    EXPECT_TRUE(f.principal().em_foco());
    EXPECT_TRUE(acordado(*f.estado));
    EXPECT_FALSE(acordado(*f.estado));

    // Already in front: the same requests, and the loop is still woken.
    f.principal().registro.clear();
    // A second call on a window already in front still sends all three requests and signals again.
    mostrar_janela_principal(f.app);
    EXPECT_EQ(f.principal().registro, (V{"desminimizar", "mostrar", "focar"}));
    EXPECT_TRUE(acordado(*f.estado));
}

// Whatever the second instance's arguments (none, a hide flag, stray words), only the main window
// is raised: the popup gets no request and no new window is made.
TEST_F(EventosJanela, segunda_instancia_so_traz_a_principal) {
    f.principal().ocultar();
    f.principal().registro.clear();
    auto& popup = f.criar_janela("popup-1");
    for (const auto& args : {V{}, V{"/app/velkora", "--oculto"}, V{"/app/velkora", "x", "y"}}) {
        f.principal().registro.clear();
        ao_segunda_instancia(f.app, args, "/tmp");
        EXPECT_EQ(f.principal().registro, (V{"desminimizar", "mostrar", "focar"}));
        EXPECT_TRUE(acordado(*f.estado));
    }
    EXPECT_TRUE(popup.registro.empty());
    EXPECT_EQ(f.app.janela_teste("popup-2"), nullptr);
}

// Of the eight combinations, only a Clique of the left button in the released state raises the
// window; three log entries are the unminimize, show and focus trio.
TEST_F(EventosJanela, bandeja_so_responde_ao_clique_esquerdo_solto) {
    using E = plataforma::EventoBandeja;
    const struct {
        E evento;
        bool traz;
    } casos[] = {
        {{E::Tipo::Clique, E::Botao::Esquerdo, E::EstadoBotao::Solto}, true},
        {{E::Tipo::Clique, E::Botao::Esquerdo, E::EstadoBotao::Pressionado}, false},
        {{E::Tipo::Clique, E::Botao::Direito, E::EstadoBotao::Solto}, false},
        {{E::Tipo::Clique, E::Botao::Meio, E::EstadoBotao::Solto}, false},
        {{E::Tipo::DuploClique, E::Botao::Esquerdo, E::EstadoBotao::Solto}, false},
        {{E::Tipo::Entrou, E::Botao::Esquerdo, E::EstadoBotao::Solto}, false},
        {{E::Tipo::Moveu, E::Botao::Esquerdo, E::EstadoBotao::Solto}, false},
        {{E::Tipo::Saiu, E::Botao::Esquerdo, E::EstadoBotao::Solto}, false},
    };
    for (const auto& c : casos) {
        // Hiding and clearing before each case makes visibility and log size reflect that case
        // alone.
        f.principal().ocultar();
        f.principal().registro.clear();
        ao_clicar_bandeja(f.app, c.evento);
        EXPECT_EQ(f.principal().visivel(), c.traz);
        EXPECT_EQ(acordado(*f.estado), c.traz);
        EXPECT_EQ(f.principal().registro.size(), c.traz ? 3u : 0u);
    }
}

// With no main window at all, the wake-up is still signalled.
TEST(EventosSemJanela, mostrar_sem_janela_ainda_acorda) {
    AppTeste f;
    mostrar_janela_principal(f.app);
    EXPECT_TRUE(f.estado->acordar_avisos.esperar(0ms));
}

}  // namespace
}  // namespace velkora
