/*
 * Checks the fixed data of each flavour and the helpers that pick a flavour and recognise the
 * service's addresses. dados must return each flavour's exact id, name, tagline, colour and start
 * path. sabor_do_identificador chooses a flavour from the last dot-separated segment, falling back
 * to Painel. url_base must hand out independent values of the compiled base. eh_do_servico_em
 * judges a URL against a given base, and eh_do_servico judges it against the compiled one. The
 * expected texts are literal, so any change to a label, colour or path must be mirrored here.
 */
#include "sabor/sabor.hpp"

#include <string>

#include <gtest/gtest.h>

#include "apoio/url.hpp"
#include "lib/contexto.hpp"
#include "platform/url.hpp"

namespace velkora {
namespace {

using plataforma::Url;

using teste::analisar;

// One row per flavour with the exact strings dados must hold. The start paths are relative, and
// those of Pro and Auto carry the query that selects the app and its menu.
TEST(Sabor, tabela_de_cada_sabor) {
    const struct {
        Sabor sabor;
        const char* id;
        const char* nome;
        const char* frase;
        const char* cor;
        const char* inicio;
    } casos[] = {
        {Sabor::Painel, "painel", "Velkora", "Planeje, produza e publique as suas marcas.", "#e9ecf3",
         "/browse/"},
        {Sabor::Pro, "pro", "Quillory PRO", "Artes, vídeos e impressos com cara de agência.", "#ff6a2b",
         "/browse/?app=pro&menu=quillory-pro"},
        {Sabor::Auto, "auto", "Quillory IA", "Artes prontas com IA, no tom da sua marca.", "#3b82f6",
         "/browse/?app=auto&menu=studio-criativo"},
        {Sabor::Tandrel, "tandrel", "Velkora Tandrel", "Videochamadas com ata, direto do computador.",
         "#2ee59d", "/tandro/"},
    };
    for (const auto& c : casos) {
        // Tags each failure with the flavour id, since the five checks below do not say which row
        // they came from.
        SCOPED_TRACE(c.id);
        const auto& d = dados(c.sabor);
        EXPECT_EQ(d.id, c.id);
        EXPECT_EQ(d.nome, c.nome);
        EXPECT_EQ(d.frase, c.frase);
        EXPECT_EQ(d.cor, c.cor);
        EXPECT_EQ(d.inicio, c.inicio);
    }
}

// Only the text after the last dot counts, and it must equal a lowercase flavour id exactly.
// "br.tandrel.pro" is Pro, while "br.pro.velkora" is Painel. A trailing dot or space, other letter
// case, or a longer word such as "protandrel" falls back to Painel. Text without a dot is its own
// last segment, so "tandrel" alone is Tandrel.
TEST(Sabor, escolhido_pelo_ultimo_segmento_do_identificador) {
    const struct {
        const char* identificador;
        Sabor esperado;
    } casos[] = {
        {"br.com.velkora.tandrel", Sabor::Tandrel},
        {"br.com.velkora.auto", Sabor::Auto},
        {"br.com.velkora.pro", Sabor::Pro},
        {"br.com.velkora.painel", Sabor::Painel},
        {"br.com.velkora.Tandrel", Sabor::Painel},
        {"br.com.velkora.AUTO", Sabor::Painel},
        {"br.com.velkora.Pro", Sabor::Painel},
        {"br.com.velkora.outro", Sabor::Painel},
        {"br.com.velkora.tandrel ", Sabor::Painel},
        {"br.com.velkora.protandrel", Sabor::Painel},
        {"tandrel", Sabor::Tandrel},
        {"pro", Sabor::Pro},
        {"br.com.tandrel.", Sabor::Painel},
        {".", Sabor::Painel},
        {"", Sabor::Painel},
        {"br.pro.velkora", Sabor::Painel},
        {"br.tandrel.pro", Sabor::Pro},
        {"...auto", Sabor::Auto},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(sabor_do_identificador(c.identificador), c.esperado) << '"' << c.identificador << '"';
    }
}

// The test build's identifier must resolve to Tandrel, and the configured product name must match
// Tandrel's name in the table, keeping the build settings and the flavour data in step.
TEST(Sabor, build_de_teste_e_tandrel) {
    EXPECT_EQ(sabor_do_identificador(config::kIdentificador), Sabor::Tandrel);
    EXPECT_EQ(dados(Sabor::Tandrel).nome, config::kNomeProduto);
}

// Adding a query to a must leave b and every later url_base() equal to the compiled config::BASE,
// so callers may modify what they get without affecting one another.
TEST(UrlBase, cada_chamada_devolve_um_valor_independente) {
    auto a = url_base();
    auto b = url_base();
    ASSERT_EQ(a, b);
    EXPECT_EQ(a.texto(), config::BASE);
    a.acrescentar_consulta("x", "1");
    EXPECT_NE(a, b);
    EXPECT_EQ(url_base(), b);
    EXPECT_EQ(url_base().texto(), config::BASE);
}

// One address to classify and whether it should count as the service.
struct CasoServico {
    const char* url;
    bool esperado;
};

// Runs every case against the same base and prints both the address and the base on failure;
// analisar turns the literal text into a Url.
void conferir(const Url& base, std::initializer_list<CasoServico> casos) {
    for (const auto& c : casos) {
        EXPECT_EQ(eh_do_servico_em(analisar(c.url), base), c.esperado) << c.url << " em " << base.texto();
    }
}

TEST(EhDoServico, base_https) {
    conferir(analisar("https://velkora.com.br/"), {
                                                      {"https://velkora.com.br/", true},
                                                      {"https://velkora.com.br", true},
                                                      {"https://velkora.com.br/tandro/?a=1#x", true},
                                                      {"https://VELKORA.com.br/login", true},
                                                      {"https://www.velkora.com.br/browse/", true},
                                                      {"https://velkora.com.br:443/", true},
                                                      {"HTTPS://velkora.com.br/", true},
                                                      {"https://app.velkora.com.br/", false},
                                                      {"https://www.www.velkora.com.br/", false},
                                                      {"https://wwwvelkora.com.br/", false},
                                                      {"https://velkora.com.br.evil.com/", false},
                                                      {"https://evil.com/velkora.com.br/", false},
                                                      {"https://velkora.com.br:8443/", false},
                                                      {"http://velkora.com.br/", false},
                                                      {"http://velkora.com.br:443/", false},
                                                      {"http://www.velkora.com.br/", false},
                                                      {"wss://velkora.com.br/", false},
                                                      {"velkora://localhost/index.html", false},
                                                      {"mailto:a@velkora.com.br", false},
                                                  });
}

TEST(EhDoServico, base_compilada_do_teste) {
    // The unit tests are built against the loopback origin.
    const Url base = url_base();
    // The loopback base is plain http with an explicit port, so the port decides the match.
    ASSERT_EQ(base.esquema(), "http");
    const std::string origem = base.texto();
    const std::string host = base.host();
    const int porta = *base.porta_efetiva();
    // Port plus one, no port at all (http's default) and https on the same port are each a
    // different origin and must all be rejected.
    const std::string outra_porta = "http://" + host + ":" + std::to_string(porta + 1) + "/";
    const std::string www = "http://www." + host + ":" + std::to_string(porta) + "/browse/";
    const std::string sem_porta = "http://" + host + "/";
    const std::string https = "https://" + host + ":" + std::to_string(porta) + "/";
    const std::string com_caminho = origem + "tandro/?x=1#y";
    conferir(base, {
                       {origem.c_str(), true},
                       {com_caminho.c_str(), true},
                       {outra_porta.c_str(), false},
                       {sem_porta.c_str(), false},
                       {https.c_str(), false},
                   });
    // eh_do_servico is called both with a parsed Url and with raw text.
    EXPECT_TRUE(eh_do_servico(analisar(origem)));
    EXPECT_TRUE(eh_do_servico(com_caminho));
    EXPECT_FALSE(eh_do_servico(outra_porta));
    // "www." before an IPv4 address is no URL at all, as browsers read it; the "www." form
    // of a named host is covered by the https table above.
    EXPECT_FALSE(eh_do_servico(www));
    // Text that does not parse, including empty text, is reported as not the service rather than
    // failing.
    EXPECT_FALSE(eh_do_servico("nao e url"));
    EXPECT_FALSE(eh_do_servico(""));
}

}  // namespace
}  // namespace velkora
