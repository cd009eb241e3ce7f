#include "janela/popups.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_app.hpp"
#include "janela/paginas.hpp"
#include "lib/contexto.hpp"
#include "platform/janela.hpp"
#include "platform/webview.hpp"

namespace velkora {
namespace {

using plataforma::CaracteristicasJanela;
using plataforma::Url;
using unidade::AppTeste;

const std::string B = config::BASE;  // http://127.0.0.1:18931/ in the unit tests

TEST(Popups, decisao_por_endereco) {
    using D = DestinoJanela;
    const std::string porta = std::to_string(*url_base().porta_efetiva());
    const struct {
        std::string url;
        DestinoJanela esperado;
    } casos[] = {
        {"about:blank", D::Popup},
        {"about:srcdoc", D::Popup},
        {"blob:" + B + "0f3a-11", D::Popup},
        // the service, its sign-in page included (the guard closes that one)
        {B + "tandro/", D::Popup},
        {B + "p/relatorio?id=3", D::Popup},
        {B + "login", D::Popup},
        // secure pages of the outside hosts and of their subdomains
        {"https://facebook.com/dialog/oauth", D::Popup},
        {"https://www.facebook.com/", D::Popup},
        {"https://m.youtube.com/watch?v=x", D::Popup},
        {"https://accounts.google.com/o/oauth2/auth", D::Popup},
        {"https://WWW.LinkedIn.com/", D::Popup},
        {"https://instagram.com:8443/", D::Popup},
        {"https://a.b.tiktok.com/", D::Popup},
        // a host that only ends with a listed name, or contains one
        {"https://notfacebook.com/", D::Fora},
        {"https://facebook.com.exemplo.io/", D::Fora},
        {"https://google.co/", D::Fora},
        // not secure, or another scheme
        {"http://facebook.com/", D::Fora},
        {"http://www.youtube.com/", D::Fora},
        {"https://example.com/", D::Fora},
        {"http://127.0.0.1:" + std::to_string(std::stoi(porta) + 1) + "/tandro/", D::Fora},
        {"mailto:contato@velkora.com.br", D::Fora},
        {"tel:+5511999999999", D::Fora},
        {"ftp://facebook.com/", D::Fora},
        {"data:text/html,<b>x</b>", D::Fora},
        {"file:///etc/passwd", D::Fora},
        {"javascript:alert(1)", D::Fora},
    };
    for (const auto& c : casos) {
        auto url = Url::analisar(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(decidir_pedido_janela(*url), c.esperado) << c.url;
    }
}

TEST(Popups, so_o_usuario_abre_e_poucas_de_cada_vez) {
    using D = DestinoJanela;
    const struct {
        std::string url;
        bool do_usuario;
        std::size_t abertas;
        DestinoJanela esperado;
    } casos[] = {
        // the user's requests keep the address's answer while there is room
        {"about:blank", true, 0, D::Popup},
        {B + "tandro/", true, kMaximoPopups - 1, D::Popup},
        {"https://www.facebook.com/", true, 3, D::Popup},
        {"https://example.com/", true, 0, D::Fora},
        {"mailto:contato@velkora.com.br", true, 0, D::Fora},
        {"tel:+5511999999999", true, 0, D::Fora},
        // a full house refuses pop-ups, not the default application
        {"about:blank", true, kMaximoPopups, D::Nenhum},
        {B + "tandro/", true, kMaximoPopups + 5, D::Nenhum},
        {"https://example.com/", true, kMaximoPopups, D::Fora},
        // a script on its own opens nothing, wherever it points
        {"about:blank", false, 0, D::Nenhum},
        {B + "tandro/", false, 0, D::Nenhum},
        {"https://www.facebook.com/", false, 0, D::Nenhum},
        {"https://example.com/", false, 0, D::Nenhum},
        {"mailto:contato@velkora.com.br", false, 0, D::Nenhum},
    };
    for (const auto& c : casos) {
        auto url = Url::analisar(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(atender_pedido_janela(*url, c.do_usuario, c.abertas), c.esperado)
            << c.url << " " << c.do_usuario << " " << c.abertas;
    }
}

// Tells the test when the shell's side of a request was released.
struct OrigemContada final : plataforma::OrigemJanela {};

// A request the page's user made (a click on the page, each one a new press).
CaracteristicasJanela do_usuario(CaracteristicasJanela c = {}) {
    c.gesto = unidade::gesto_da_pessoa();
    return c;
}

class PopupsEfeitos : public ::testing::Test {
protected:
    AppTeste f{unidade::JanelaInicial::Principal};
    plataforma::teste::JanelaTeste& janela(plataforma::Janela* j) { return *f.app.janela_teste(j->rotulo()); }
};

TEST_F(PopupsEfeitos, pedido_do_servico_abre_janela_numerada_e_ligada) {
    const auto n = contador_janelas.load();
    CaracteristicasJanela c;
    c.posicao = std::pair{120, 80};
    c.tamanho = std::pair{520, 380};
    auto origem = std::make_shared<OrigemContada>();
    c.origem = origem;
    auto* j = f.webview().pedir_janela("", do_usuario(c));
    ASSERT_NE(j, nullptr);
    auto& popup = janela(j);
    EXPECT_EQ(popup.rotulo(), "janela-" + std::to_string(n));
    EXPECT_EQ(popup.titulo(), "Velkora Tandrel");
    EXPECT_EQ(popup.webview().url(), "about:blank");
    EXPECT_EQ(popup.config.origem, origem);
    EXPECT_EQ(popup.config.posicao, (std::pair{120, 80}));
    EXPECT_EQ(popup.config.largura, 520);
    EXPECT_EQ(popup.config.altura, 380);
    EXPECT_EQ(popup.config.user_agent, montar_user_agent(Sabor::Tandrel, config::kVersao));
    // No page script, no load or media handler: only title, downloads and new windows.
    EXPECT_TRUE(popup.config.scripts_topo.empty());
    EXPECT_FALSE(popup.config.ao_carregar);
    EXPECT_FALSE(popup.config.ao_pedir_midia);
    EXPECT_TRUE(popup.config.ao_baixar);
    EXPECT_TRUE(f.app.abertos.empty());

    // The title follows the page; a blank one leaves it.
    popup.config.ao_mudar_titulo(popup.webview(), " \n ");
    EXPECT_EQ(popup.titulo(), "Velkora Tandrel");
    popup.config.ao_mudar_titulo(popup.webview(), "  Relatório  ");
    EXPECT_EQ(popup.titulo(), "Relatório");

    // Without the requested geometry the shell's own defaults stay.
    popup.fechar();
    auto* outra = f.webview().pedir_janela(B + "tandro/ata/7", do_usuario());
    ASSERT_NE(outra, nullptr);
    EXPECT_EQ(outra->rotulo(), "janela-" + std::to_string(n + 1));
    EXPECT_FALSE(janela(outra).config.posicao);
    EXPECT_TRUE(janela(outra).config.centralizada);
    EXPECT_EQ(janela(outra).config.largura, plataforma::ConfigJanela{}.largura);
}

TEST_F(PopupsEfeitos, janela_que_nao_se_constroi_vai_ao_navegador_e_gasta_o_numero) {
    const auto n = contador_janelas.load();
    // The shell refuses a second window with a label in use.
    f.criar_janela("janela-" + std::to_string(n));
    EXPECT_EQ(f.webview().pedir_janela(B + "tandro/", do_usuario()), nullptr);
    EXPECT_EQ(f.app.abertos, std::vector<std::string>{B + "tandro/"});
    auto* j = f.webview().pedir_janela("about:blank", do_usuario());
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->rotulo(), "janela-" + std::to_string(n + 1));
}

TEST_F(PopupsEfeitos, pedidos_recusados) {
    const auto n = contador_janelas.load();
    const struct {
        const char* url;
        const char* aberto;  // null: nothing opens
    } casos[] = {
        {"https://example.com/x", "https://example.com/x"},
        {"http://facebook.com/", "http://facebook.com/"},
        {"https://notfacebook.com/", "https://notfacebook.com/"},
        {"mailto:contato@velkora.com.br", "mailto:contato@velkora.com.br"},
        {"tel:+5511999999999", nullptr},
        {"ftp://example.com/", nullptr},
        {"data:text/html,x", nullptr},
        {"não é um endereço", nullptr},
    };
    for (const auto& c : casos) {
        f.app.abertos.clear();
        // Each case on its own, past the launches of the one before.
        if (auto* feitos = f.app.talvez_estado<Lancamentos>()) *feitos = {};
        std::weak_ptr<OrigemContada> solta;
        {
            auto origem = std::make_shared<OrigemContada>();
            solta = origem;
            CaracteristicasJanela car;
            car.origem = std::move(origem);
            EXPECT_EQ(f.webview().pedir_janela(c.url, do_usuario(std::move(car))), nullptr) << c.url;
        }
        EXPECT_TRUE(solta.expired()) << c.url;
        EXPECT_EQ(f.app.abertos, c.aberto ? std::vector<std::string>{c.aberto} : std::vector<std::string>{})
            << c.url;
    }
    // Requests that open nothing take no number.
    EXPECT_EQ(contador_janelas.load(), n);
}

TEST_F(PopupsEfeitos, janela_avulsa_nunca_abre_outra) {
    auto* j = f.webview().pedir_janela("about:blank", do_usuario());
    ASSERT_NE(j, nullptr);
    const auto n = contador_janelas.load();
    auto& popup = janela(j);
    for (const std::string& url :
         {B + "tandro/", std::string("https://www.youtube.com/"), std::string("about:blank")}) {
        f.app.abertos.clear();
        EXPECT_EQ(popup.webview_teste().pedir_janela(url, do_usuario()), nullptr) << url;
        EXPECT_EQ(f.app.abertos, url.starts_with("about:") ? std::vector<std::string>{} : std::vector{url});
        // Without the user, not even the default application.
        f.app.abertos.clear();
        EXPECT_EQ(popup.webview_teste().pedir_janela(url, {}), nullptr) << url;
        EXPECT_TRUE(f.app.abertos.empty()) << url;
    }
    EXPECT_EQ(contador_janelas.load(), n);
}

TEST_F(PopupsEfeitos, pedido_sem_o_usuario_nada_abre) {
    const auto n = contador_janelas.load();
    for (const std::string& url :
         {std::string(""), B + "tandro/", std::string("https://www.youtube.com/"),
          std::string("https://example.com/"), std::string("mailto:contato@velkora.com.br")}) {
        std::weak_ptr<OrigemContada> solta;
        {
            auto origem = std::make_shared<OrigemContada>();
            solta = origem;
            CaracteristicasJanela car;
            car.origem = std::move(origem);
            EXPECT_EQ(f.webview().pedir_janela(url, std::move(car)), nullptr) << url;
        }
        EXPECT_TRUE(solta.expired()) << url;
    }
    EXPECT_TRUE(f.app.abertos.empty());
    EXPECT_EQ(f.app.janela("janela-" + std::to_string(n)), nullptr);
    EXPECT_EQ(contador_janelas.load(), n);
}

TEST_F(PopupsEfeitos, um_clique_abre_uma_so_aplicacao_de_fora) {
    auto* j = f.webview().pedir_janela("about:blank", do_usuario());
    ASSERT_NE(j, nullptr);
    auto& popup = janela(j);
    // One click's window.open calls, in the main window and in a pop-up: the first outside
    // address opens, the rest nothing.
    for (auto* wv : {&f.webview(), &popup.webview_teste()}) {
        CaracteristicasJanela car;
        car.gesto = unidade::gesto_da_pessoa();
        for (int i = 0; i < 5; ++i) {
            const std::string url = "https://example.com/" + wv->rotulo() + "/" + std::to_string(i);
            EXPECT_EQ(wv->pedir_janela(url, car), nullptr) << url;
        }
        // The click still opens a pop-up of the service where one may open.
        if (wv == &f.webview()) {
            EXPECT_NE(wv->pedir_janela(B + "tandro/", car), nullptr);
        }
    }
    EXPECT_EQ(f.app.abertos, (std::vector<std::string>{"https://example.com/main/0",
                                                       "https://example.com/" + popup.rotulo() + "/0"}));
}

TEST_F(PopupsEfeitos, no_maximo_oito_abertas_e_a_que_fecha_libera_lugar) {
    std::vector<plataforma::Janela*> popups;
    for (std::size_t i = 0; i < kMaximoPopups; ++i) {
        auto* j = f.webview().pedir_janela("about:blank", do_usuario());
        ASSERT_NE(j, nullptr) << i;
        popups.push_back(j);
    }
    const auto n = contador_janelas.load();
    EXPECT_EQ(f.webview().pedir_janela(B + "tandro/", do_usuario()), nullptr);
    // Refused silently: no browser instead, no number taken.
    EXPECT_TRUE(f.app.abertos.empty());
    EXPECT_EQ(contador_janelas.load(), n);
    // Outside addresses still reach the browser.
    EXPECT_EQ(f.webview().pedir_janela("https://example.com/", do_usuario()), nullptr);
    EXPECT_EQ(f.app.abertos, std::vector<std::string>{"https://example.com/"});

    popups[3]->fechar();
    auto* outra = f.webview().pedir_janela(B + "tandro/", do_usuario());
    ASSERT_NE(outra, nullptr);
    EXPECT_EQ(outra->rotulo(), "janela-" + std::to_string(n));
    EXPECT_EQ(f.webview().pedir_janela("about:blank", do_usuario()), nullptr);
}

}  // namespace
}  // namespace velkora
