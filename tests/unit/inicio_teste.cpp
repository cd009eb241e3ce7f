/*
 * Tests start-up navigation: the local entry-page addresses, each flavour's start address on the
 * service, the remember_token cookie and its expiry, and the functions that clear the session,
 * write the cookie and move the main window. Window tests run on AppTeste, whose test webview
 * records each operation as a line in registro. The expected vectors therefore fix both what
 * happens and in which order. ir_para_inicio hands its work to the main thread, so those tests
 * call f.app.processar() before checking.
 */
#include "janela/inicio.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_app.hpp"
#include "lib/contexto.hpp"
#include "platform/webview.hpp"

namespace velkora {
namespace {

using namespace std::chrono;
using plataforma::Cookie;
using plataforma::Url;
using unidade::AppTeste;
using unidade::JanelaInicial;
using V = std::vector<std::string>;

// The service base address; start addresses and cookie hosts below are built by appending paths to
// it.
const std::string B = config::BASE;
// A fixed remember token; the tests only check that it comes back unchanged as the cookie value.
const std::string kToken = "1234567_42_0123456789abcdef0123456789abcdef";

TEST(Inicio, enderecos_locais) {
    EXPECT_EQ(url_local("index.html").texto(), "velkora://localhost/index.html");
    EXPECT_EQ(url_local("").texto(), "velkora://localhost/");
    EXPECT_EQ(url_local("css/a.css").texto(), "velkora://localhost/css/a.css");
    const struct {
        const char* motivo;
        const char* texto;
    } casos[] = {
        {"", "velkora://localhost/index.html?motivo="},
        {"saiu", "velkora://localhost/index.html?motivo=saiu"},
        {"expirou", "velkora://localhost/index.html?motivo=expirou"},
        {"offline", "velkora://localhost/index.html?motivo=offline"},
        {"erro", "velkora://localhost/index.html?motivo=erro"},
    };
    for (const auto& c : casos) {
        auto u = endereco_entrada(c.motivo);
        EXPECT_EQ(u.texto(), c.texto);
        EXPECT_EQ(u.esquema(), "velkora");
        EXPECT_EQ(u.host(), "localhost");
        EXPECT_EQ(u.caminho(), "/index.html");
    }
}

// Each flavour opens its own path under the service base, with Pro and Auto adding app and menu
// query parameters. Every start address must also be recognised by eh_do_servico.
TEST(Inicio, endereco_de_inicio_de_cada_sabor) {
    const struct {
        Sabor sabor;
        std::string texto;
    } casos[] = {
        {Sabor::Painel, B + "browse/"},
        {Sabor::Pro, B + "browse/?app=pro&menu=quillory-pro"},
        {Sabor::Auto, B + "browse/?app=auto&menu=studio-criativo"},
        {Sabor::Tandrel, B + "tandro/"},
    };
    for (const auto& c : casos) {
        auto u = endereco_inicio(c.sabor);
        EXPECT_EQ(u.texto(), c.texto);
        EXPECT_TRUE(eh_do_servico(u)) << c.texto;
    }
}

// Builds a UTC time point from a calendar day plus hours, minutes and optional nanoseconds, so
// expected expiries can be written as dates.
system_clock::time_point instante(year_month_day dia, hours h, minutes m, nanoseconds ns = {}) {
    return sys_days{dia} + h + m + ns;
}

// The expiry is the given instant plus 3650 days, with time of day and nanoseconds kept, not ten
// calendar years. In the first case two leap days fall in the next ten years, so 3650 days lands
// two days short of the same day ten years on. The second case crosses three leap days and lands
// three short.
TEST(Inicio, expiracao_e_3650_dias_mesma_hora) {
    const struct {
        system_clock::time_point agora;
        system_clock::time_point esperado;
    } casos[] = {
        {instante(2025y / 1 / 1, 0h, 0min), instante(2034y / 12 / 30, 0h, 0min)},
        {instante(2024y / 2 / 28, 10h, 15min), instante(2034y / 2 / 25, 10h, 15min)},
        {instante(2024y / 2 / 29, 23h, 59min, 999'999'000ns),
         instante(2034y / 2 / 26, 23h, 59min, 999'999'000ns)},
    };
    for (const auto& c : casos) EXPECT_EQ(expiracao_cookie(c.agora), c.esperado);
}

// Under https the domain gets a leading dot and the cookie is Secure. Under http, for an IP or a
// name alike, the cookie takes the bare host and is not Secure. Name, path "/", expiry, HttpOnly
// and SameSite=Lax are the same for every start address.
TEST(Inicio, cookie_lembrar_segue_o_esquema_do_inicio) {
    const auto agora = instante(2025y / 1 / 1, 0h, 0min);
    const struct {
        std::string inicio;
        std::string dominio;
        bool seguro;
    } casos[] = {
        {"https://velkora.com.br/tandro/", ".velkora.com.br", true},
        {"https://www.velkora.com.br/browse/", ".www.velkora.com.br", true},
        {B + "tandro/", "127.0.0.1", false},
        {"http://velkora.com.br/tandro/", "velkora.com.br", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.inicio);
        auto c_ = cookie_lembrar(*Url::analisar(c.inicio), kToken, agora);
        EXPECT_EQ(c_.nome, "remember_token");
        EXPECT_EQ(c_.valor, kToken);
        EXPECT_EQ(c_.dominio, c.dominio);
        EXPECT_EQ(c_.caminho, "/");
        EXPECT_EQ(c_.expira, instante(2034y / 12 / 30, 0h, 0min));
        EXPECT_EQ(c_.seguro, c.seguro);
        EXPECT_TRUE(c_.http_only);
        EXPECT_EQ(c_.same_site, Cookie::SameSite::Lax);
    }
}

// Fixture with a main window. The webview log is emptied first so AppTeste's own setup never shows
// in the expected sequences; inicio is the address ir_para_inicio opens for the flavour the
// fixture runs as.
class InicioJanela : public ::testing::Test {
protected:
    void SetUp() override { wv().registro.clear(); }
    plataforma::teste::WebViewTeste& wv() { return f.webview(); }
    AppTeste f{JanelaInicial::Principal};
    const std::string inicio = B + "tandro/";
};

// PHPSESSID is deleted for the host and for its dot-prefixed form before remember_token is written
// and the page loaded, and the exact order is asserted. The expiry is bounded by clock readings
// taken before and after the call, because the function reads the clock itself.
TEST_F(InicioJanela, apaga_sessao_grava_cookie_e_navega_nessa_ordem) {
    const auto antes = system_clock::now();
    gravar_cookies_e_navegar(f.app, *Url::analisar(inicio), kToken);
    const auto depois = system_clock::now();
    const V esperado = {"apagar PHPSESSID 127.0.0.1", "apagar PHPSESSID .127.0.0.1", "gravar remember_token",
                        "navegar " + inicio};
    EXPECT_EQ(wv().registro, esperado);
    ASSERT_EQ(wv().cookies_gravados.size(), 1u);
    const auto& c = wv().cookies_gravados[0];
    EXPECT_EQ(c.valor, kToken);
    EXPECT_EQ(c.dominio, "127.0.0.1");
    EXPECT_FALSE(c.seguro);
    ASSERT_TRUE(c.expira);
    EXPECT_GE(*c.expira, antes + days(3650));
    EXPECT_LE(*c.expira, depois + days(3650));
}

// respostas_gravar gives the test webview one success flag per write attempt. A failed write is
// tried once more and no further, and navigation follows either way. The answers left over show
// how many attempts ran: {false,false,true} leaves the third unused, and {true,false} stops after
// the first.
TEST_F(InicioJanela, gravacao_tenta_uma_vez_mais_e_sempre_navega) {
    const struct {
        std::deque<bool> respostas;
        V gravacoes;
        std::size_t gravados;
        std::size_t sobra;
    } casos[] = {
        {{false, true}, {"gravar remember_token (falhou)", "gravar remember_token"}, 1, 0},
        {{false, false}, {"gravar remember_token (falhou)", "gravar remember_token (falhou)"}, 0, 0},
        {{false, false, true}, {"gravar remember_token (falhou)", "gravar remember_token (falhou)"}, 0, 1},
        {{true, false}, {"gravar remember_token"}, 1, 1},
    };
    for (const auto& c : casos) {
        wv().registro.clear();
        wv().cookies_gravados.clear();
        wv().respostas_gravar = c.respostas;
        gravar_cookies_e_navegar(f.app, *Url::analisar(inicio), kToken);
        V esperado = {"apagar PHPSESSID 127.0.0.1", "apagar PHPSESSID .127.0.0.1"};
        esperado.insert(esperado.end(), c.gravacoes.begin(), c.gravacoes.end());
        esperado.push_back("navegar " + inicio);
        EXPECT_EQ(wv().registro, esperado);
        EXPECT_EQ(wv().cookies_gravados.size(), c.gravados);
        EXPECT_EQ(wv().respostas_gravar.size(), c.sobra);
    }
}

// With no main window every entry point does nothing. The popup's webview and window logs stay
// empty even after processar runs any queued work.
TEST(InicioSemJanela, nada_acontece_sem_a_janela_principal) {
    AppTeste f;
    auto& popup = f.criar_janela("popup-1");
    popup.webview_teste().registro.clear();
    gravar_cookies_e_navegar(f.app, endereco_inicio(Sabor::Tandrel), kToken);
    navegar_principal(f.app, endereco_entrada("x").texto());
    limpar_e_navegar(f.app, endereco_entrada("x").texto());
    f.estado->token.definir(kToken);
    ir_para_inicio(f.app);
    voltar_para_entrada(f.app, "saiu");
    f.app.processar();
    EXPECT_TRUE(popup.webview_teste().registro.empty());
    EXPECT_TRUE(popup.registro.empty());
}

// Without a stored token the queued work goes to the entry page with an empty reason and writes no
// cookie.
TEST_F(InicioJanela, ir_para_inicio_sem_token_mostra_a_entrada) {
    ir_para_inicio(f.app);
    EXPECT_TRUE(wv().registro.empty());  // handed to the main thread
    f.app.processar();
    EXPECT_EQ(wv().registro, V{"navegar velkora://localhost/index.html?motivo="});
    EXPECT_TRUE(wv().cookies_gravados.empty());
}

// With a token in estado, the queued work runs the same sequence as gravar_cookies_e_navegar and
// ends on the flavour's start address.
TEST_F(InicioJanela, ir_para_inicio_com_token_grava_e_abre_o_inicio_do_sabor) {
    f.estado->token.definir(kToken);
    ir_para_inicio(f.app);
    EXPECT_TRUE(wv().registro.empty());
    f.app.processar();
    const V esperado = {"apagar PHPSESSID 127.0.0.1", "apagar PHPSESSID .127.0.0.1", "gravar remember_token",
                        "navegar " + inicio};
    EXPECT_EQ(wv().registro, esperado);
    ASSERT_EQ(wv().cookies_gravados.size(), 1u);
    EXPECT_EQ(wv().cookies_gravados[0].valor, kToken);
}

// The countdown set to 3 survives, and the window logs nothing; only the webview navigates.
TEST_F(InicioJanela, mostrar_entrada_so_navega) {
    f.principal().definir_contagem(3);
    f.principal().registro.clear();
    mostrar_entrada(f.app, "offline");
    f.app.processar();
    EXPECT_EQ(wv().registro, V{"navegar velkora://localhost/index.html?motivo=offline"});
    EXPECT_TRUE(f.principal().registro.empty());
    EXPECT_EQ(f.principal().contagem, 3);
}

// voltar_para_entrada clears the webview's data, which drops the stored cookie, and then
// navigates. It also clears the window's countdown, and the window's last log line records that.
TEST_F(InicioJanela, voltar_para_entrada_limpa_dados_e_contagem_e_navega) {
    f.estado->token.definir(kToken);
    wv().cookies_gravados.push_back(Cookie{.nome = "remember_token"});
    f.principal().definir_contagem(7);
    f.principal().registro.clear();
    voltar_para_entrada(f.app, "");
    f.app.processar();
    EXPECT_EQ(wv().registro, (V{"limpar", "navegar velkora://localhost/index.html?motivo="}));
    EXPECT_TRUE(wv().cookies_gravados.empty());
    EXPECT_FALSE(f.principal().contagem.has_value());
    ASSERT_FALSE(f.principal().registro.empty());
    EXPECT_EQ(f.principal().registro.back(), "contagem nenhuma");
    // The session itself belongs to the caller.
    EXPECT_EQ(f.estado->token.copia(), kToken);
}

}  // namespace
}  // namespace velkora
