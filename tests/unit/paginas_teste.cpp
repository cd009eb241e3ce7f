/*
 * Tests page-level behaviour of the windows. It covers the user agent per flavour, opening outside
 * addresses with abrir_fora under decidir_lancamento's limits, and the service-page flag set on
 * load start. It also covers microphone and camera answers, title updates, and recovery after the
 * web process dies. Window tests build an AppTeste whose test webview logs navigations in
 * registro. There navegar starts a pending load, and tests set confirmada as the committed
 * document. Other tests call the pure deciding functions directly with a fixed instant.
 */
#include "janela/paginas.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_app.hpp"
#include "lib/contexto.hpp"
#include "platform/webview.hpp"

namespace velkora {
namespace {

using plataforma::EventoCarga;
using plataforma::RespostaMidia;
using plataforma::TipoMidia;
using plataforma::Url;
using unidade::AppTeste;
using unidade::JanelaInicial;

const std::string B = config::BASE;
// Fixed browser user-agent text that every flavour's user agent starts with.
const std::string kSafari =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.0 Safari/605.1.15";

// montar_user_agent appends a space, VelkoraApp/, the version verbatim, a space and the lower-case
// flavour name in parentheses.
TEST(UserAgent, texto_exato_de_cada_sabor) {
    ASSERT_EQ(kSafari.size(), 117u);
    const struct {
        Sabor sabor;
        const char* versao;
        std::string esperado;
    } casos[] = {
        {Sabor::Painel, "1.0.3", kSafari + " VelkoraApp/1.0.3 (painel)"},
        {Sabor::Pro, "1.0.3", kSafari + " VelkoraApp/1.0.3 (pro)"},
        {Sabor::Auto, "2.10.0-beta.1", kSafari + " VelkoraApp/2.10.0-beta.1 (auto)"},
        {Sabor::Tandrel, "1.0.3", kSafari + " VelkoraApp/1.0.3 (tandrel)"},
    };
    for (const auto& c : casos) EXPECT_EQ(montar_user_agent(c.sabor, c.versao), c.esperado);
    // Worked length: 117 + 1 + 11 for "VelkoraApp/" + 5 for the version + 1 + 8 for "(painel)"
    // makes 143.
    EXPECT_EQ(montar_user_agent(Sabor::Painel, "1.0.3").size(), 143u);
}

// The main window's config uses the build's own version and the Tandrel flavour.
TEST(UserAgent, janela_principal_usa_o_texto_do_build) {
    AppTeste f(JanelaInicial::Principal);
    EXPECT_EQ(f.principal().config.user_agent, kSafari + " VelkoraApp/" + config::kVersao + " (tandrel)");
}

// Only http, https and mailto reach the opener, in normalised form with scheme and host
// lower-cased. file, data, javascript, tel, ftp, about and the app's own velkora scheme open
// nothing. Each case uses a new AplicacaoTeste, so no case inherits a spent press or an earlier
// launch.
TEST(AbrirFora, so_http_https_e_mailto) {
    const struct {
        const char* url;
        const char* aberto;  // null: nothing opens
    } casos[] = {
        {"https://velkora.com.br/contato/", "https://velkora.com.br/contato/"},
        {"http://example.com/a?b=1#c", "http://example.com/a?b=1#c"},
        {"HTTPS://Example.com/", "https://example.com/"},
        {"mailto:contato@velkora.com.br", "mailto:contato@velkora.com.br"},
        {"tel:+551199", nullptr},
        {"file:///etc/hosts", nullptr},
        {"ftp://example.com/x", nullptr},
        {"data:text/html,x", nullptr},
        {"javascript:alert(1)", nullptr},
        {"velkora://localhost/index.html", nullptr},
        {"about:blank", nullptr},
    };
    for (const auto& c : casos) {
        plataforma::teste::AplicacaoTeste app;
        auto url = Url::analisar(c.url);
        ASSERT_TRUE(url) << c.url;
        abrir_fora(app, *url, unidade::gesto_da_pessoa());
        if (c.aberto) {
            EXPECT_EQ(app.abertos, std::vector<std::string>{c.aberto}) << c.url;
        } else {
            EXPECT_TRUE(app.abertos.empty()) << c.url;
        }
    }
}

// For mailto only to, cc, bcc, in-reply-to, subject and body are kept. Names are matched after
// percent-decoding and without regard to case, then written in lower case, and a bare name gains
// "=". The fragment is dropped. Values are re-encoded so ; & # ? = + cannot split them, header
// values lose CR and LF, and the body's breaks become CR LF. An address hiding a ? or a line break
// is refused.
TEST(AbrirFora, correio_so_leva_campos_de_correio) {
    const struct {
        const char* url;
        const char* aberto;  // none: nothing is launched
    } casos[] = {
        {"mailto:a@b.com?subject=Oi&body=Tudo%20bem", "mailto:a@b.com?subject=Oi&body=Tudo%20bem"},
        {"mailto:a@b.com?to=c@d.com&cc=e@f.com&bcc=g@h.com&in-reply-to=%3C1@b.com%3E",
         "mailto:a@b.com?to=c@d.com&cc=e@f.com&bcc=g@h.com&in-reply-to=%3C1@b.com%3E"},
        {"mailto:a@b.com,c@d.com?subject=Ol%C3%A1", "mailto:a@b.com,c@d.com?subject=Ol%C3%A1"},
        {"mailto:a@b.com?attach=/etc/passwd", "mailto:a@b.com"},
        {"mailto:a@b.com?subject=Oi&attach=/home/ana/.ssh/id_rsa&body=x", "mailto:a@b.com?subject=Oi&body=x"},
        {"mailto:a@b.com?subject=Oi&ATTACHMENT=file:///etc/passwd", "mailto:a@b.com?subject=Oi"},
        {"mailto:a@b.com?Attach=a&attachment=b&aTTach=c", "mailto:a@b.com"},
        // a mail client that honours insert reads a local file into the body
        {"mailto:a@b.com?insert=/home/ana/.ssh/id_rsa", "mailto:a@b.com"},
        {"mailto:a@b.com?body=oi&INSERT=/etc/passwd&Insert=x", "mailto:a@b.com?body=oi"},
        // the fragment goes, and whatever a client would read in it
        {"mailto:a@b.com?subject=Oi#&attach=/etc/passwd", "mailto:a@b.com?subject=Oi"},
        {"mailto:a@b.com?attach=x#attach=y", "mailto:a@b.com"},
        {"mailto:a@b.com#?attach=/etc/passwd", "mailto:a@b.com"},
        // a percent-encoded name is the same name to a mail client, either way; kept names
        // come out as they are spelt here
        {"mailto:a@b.com?%61ttach=/etc/passwd&cc=c@d.com", "mailto:a@b.com?cc=c@d.com"},
        {"mailto:a@b.com?%69nsert=/etc/passwd&%73ubject=Oi", "mailto:a@b.com?subject=Oi"},
        {"mailto:a@b.com?In-Reply-To=x&SUBJECT=y&Body=z", "mailto:a@b.com?in-reply-to=x&subject=y&body=z"},
        {"mailto:a@b.com?attach", "mailto:a@b.com"},
        // unknown names go, those that only look alike included
        {"mailto:a@b.com?attached=1&xattach=2&body=attach=3", "mailto:a@b.com?body=attach%3D3"},
        {"mailto:a@b.com?x-mailer=1&reply-to=e@f.com&from=g@h.com&subject=%26attach%3D1",
         "mailto:a@b.com?subject=%26attach%3D1"},
        {"mailto:a@b.com?sub%20ject=1&to%00=2&=3&&body", "mailto:a@b.com?body="},
        {"mailto:a@b.com", "mailto:a@b.com"},
        // a value holds no separator a client could split on: ";", "&", "#", "?", "=", "+"
        {"mailto:a@b.c?subject=x;attach=/etc/passwd;body=y",
         "mailto:a@b.c?subject=x%3Battach%3D%2Fetc%2Fpasswd%3Bbody%3Dy"},
        {"mailto:a@b.c?subject=a%26b%23c%3Fd+e", "mailto:a@b.c?subject=a%26b%23c%3Fd%2Be"},
        // no line break in a header field, so none starts a header of its own
        {"mailto:a@b.c?subject=x%0D%0AAttach:%20/etc/passwd&body=y",
         "mailto:a@b.c?subject=xAttach%3A%20%2Fetc%2Fpasswd&body=y"},
        {"mailto:a@b.c?to=c@d.e%0D%0ABcc:%20other@x&cc=e@f.g%0ABcc:%20q@x",
         "mailto:a@b.c?to=c@d.eBcc%3A%20other@x&cc=e@f.gBcc%3A%20q@x"},
        {"mailto:a@b.c?in-reply-to=%3Cx%3E%0DBcc:q@x&bcc=%0A",
         "mailto:a@b.c?in-reply-to=%3Cx%3EBcc%3Aq@x&bcc="},
        // the body keeps its lines, each break as CR LF
        {"mailto:a@b.c?body=um%0Adois%0D%0Atr%C3%AAs%0Dquatro%0A%0A",
         "mailto:a@b.c?body=um%0D%0Adois%0D%0Atr%C3%AAs%0D%0Aquatro%0D%0A%0D%0A"},
        // a query, or a line, hidden in the address: refused
        {"mailto:a@b.c%3Fattach%3D%2Fetc%2Fpasswd", nullptr},
        {"mailto:a@b.c%3f?subject=x", nullptr},
        {"mailto:a@b.c%0ABcc:q@x", nullptr},
        {"mailto:a@b.c%0D?body=x", nullptr},
        {"mailto:a%26b@c.d%3B%23e", "mailto:a%26b@c.d%3B%23e"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        plataforma::teste::AplicacaoTeste app;
        auto url = Url::analisar(c.url);
        ASSERT_TRUE(url);
        const auto gesto = unidade::gesto_da_pessoa();
        abrir_fora(app, *url, gesto);
        if (c.aberto) {
            EXPECT_EQ(app.abertos, std::vector<std::string>{c.aberto});
        } else {
            EXPECT_TRUE(app.abertos.empty());
            // A refusal spends nothing: the same press still opens a plain address.
            abrir_fora(app, *Url::analisar("mailto:a@b.c"), gesto);
            EXPECT_EQ(app.abertos, std::vector<std::string>{"mailto:a@b.c"});
        }
    }
}

// Checks run in this order. First, a user press with a nonzero serial at most five seconds old is
// needed, else SemGesto. Second, its serial must be above serial_gasto, else GestoGasto. Last,
// fewer than three launches may fall in the last ten seconds, else Demais. A launch exactly ten
// seconds old no longer counts, while 9999 ms does.
TEST(Lancamento, toque_recente_nao_gasto_e_poucos_de_cada_vez) {
    using L = Lancamento;
    using namespace std::chrono_literals;
    // Press and launch times are placed by subtracting each case's ages from this one instant.
    const Instante t = std::chrono::steady_clock::now();
    const struct {
        const char* caso;
        bool do_usuario;
        std::uint64_t serial;
        std::chrono::milliseconds idade;  // of the press
        std::uint64_t gasto;
        std::vector<std::chrono::milliseconds> antes;  // ages of the launches so far
        Lancamento esperado;
    } casos[] = {
        {"primeiro clique", true, 1, 0ms, 0, {}, L::Abrir},
        {"clique novo", true, 7, 300ms, 6, {4s}, L::Abrir},
        {"toque no limite", true, 7, 5000ms, 0, {}, L::Abrir},
        // the person is not behind it: a timer, a script on its own, no press yet, an old press
        {"sem palavra do toolkit", false, 7, 0ms, 0, {}, L::SemGesto},
        {"nenhum toque ainda", true, 0, 0ms, 0, {}, L::SemGesto},
        {"toque velho", true, 7, 5001ms, 0, {}, L::SemGesto},
        {"sem palavra, com tudo gasto", false, 7, 0ms, 7, {1s, 2s, 3s}, L::SemGesto},
        // one press, one application
        {"toque gasto", true, 7, 0ms, 7, {}, L::GestoGasto},
        {"toque mais velho que o gasto", true, 6, 0ms, 7, {}, L::GestoGasto},
        {"gasto e cheio", true, 7, 0ms, 7, {1s, 2s, 3s}, L::GestoGasto},
        // three in any ten seconds
        {"tres em dez segundos", true, 8, 0ms, 7, {9999ms, 5s, 1s}, L::Demais},
        {"tres juntos", true, 8, 0ms, 7, {0ms, 0ms, 0ms}, L::Demais},
        {"o mais velho saiu da janela", true, 8, 0ms, 7, {10s, 5s, 1s}, L::Abrir},
        {"velhos nao contam", true, 8, 0ms, 7, {30s, 20s, 11s, 2s, 1s}, L::Abrir},
    };
    for (const auto& c : casos) {
        Lancamentos feitos;
        feitos.serial_gasto = c.gasto;
        for (auto idade : c.antes) feitos.vezes.push_back(t - idade);
        // The gesture carries the toolkit's user flag and the press: its serial and its time.
        const plataforma::Gesto gesto{c.do_usuario, {c.serial, t - c.idade}};
        EXPECT_EQ(decidir_lancamento(gesto, feitos, t), c.esperado) << c.caso;
    }
}

// The refused tel address spends nothing, so example.com/1 opens with that press. /2 and the
// mailto then find it spent, and an empty gesture or one not from the user opens nothing. With
// fresh presses the mailto and /5 open. /6 is refused because /1, the mailto and /5 already fall
// within ten seconds.
TEST(AbrirFora, um_clique_abre_um_e_tres_a_cada_dez_segundos) {
    plataforma::teste::AplicacaoTeste app;
    auto url = [](const char* texto) { return *Url::analisar(texto); };
    const auto gesto = unidade::gesto_da_pessoa();
    // What opens nothing spends nothing: the press still opens the next address, once.
    abrir_fora(app, url("tel:+551199"), gesto);
    abrir_fora(app, url("https://example.com/1"), gesto);
    abrir_fora(app, url("https://example.com/2"), gesto);
    abrir_fora(app, url("mailto:a@b.com"), gesto);
    abrir_fora(app, url("https://example.com/3"), {});
    abrir_fora(app, url("https://example.com/4"), {false, unidade::nova_entrada()});
    EXPECT_EQ(app.abertos, std::vector<std::string>{"https://example.com/1"});
    for (const char* endereco : {"mailto:a@b.com", "https://example.com/5", "https://example.com/6"})
        abrir_fora(app, url(endereco), unidade::gesto_da_pessoa());
    EXPECT_EQ(app.abertos,
              (std::vector<std::string>{"https://example.com/1", "mailto:a@b.com", "https://example.com/5"}));
}

// Only EventoCarga::Inicio updates pagina_do_servico. The flag is true when the address has the
// service base's scheme, host and effective port. It is false for any other address, including
// https on the same port, the next port, or text that does not parse. Fim events leave the flag as
// it was, whatever their address.
TEST(PaginaDoServico, so_o_inicio_de_carga_muda_a_marca) {
    AppTeste f(JanelaInicial::Principal);
    auto& wv = f.webview();
    // Effective port of the service base, used to build same-host addresses that differ only in
    // scheme or port.
    const std::string porta = std::to_string(*url_base().porta_efetiva());
    const struct {
        EventoCarga evento;
        std::string url;
        bool marca;
    } passos[] = {
        {EventoCarga::Inicio, "velkora://localhost/index.html", false},
        {EventoCarga::Inicio, B + "tandro/", true},
        {EventoCarga::Fim, "velkora://localhost/index.html", true},
        {EventoCarga::Fim, "https://example.com/", true},
        {EventoCarga::Inicio, B + "browse/?app=pro#x", true},
        {EventoCarga::Inicio, "https://127.0.0.1:" + porta + "/tandro/", false},
        {EventoCarga::Inicio, B + "tandro/", true},
        {EventoCarga::Inicio, "http://127.0.0.1:" + std::to_string(std::stoi(porta) + 1) + "/", false},
        {EventoCarga::Inicio, B, true},
        {EventoCarga::Inicio, "https://example.com/", false},
        {EventoCarga::Fim, B, false},
        {EventoCarga::Inicio, B, true},
        {EventoCarga::Inicio, "não é url", false},
    };
    for (const auto& p : passos) {
        ao_carregar_pagina(wv, p.evento, p.url);
        EXPECT_EQ(f.estado->pagina_do_servico.load(), p.marca)
            << (p.evento == EventoCarga::Inicio ? "início " : "fim ") << p.url;
    }
}

// Microphone, camera or both are granted only when the committed document is a service page. The
// pending load and the load-start flag play no part, and a host that merely contains the base host
// does not count. Any other media type gets the default answer. decidir_midia, given only the type
// and committed address, must agree with ao_pedir_midia.
TEST(PedidoMidia, concede_microfone_e_camera_so_em_paginas_do_servico) {
    AppTeste f(JanelaInicial::Principal);
    auto& wv = f.webview();
    const std::string local = "velkora://localhost/index.html";
    const std::string outro = "https://example.com/";
    const struct {
        std::string confirmada;  // the document on screen
        std::string pendente;    // a load that started and has not committed
        TipoMidia tipo;
        RespostaMidia resposta;
    } casos[] = {
        {B + "tandro/", B + "tandro/", TipoMidia::Microfone, RespostaMidia::Permitir},
        {B + "tandro/", B + "tandro/", TipoMidia::Camera, RespostaMidia::Permitir},
        {B + "tandro/", B + "tandro/", TipoMidia::MicrofoneECamera, RespostaMidia::Permitir},
        {B + "tandro/", B + "tandro/", TipoMidia::Outro, RespostaMidia::Padrao},
        // A service load that never commits lends nothing to the page on screen.
        {outro, B + "tandro/", TipoMidia::Camera, RespostaMidia::Padrao},
        {local, B + "tandro/", TipoMidia::Microfone, RespostaMidia::Padrao},
        // The service page stays on screen while another site is still loading.
        {B + "browse/", outro, TipoMidia::MicrofoneECamera, RespostaMidia::Permitir},
        {outro, outro, TipoMidia::Microfone, RespostaMidia::Padrao},
        {local, local, TipoMidia::Camera, RespostaMidia::Padrao},
        {"", B, TipoMidia::Camera, RespostaMidia::Padrao},
        {"https://www.127.0.0.1.example/", B, TipoMidia::Camera, RespostaMidia::Padrao},
    };
    for (const auto& c : casos) {
        // navegar sets the pending load; confirmada is then set directly as the committed
        // document.
        wv.navegar(c.pendente);
        wv.confirmada = c.confirmada;
        // Whatever the load-start flag says.
        ao_carregar_pagina(wv, EventoCarga::Inicio, c.pendente);
        EXPECT_EQ(ao_pedir_midia(wv, c.tipo), c.resposta)
            << c.confirmada << " / " << c.pendente << " tipo " << static_cast<int>(c.tipo);
        EXPECT_EQ(decidir_midia(c.tipo, c.confirmada), c.resposta);
    }
}

// ao_mudar_titulo trims white space from both ends, multi-byte Unicode spaces and separators
// included, and keeps inner white space. A title that is empty after trimming leaves the old one
// in place. Each case resets the title to anterior first, and both the main window and a popup are
// checked.
TEST(Titulo, segue_a_pagina_sem_espacos_nas_pontas) {
    AppTeste f(JanelaInicial::Principal);
    auto& janela = f.principal();
    auto& popup = f.criar_janela("popup-1");
    const struct {
        std::string titulo;
        std::string esperado;  // empty: the window keeps its title
    } casos[] = {
        {"Reunião", "Reunião"},
        {"  Olá mundo  ", "Olá mundo"},
        {"\n\tAta de hoje\r\n", "Ata de hoje"},
        {"\xC2\xA0Painel\xC2\xA0", "Painel"},
        {"\xE3\x80\x80\xE2\x80\xA8x\xE2\x80\xA9\x0B\x0C", "x"},
        {"a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b"},
        {"", ""},
        {"   ", ""},
        {" \n\r\n\t ", ""},
        {"\xC2\xA0\xC2\x85\xE2\x80\x8A", ""},
        // U+200B is not white space: kept
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},
    };
    for (auto* j : {&janela, &popup}) {
        for (const auto& c : casos) {
            j->definir_titulo("anterior");
            ao_mudar_titulo(j->webview(), c.titulo);
            EXPECT_EQ(j->titulo(), c.esperado.empty() ? "anterior" : c.esperado)
                << j->rotulo() << " '" << c.titulo << "'";
        }
    }
}

// Each death is recorded in quedas, and those less than sixty seconds old are counted, this one
// included. One gives Recarregar, two or three give Entrada, four or more give Desistir. At 65 the
// death at 5 is exactly a minute old and drops out, yet 10, 20, 59 and 65 still make four. At 378
// the death at 318 drops out the same way.
TEST(QuedaDoProcesso, recarrega_depois_entrada_e_no_maximo_tres_por_minuto) {
    using std::chrono::seconds;
    const Instante t0{};
    const struct {
        int segundo;
        Recuperacao esperada;
    } passos[] = {
        {0, Recuperacao::Recarregar},   {5, Recuperacao::Entrada},    // the reload died too
        {10, Recuperacao::Entrada},     {20, Recuperacao::Desistir},  // a fourth death within the minute
        {59, Recuperacao::Desistir},    {65, Recuperacao::Desistir},  // 20, 59 and 65 still count
        {200, Recuperacao::Recarregar}, {259, Recuperacao::Entrada},
        {318, Recuperacao::Entrada},     // 259 and 318 count; 200 has aged out
        {378, Recuperacao::Recarregar},  // a full minute after 318: a fresh start
    };
    std::deque<Instante> quedas;
    for (const auto& p : passos) {
        EXPECT_EQ(decidir_recuperacao(quedas, t0 + seconds(p.segundo)), p.esperada)
            << "segundo " << p.segundo;
    }
}

TEST(QuedaDoProcesso, janela_principal_volta_ao_que_mostrava) {
    AppTeste f(JanelaInicial::Principal);
    auto& wv = f.webview();
    // The main window's config carries a process-death handler, which is called directly here with
    // the webview.
    ASSERT_TRUE(f.principal().config.ao_cair_processo);
    // A service page on screen; the load that killed the process never committed.
    wv.confirmada = B + "browse/painel";
    wv.navegar(B + "redireciona-para-arquivo");
    wv.registro.clear();
    // The first death reloads the committed page, not the pending load that never committed.
    f.principal().config.ao_cair_processo(wv);
    EXPECT_EQ(wv.registro, std::vector<std::string>{"navegar " + B + "browse/painel"});
    // It dies again on the way back: the entry page, which opens the service as at start.
    f.principal().config.ao_cair_processo(wv);
    f.principal().config.ao_cair_processo(wv);
    f.principal().config.ao_cair_processo(wv);
    // The fourth death within the minute gives up and navigates nothing, so four deaths leave
    // three lines.
    EXPECT_EQ(wv.registro, (std::vector<std::string>{"navegar " + B + "browse/painel",
                                                     "navegar velkora://localhost/index.html",
                                                     "navegar velkora://localhost/index.html"}));
}

// With no committed document there is nothing to reload, so even the first death opens the entry
// page without a reason.
TEST(QuedaDoProcesso, sem_documento_mostrado_vai_para_a_entrada) {
    AppTeste f(JanelaInicial::Principal);
    auto& wv = f.webview();
    wv.confirmada.clear();
    wv.navegar("");
    wv.registro.clear();
    ao_cair_processo(wv);
    EXPECT_EQ(wv.registro, std::vector<std::string>{"navegar velkora://localhost/index.html"});
}

}  // namespace
}  // namespace velkora
