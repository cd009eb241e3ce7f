/*
 * Tests the navigation guard of the web views. caminho_bloqueado decides which paths are blocked,
 * and decidir_navegacao maps a parsed URL to a Decisao by scheme, and for the service's own
 * scheme, host and port, by path. ao_navegar returns whether the web view may go on, and acts on
 * the decision. A mailto opens outside only for a fresh press of the person's, and each press
 * opens it once. A blocked page in a popup closes that popup. In the main window, a blocked page
 * starts one background check at a time, which ends by clearing the view and loading the local
 * entry page. Frames other than the top one get only the yes or no answer.
 */
#include "janela/guarda.hpp"

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "fixture_app.hpp"
#include "lib/contexto.hpp"
#include "platform/aplicacao.hpp"
#include "sabor/sabor.hpp"

namespace velkora {
namespace {

using plataforma::Url;
using unidade::AppTeste;
using unidade::JanelaInicial;

const std::string B = config::BASE;  // http://127.0.0.1:18931/ in the unit tests

// Blocking is by case-sensitive prefix: "/login", "/logins", "/loginho" and "/login.php" are all
// blocked, while "/cadastrar" is not, because it does not start with "/cadastro". An empty path
// counts as the root; "//", nested paths and a path without the leading slash are not blocked.
TEST(Guarda, caminhos_bloqueados) {
    const struct {
        const char* caminho;
        bool bloqueado;
    } casos[] = {
        {"", true},
        {"/", true},
        {"/index.php", true},
        {"/login", true},
        {"/login/", true},
        {"/logins", true},
        {"/login.php", true},
        {"/loginho", true},
        {"/cadastro", true},
        {"/cadastro-empresa", true},
        {"/index.php/conta", false},
        {"/index.php/", false},
        {"/index.phpx", false},
        {"/cadastrar", false},
        {"/Login", false},
        {"/INDEX.PHP", false},
        {"//", false},
        {"/x/login", false},
        {"/tandro/", false},
        {"login", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(caminho_bloqueado(c.caminho), c.bloqueado) << '"' << c.caminho << '"';
}

TEST(Guarda, decisao_por_esquema_e_caminho) {
    using D = Decisao;
    // The port is taken from the configured base so the cases follow it; adding one gives a port
    // that is not the service.
    const std::string porta = std::to_string(*url_base().porta_efetiva());
    const struct {
        std::string url;
        Decisao esperada;
    } casos[] = {
        // every flavour's start page
        {B + "browse/", D::Sim},
        {B + "browse/?app=pro&menu=quillory-pro", D::Sim},
        {B + "browse/?app=auto&menu=studio-criativo", D::Sim},
        {B + "tandro/", D::Sim},
        // home, sign-in and sign-up, whatever the query or fragment
        {B, D::Bloqueado},
        {B.substr(0, B.size() - 1), D::Bloqueado},
        {B + "?x=1", D::Bloqueado},
        {B + "#login", D::Bloqueado},
        {B + "index.php", D::Bloqueado},
        {B + "index.php?r=1", D::Bloqueado},
        {B + "index.php/conta", D::Sim},
        {B + "login", D::Bloqueado},
        {B + "loginho", D::Bloqueado},
        {B + "login.php?volta=/tandro/", D::Bloqueado},
        {B + "cadastro-empresa", D::Bloqueado},
        {B + "tandro/../login", D::Bloqueado},
        {"HTTP://127.0.0.1:" + porta + "/login", D::Bloqueado},
        {B + "cadastrar", D::Sim},
        {B + "Login", D::Sim},
        {B + "conta?depois=/login", D::Sim},
        // the same host on another port or scheme is not the service
        {"http://127.0.0.1:" + std::to_string(std::stoi(porta) + 1) + "/login", D::Sim},
        {"https://127.0.0.1:" + porta + "/", D::Sim},
        {"http://127.0.0.1/", D::Sim},
        {"http://localhost:" + porta + "/login", D::Sim},
        {"https://velkora.com.br/login", D::Sim},
        {"https://example.com/", D::Sim},
        // schemes
        {"blob:" + B + "0f3a-11", D::Sim},
        {"velkora://localhost/index.html?motivo=", D::Sim},
        {"VELKORA://localhost/index.html", D::Sim},
        {"about:blank", D::Sim},
        {"mailto:contato@velkora.com.br", D::Correio},
        {"MAILTO:a@b.com", D::Correio},
        {"tel:+5511999999999", D::Nao},
        {"data:text/html,<b>x</b>", D::Nao},
        {"file:///etc/passwd", D::Nao},
        {"javascript:alert(1)", D::Nao},
        {"ftp://example.com/", D::Nao},
        {"ws://127.0.0.1:" + porta + "/", D::Nao},
    };
    for (const auto& c : casos) {
        auto url = Url::analisar(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(decidir_navegacao(*url), c.esperada) << c.url;
    }
}

class GuardaEfeitos : public ::testing::Test {
protected:
    AppTeste f{JanelaInicial::Principal};
};

// Top-frame navigations with no press behind them open nothing, start no check and queue no work
// for the main thread, since processar runs zero items.
TEST_F(GuardaEfeitos, permitidos_e_recusados_sem_efeitos) {
    auto& wv = f.webview();
    const struct {
        std::string url;
        bool permitido;
    } casos[] = {
        {B + "tandro/", true},    {"https://example.com/x", true},
        {"about:blank", true},    {"velkora://localhost/index.html", true},
        {"tel:123", false},       {"data:text/plain,x", false},
        {"file:///tmp/x", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ao_navegar(wv, c.url), c.permitido) << c.url;
    EXPECT_TRUE(f.app.abertos.empty());
    EXPECT_FALSE(f.estado->verificando.load());
    EXPECT_EQ(f.app.processar(), 0u);
}

// A mailto always answers false so the page stays where it was. It opens outside only when the
// gesture flag is true and the press is unspent, and one press is spent after a single opening.
TEST_F(GuardaEfeitos, correio_abre_fora_e_fica_onde_estava) {
    auto& wv = f.webview();
    const auto antes = wv.registro;
    const auto principal = plataforma::Quadro::Principal;
    // A script's own navigation (a timer, say) opens nothing, even with a press unspent.
    const auto toque = unidade::nova_entrada();
    EXPECT_FALSE(ao_navegar(wv, "mailto:contato@velkora.com.br?subject=Timer", principal, {false, toque}));
    EXPECT_FALSE(ao_navegar(wv, "mailto:contato@velkora.com.br?subject=Timer", principal));
    EXPECT_TRUE(f.app.abertos.empty());
    EXPECT_FALSE(ao_navegar(wv, "mailto:contato@velkora.com.br?subject=Oi", principal, {true, toque}));
    // The same click cannot open it again.
    EXPECT_FALSE(ao_navegar(wv, "mailto:contato@velkora.com.br?subject=De+novo", principal, {true, toque}));
    EXPECT_EQ(f.app.abertos, std::vector<std::string>{"mailto:contato@velkora.com.br?subject=Oi"});
    EXPECT_EQ(wv.registro, antes);
    EXPECT_FALSE(f.principal().fechada);
}

// A blocked page in a popup closes just that popup and starts no check; another popup going to an
// allowed page stays open.
TEST_F(GuardaEfeitos, bloqueado_em_janela_avulsa_fecha_a_janela) {
    auto& popup = f.criar_janela("popup-1");
    EXPECT_FALSE(ao_navegar(popup.webview(), B + "login"));
    EXPECT_TRUE(popup.fechada);
    EXPECT_FALSE(f.principal().fechada);
    EXPECT_FALSE(f.estado->verificando.load());

    auto& outra = f.criar_janela("popup-2");
    EXPECT_TRUE(ao_navegar(outra.webview(), B + "tandro/"));
    EXPECT_FALSE(outra.fechada);
}

// In a subframe, even with a fresh press, a mailto opens nothing and a blocked page neither closes
// the popup nor starts a check; only the answer changes.
TEST_F(GuardaEfeitos, moldura_so_recebe_a_resposta) {
    auto& popup = f.criar_janela("popup-1");
    const struct {
        std::string url;
        bool permitido;
    } casos[] = {
        {"mailto:contato@velkora.com.br", false},
        {B + "login", false},
        {B, false},
        {B + "cadastro-empresa", false},
        {B + "tandro/", true},
        {"https://example.com/", true},
        {"file:///etc/passwd", false},
    };
    for (auto* wv : {&f.webview(), &popup.webview_teste()}) {
        for (const auto& c : casos) {
            EXPECT_EQ(ao_navegar(*wv, c.url, plataforma::Quadro::Outro, unidade::gesto_da_pessoa()),
                      c.permitido)
                << wv->rotulo() << " " << c.url;
        }
    }
    EXPECT_TRUE(f.app.abertos.empty());
    EXPECT_FALSE(f.estado->verificando.load());
    EXPECT_FALSE(popup.fechada);
    EXPECT_EQ(f.app.processar(), 0u);
    // The same from the top frame acts as before.
    EXPECT_FALSE(ao_navegar(f.webview(), "mailto:contato@velkora.com.br", plataforma::Quadro::Principal,
                            unidade::gesto_da_pessoa()));
    EXPECT_EQ(f.app.abertos, std::vector<std::string>{"mailto:contato@velkora.com.br"});
    EXPECT_FALSE(ao_navegar(popup.webview(), B + "login", plataforma::Quadro::Principal));
    EXPECT_TRUE(popup.fechada);
}

// Holds both workers of the test double's task runtime until released, so a
// task started meanwhile waits in the queue.
class TrabalhadoresPresos {
public:
    // Both tasks wait on one shared future, so the two workers stay busy until it is set, and a
    // check launched meanwhile sits in the queue.
    explicit TrabalhadoresPresos(plataforma::Aplicacao& app) {
        auto sinal = m_soltar.get_future().share();
        for (int i = 0; i < 2; ++i) app.tarefas().lancar([sinal] { sinal.wait(); });
    }
    ~TrabalhadoresPresos() { soltar(); }
    void soltar() {
        // The flag keeps the value from being set twice; a second set_value on the promise would
        // throw std::future_error, and the destructor always calls this.
        if (!m_solto) m_soltar.set_value();
        m_solto = true;
    }

private:
    std::promise<void> m_soltar;
    bool m_solto = false;
};

// With the workers held, the check stays queued and verificando stays true, so the second blocked
// navigation is refused without starting a second check. Leaving the scope releases the workers,
// and the check then runs.
TEST_F(GuardaEfeitos, bloqueado_na_principal_inicia_uma_so_verificacao) {
    auto& wv = f.webview();
    wv.registro.clear();
    f.principal().registro.clear();
    {
        TrabalhadoresPresos presos(f.app);
        EXPECT_FALSE(ao_navegar(wv, B + "?x=1"));
        EXPECT_TRUE(f.estado->verificando.load());
        // A check is running: refused, and no second check.
        EXPECT_FALSE(ao_navegar(wv, B + "cadastro"));
        EXPECT_FALSE(f.principal().fechada);
        EXPECT_TRUE(f.app.abertos.empty());
    }
    // No token held: the check only shows the entry page, without the service.
    ASSERT_TRUE(unidade::esperar_ate([&] { return !f.estado->verificando.load(); }));
    // The check's effects on the view reach it through the main-thread queue, so processar must
    // run before the log shows the clear and the entry page with an empty motivo.
    f.app.processar();
    const std::vector<std::string> esperado = {"limpar", "navegar velkora://localhost/index.html?motivo="};
    EXPECT_EQ(wv.registro, esperado);
    EXPECT_FALSE(f.principal().fechada);

    // Once it ended, the next blocked navigation starts a new check.
    wv.registro.clear();
    EXPECT_FALSE(ao_navegar(wv, B + "index.php"));
    // The queue is drained inside the poll because the log fills only as processar runs queued
    // work.
    ASSERT_TRUE(unidade::esperar_ate([&] {
        f.app.processar();
        return !f.estado->verificando.load() && !wv.registro.empty();
    }));
    f.app.processar();
    EXPECT_EQ(wv.registro, esperado);
}

}  // namespace
}  // namespace velkora
