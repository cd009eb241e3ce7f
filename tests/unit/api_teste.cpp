/*
 * Tests the program's service layer against a fake local service: how action addresses and token
 * headers are built, how answers are classified, client and probe time-outs, body limits and body
 * destinations, the https-only switch, the exact shape of each request, connection reuse and
 * concurrent use. The fixture checks that the fake service is ready and builds a client from the
 * program's own settings with a fixed user agent. Each test scripts the answers an action or path
 * gets with roteiro, sends its requests, then inspects what the service recorded through
 * pedidos(). The checks count on scripted answers being served one per request, in the order
 * given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/api.hpp"
#include "apoio/memoria.hpp"
#include "apoio/servico_falso.hpp"
#include "platform/http.hpp"

namespace {

using velkora::Resposta;
using Classe = velkora::Resposta::Classe;
using nlohmann::json;
using teste::cabecalho;
using teste::RespostaRoteiro;
using teste::ServicoFalso;

// The fixture's client sends this value, and the request-shape test expects it back unchanged in
// the User-Agent header.
const std::string kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Teste/1.0.3";
// A token that com_token accepts, so it goes out as exactly one header.
const std::string kToken = "1700000000_123456_0123456789abcdef0123456789abcdef";
// Paired with kToken in servico.sessao, for tests that need a live session on the fake service.
const std::string kEmail = "demo@velkora.com.br";

// Turns a class into text so that a failed EXPECT_STREQ prints readable names; the return after
// the switch covers a value outside the four enumerators.
const char* nome(Classe c) {
    switch (c) {
        case Classe::Ok: return "Ok";
        case Classe::Expirada: return "Expirada";
        case Classe::Offline: return "Offline";
        case Classe::Erro: return "Erro";
    }
    return "?";
}

// A failed build is recorded with the client's error message, and nullptr is returned so that the
// caller's ASSERT_TRUE stops the test.
std::shared_ptr<plataforma::ClienteHttp> cliente_com(plataforma::ConfigHttp config) {
    auto cliente = plataforma::criar_cliente_http(config);
    EXPECT_TRUE(cliente.ok()) << (cliente ? "" : cliente.erro());
    return cliente ? cliente.valor() : nullptr;
}

// Leaves the method at its default, which the request-shape test expects to be GET; a token
// com_token rejects marks the request as invalid rather than adding a header.
plataforma::PedidoHttp pedido_get(std::string_view acao, const std::string& token) {
    plataforma::PedidoHttp pedido;
    pedido.url = velkora::endereco_api(acao).texto();
    velkora::com_token(pedido, token);
    return pedido;
}

class ApiTeste : public ::testing::Test {
protected:
    // Both asserts run before any test body, so no test runs against a missing service or client.
    void SetUp() override {
        ASSERT_TRUE(servico.pronto());
        cliente = cliente_com(velkora::config_cliente(kUserAgent));
        ASSERT_TRUE(cliente);
    }

    ServicoFalso servico;
    std::shared_ptr<plataforma::ClienteHttp> cliente;
};

// The action is form-encoded into the acao parameter: a space becomes "+" and "&" becomes "%26",
// so an action cannot add a parameter of its own.
TEST(ApiEndereco, junta_a_acao_ao_endereco_base) {
    EXPECT_EQ(velkora::endereco_api("eu").texto(), "http://127.0.0.1:18931/ajax/app.php?acao=eu");
    EXPECT_EQ(velkora::endereco_api("a b&c").texto(), "http://127.0.0.1:18931/ajax/app.php?acao=a+b%26c");
}

// The bad tokens hold CR LF, a trailing LF, an embedded NUL (kept by giving the length 7) and a
// non-ASCII letter; each one marks the request and adds no header.
TEST(ApiEndereco, token_invalido_marca_o_pedido) {
    for (const auto& token : std::vector<std::string>{"1_2_abc\r\nX-Outro: 1", "1_2_abc\n",
                                                      std::string("1_2\0abc", 7), "tokén"}) {
        plataforma::PedidoHttp pedido;
        velkora::com_token(pedido, token);
        EXPECT_TRUE(pedido.invalido.has_value());
        EXPECT_TRUE(pedido.cabecalhos.empty());
    }
    plataforma::PedidoHttp pedido;
    velkora::com_token(pedido, kToken);
    EXPECT_FALSE(pedido.invalido.has_value());
    ASSERT_EQ(pedido.cabecalhos.size(), 1u);
    EXPECT_EQ(pedido.cabecalhos[0].first, "X-Velkora-App-Token");
    EXPECT_EQ(pedido.cabecalhos[0].second, kToken);
}

TEST(ApiCabecalho, valor_valido_so_tem_ascii_visivel_espaco_e_tab) {
    EXPECT_TRUE(plataforma::valor_de_cabecalho_valido(""));
    EXPECT_TRUE(plataforma::valor_de_cabecalho_valido("Mozilla/5.0 (X; Y) a\tb ~!"));
    // The pair {"a\0b", 3} gives its length so that the NUL stays inside the view.
    for (auto ruim : std::vector<std::string_view>{"a\rb", "a\nb", "\x7f", "\x01", "ação", {"a\0b", 3}}) {
        EXPECT_FALSE(plataforma::valor_de_cabecalho_valido(ruim)) << ruim;
    }
    // The same rule applies at client creation, so a user agent carrying CR LF fails there.
    auto cliente = plataforma::criar_cliente_http({.user_agent = "UA\r\nX-Injetado: 1"});
    EXPECT_FALSE(cliente.ok());
}

TEST_F(ApiTeste, ler_resposta_classifica_cada_resposta) {
    const struct {
        int status;
        json corpo;  // string: sent as raw text
        Classe esperada;
        std::string erro;
    } casos[] = {
        // 401 without a member erro ends the session, whatever the body is
        {401, "", Classe::Expirada, ""},
        {401, "<html><body>Não autorizado</body></html>", Classe::Expirada, ""},
        {401, json::array({1, 2}), Classe::Expirada, ""},
        {401, {{"ok", true}}, Classe::Expirada, ""},
        {401, {{"erro", "Sessão encerrada."}}, Classe::Expirada, ""},
        {401, {{"ok", false}, {"erro", "Sessão encerrada"}}, Classe::Erro, "Sessão encerrada"},
        {401, {{"ok", false}, {"erro", "Conta bloqueada."}}, Classe::Erro, "Conta bloqueada."},
        {401, {{"erro", nullptr}}, Classe::Offline, ""},
        {401, {{"ok", true}, {"erro", "ignorado"}}, Classe::Ok, ""},
        // ok must be the boolean true; the status does not matter then
        {200, {{"ok", true}, {"x", 1}}, Classe::Ok, ""},
        {500, {{"ok", true}}, Classe::Ok, ""},
        {200, {{"ok", false}}, Classe::Offline, ""},
        {200, {{"ok", "true"}}, Classe::Offline, ""},
        {200, {{"ok", 1}}, Classe::Offline, ""},
        {200, {{"ok", false}, {"erro", "Sessão encerrada."}}, Classe::Erro, "Sessão encerrada."},
        {403, {{"erro", "Sem permissão."}}, Classe::Erro, "Sem permissão."},
        {200, {{"erro", 5}}, Classe::Offline, ""},
        {200, "", Classe::Offline, ""},
        {200, "null", Classe::Offline, ""},
        {200, "{\"ok\": tru", Classe::Offline, ""},
        {502, "<h1>Bad gateway</h1>", Classe::Offline, ""},
        // a 3xx is the answer itself
        {302, "", Classe::Offline, ""},
        {302, {{"ok", true}}, Classe::Ok, ""},
        {301, {{"erro", "Mudou."}}, Classe::Erro, "Mudou."},
    };
    // Each 3xx answer carries a Location, so a client that followed redirects would send a second
    // request, which the count at the end would catch.
    std::vector<RespostaRoteiro> roteiro;
    for (const auto& c : casos) {
        RespostaRoteiro r{.status = c.status, .corpo = c.corpo};
        if (c.status / 100 == 3) r.cabecalhos = {{"Location", "/login"}};
        roteiro.push_back(r);
    }
    servico.roteiro("eu", roteiro);

    // Requests go out in the same order as the script, so each one meets its own case.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.corpo.dump());
        auto resposta = velkora::ler_resposta(cliente->enviar(pedido_get("eu", kToken)));
        EXPECT_STREQ(nome(resposta.classe), nome(c.esperada));
        EXPECT_EQ(resposta.erro, c.erro);
        // Only Ok answers keep their body, and it must equal the JSON sent.
        if (c.esperada == Classe::Ok) {
            EXPECT_EQ(resposta.corpo, c.corpo);
        }
    }

    // One request per case: no redirect was followed.
    auto pedidos = servico.pedidos();
    ASSERT_EQ(pedidos.size(), std::size(casos));
    // No request reached /login, so no Location was followed.
    for (const auto& p : pedidos) EXPECT_EQ(p["caminho"], "/ajax/app.php");
}

// A failed request with no response at all is classified as Offline.
TEST(ApiLerResposta, sem_resposta_e_offline) {
    EXPECT_EQ(velkora::ler_resposta(velkora::Erro{"Timeout was reached"}).classe, Classe::Offline);
}

TEST_F(ApiTeste, servico_mudo_da_offline_no_prazo_do_cliente) {
    // Short connection and request time-outs, so the silent answer below ends in well under a
    // second.
    auto rapido = cliente_com({.user_agent = kUserAgent,
                               .conexao = std::chrono::milliseconds(500),
                               .pedido = std::chrono::milliseconds(400)});
    ASSERT_TRUE(rapido);
    servico.roteiro("eu", {{.silencio = true}});
    auto resposta = velkora::ler_resposta(rapido->enviar(pedido_get("eu", kToken)));
    EXPECT_EQ(resposta.classe, Classe::Offline);
    EXPECT_EQ(servico.pedidos().size(), 1u);  // it reached the service and got no answer

    // A slow answer that is complete within the time-out is a normal answer.
    servico.roteiro("eu", {{.corpo = {{"ok", true}}, .atraso = 0.05}});
    EXPECT_EQ(velkora::ler_resposta(rapido->enviar(pedido_get("eu", kToken))).classe, Classe::Ok);
}

TEST_F(ApiTeste, resposta_maior_que_o_limite_e_offline_com_a_memoria_estavel) {
    // Each answer of the service stops at the client's limit, whatever the action.
    auto curto = cliente_com({.user_agent = kUserAgent, .limite_corpo = 1000});
    ASSERT_TRUE(curto);
    // The text around the padding is 16 bytes before it and 2 after, so 18 + 982 is exactly 1000;
    // the second scripted answer adds one space, which makes 1001 bytes, one past the limit.
    const std::string no_limite = R"({"ok":true,"x":")" + std::string(1000 - 18, 'a') + R"("})";
    ASSERT_EQ(no_limite.size(), 1000u);
    servico.roteiro("eu", {{.corpo = no_limite}, {.corpo = no_limite + " "}});
    EXPECT_EQ(velkora::ler_resposta(curto->enviar(pedido_get("eu", kToken))).classe, Classe::Ok);
    auto passou = curto->enviar(pedido_get("eu", kToken));
    ASSERT_FALSE(passou);
    EXPECT_NE(passou.erro().find("limite"), std::string::npos) << passou.erro();

    // With the shared client's own limit: an answer without end, or one that states a
    // length past the limit, is no answer, and the process never holds it.
    servico.sessao(kToken, kEmail);
    // Peak memory is read before the three cases, so the check below measures only what they
    // added.
    const auto antes = teste::pico_de_memoria();
    const struct {
        const char* caso;
        const char* acao;
        RespostaRoteiro resposta;
        // Each case brings its own sender, because "eu" is read through ler_resposta while
        // "avisos" goes through pedir_avisos.
        std::function<velkora::Resposta()> pedir;
    } casos[] = {
        {"eu sem fim",
         "eu",
         {.corpo = {{"ok", true}}, .sem_fim = true},
         [&] { return velkora::ler_resposta(cliente->enviar(pedido_get("eu", kToken))); }},
        {"avisos sem fim",
         "avisos",
         {.corpo = R"({"ok": true, "agora": ")", .sem_fim = true},
         [&] { return velkora::pedir_avisos(*cliente, kToken, "", ""); }},
        {"avisos com tamanho declarado grande",
         "avisos",
         {.corpo = {{"ok", true}}, .cabecalhos = {{"Content-Length", "5000000000"}}},
         [&] { return velkora::pedir_avisos(*cliente, kToken, "", ""); }},
    };
    for (const auto& c : casos) {
        servico.roteiro(c.acao, {c.resposta});
        EXPECT_EQ(nome(c.pedir().classe), nome(Classe::Offline)) << c.caso;
    }
    // The bound is a small multiple of the shared limit, while the 5000000000-byte length one case
    // declares is far beyond it.
    EXPECT_LT(teste::pico_de_memoria() - antes, plataforma::kLimiteResposta * 8);
    // The client still answers after each of them.
    EXPECT_EQ(nome(velkora::pedir_avisos(*cliente, kToken, "", "").classe), nome(Classe::Ok));
}

TEST_F(ApiTeste, destino_do_corpo_recebe_a_resposta_em_partes_dentro_do_limite) {
    const std::string grande(200000, 'a');
    std::string recebido;
    std::size_t partes = 0;
    plataforma::PedidoHttp pedido = pedido_get("eu", kToken);
    // Returning true asks for more; chunks are counted so the test can show that 200000 bytes
    // arrived in more than one piece.
    pedido.destino_corpo = [&](std::string_view bloco) {
        recebido += bloco;
        ++partes;
        return true;
    };
    servico.roteiro("eu", {{.corpo = grande}});
    auto r = cliente->enviar(pedido);
    ASSERT_TRUE(r) << r.erro();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo, "") << "the body went to its destination only";
    EXPECT_EQ(recebido, grande);
    EXPECT_GT(partes, 1u);

    // The limit counts what went to the destination.
    pedido.limite_corpo = grande.size() - 1;
    servico.roteiro("eu", {{.corpo = grande}});
    auto passou = cliente->enviar(pedido);
    ASSERT_FALSE(passou);
    EXPECT_NE(passou.erro().find("limite"), std::string::npos) << passou.erro();

    // A destination that cannot take more (a full disk) ends the request.
    pedido.limite_corpo.reset();
    // Returning false at the first chunk has the request fail, not come back with a partial body.
    pedido.destino_corpo = [](std::string_view) { return false; };
    servico.roteiro("eu", {{.corpo = grande}});
    EXPECT_FALSE(cliente->enviar(pedido));
    // The client answers as before after each of them.
    EXPECT_EQ(velkora::ler_resposta(cliente->enviar(pedido_get("eu", kToken))).classe, Classe::Expirada);
}

// The 10 s bound only tells the probe's 300 ms apart from the client's own 20 s.
TEST_F(ApiTeste, prazo_da_sonda_substitui_o_do_cliente) {
    // The client waits 20 s by default; the probe's own time-out ends it first.
    servico.roteiro("/sitev2/img/favicon-32.png", {{.silencio = true}});
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(velkora::sondar(*cliente, std::chrono::milliseconds(300)), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
}

// Three scripted statuses, then the fake service's own image, which answers 200.
TEST_F(ApiTeste, sonda_da_o_status_sem_seguir_redirecionamento) {
    servico.roteiro(
        "/sitev2/img/favicon-32.png",
        {{.status = 404}, {.status = 302, .cabecalhos = {{"Location", "/outro"}}}, {.status = 503}});
    EXPECT_EQ(velkora::sondar(*cliente), 404);
    EXPECT_EQ(velkora::sondar(*cliente), 302);
    EXPECT_EQ(velkora::sondar(*cliente), 503);
    EXPECT_EQ(velkora::sondar(*cliente), 200);  // the service's own image

    auto pedidos = servico.pedidos();
    ASSERT_EQ(pedidos.size(), 4u);
    // The probe sends HEAD with no query and never carries the session token.
    for (const auto& p : pedidos) {
        EXPECT_EQ(p["metodo"], "HEAD");
        EXPECT_EQ(p["caminho"], "/sitev2/img/favicon-32.png");
        EXPECT_EQ(p["consulta"], "");
        EXPECT_EQ(cabecalho(p, "X-Velkora-App-Token"), std::nullopt);
    }
}

// Records what the probe asks for, to see its settings without waiting for them.
class ClienteGravador final : public plataforma::ClienteHttp {
public:
    // Keeps a copy of each request and answers 200 with an empty body, without any network.
    velkora::Resultado<plataforma::RespostaHttp> enviar(const plataforma::PedidoHttp& pedido) override {
        pedidos.push_back(pedido);
        return plataforma::RespostaHttp{200, ""};
    }
    std::vector<plataforma::PedidoHttp> pedidos;
};

// A single call shows the probe's defaults: HEAD, the full image address, a 9 s time-out, no
// headers and no form body.
TEST(ApiSonda, pede_head_com_prazo_de_nove_segundos) {
    ClienteGravador gravador;
    EXPECT_EQ(velkora::sondar(gravador), 200);
    ASSERT_EQ(gravador.pedidos.size(), 1u);
    const auto& p = gravador.pedidos[0];
    EXPECT_EQ(p.metodo, "HEAD");
    EXPECT_EQ(p.url, "http://127.0.0.1:18931/sitev2/img/favicon-32.png");
    EXPECT_EQ(p.prazo, std::chrono::seconds(9));
    EXPECT_TRUE(p.cabecalhos.empty());
    EXPECT_FALSE(p.corpo_form.has_value());
}

// Every kind of call made through the https-only client ends without reaching the http service, so
// nothing is recorded.
TEST_F(ApiTeste, somente_https_recusa_http_antes_de_enviar) {
    auto seguro = cliente_com({.user_agent = kUserAgent, .somente_https = true});
    ASSERT_TRUE(seguro);
    EXPECT_EQ(velkora::ler_resposta(seguro->enviar(pedido_get("eu", kToken))).classe, Classe::Offline);
    EXPECT_EQ(velkora::sondar(*seguro), std::nullopt);
    EXPECT_EQ(velkora::pedir_avisos(*seguro, kToken, "", "").classe, Classe::Offline);
    velkora::pedir_sair(*seguro, kToken);
    EXPECT_TRUE(servico.pedidos().empty());

    // The same requests do go out on the client built for this http origin.
    EXPECT_EQ(velkora::sondar(*cliente), 200);
    // The single request recorded is the probe sent through the plain client.
    EXPECT_EQ(servico.pedidos().size(), 1u);
}

// A token with CR LF fails the check in com_token, so the notices call, the logout and a plain GET
// all stay local.
TEST_F(ApiTeste, token_com_quebra_de_linha_nao_sai) {
    const std::string ruim = kToken + "\r\nX-Injetado: 1";
    EXPECT_EQ(velkora::pedir_avisos(*cliente, ruim, "", "").classe, Classe::Offline);
    velkora::pedir_sair(*cliente, ruim);
    EXPECT_EQ(velkora::ler_resposta(cliente->enviar(pedido_get("eu", ruim))).classe, Classe::Offline);
    EXPECT_TRUE(servico.pedidos().empty());
}

TEST_F(ApiTeste, pedidos_tem_a_forma_esperada) {
    servico.sessao(kToken, kEmail);

    // The time's space goes out as "+" and its colons as "%3A", as the expected query shows.
    auto avisos = velkora::pedir_avisos(*cliente, kToken, "2024-05-01 10:00:00", "17");
    EXPECT_EQ(avisos.classe, Classe::Ok);
    EXPECT_EQ(velkora::pedir_avisos(*cliente, kToken, "", "").classe, Classe::Ok);
    velkora::pedir_sair(*cliente, kToken);

    auto pedidos = servico.pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    const auto& a = pedidos[0];
    EXPECT_EQ(a["metodo"], "GET");
    EXPECT_EQ(a["caminho"], "/ajax/app.php");
    EXPECT_EQ(a["consulta"], "acao=avisos&ntf=2024-05-01+10%3A00%3A00&chat=17");
    EXPECT_EQ(a["consulta_pares"],
              json::parse(R"([["acao","avisos"],["ntf","2024-05-01 10:00:00"],["chat","17"]])"));
    EXPECT_EQ(cabecalho(a, "X-Velkora-App-Token"), kToken);
    EXPECT_EQ(cabecalho(a, "User-Agent"), kUserAgent);
    EXPECT_EQ(a["corpo"], "");
    // Empty marks are still sent, as empty parameters.
    EXPECT_EQ(pedidos[1]["consulta"], "acao=avisos&ntf=&chat=");

    // Logout is a POST with acao=sair both in the query and in the form body.
    const auto& s = pedidos[2];
    EXPECT_EQ(s["metodo"], "POST");
    EXPECT_EQ(s["consulta"], "acao=sair");
    EXPECT_EQ(s["corpo"], "acao=sair");
    EXPECT_EQ(s["form"], json::parse(R"([["acao","sair"]])"));
    EXPECT_EQ(cabecalho(s, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(cabecalho(s, "X-Velkora-App-Token"), kToken);
    EXPECT_EQ(cabecalho(s, "User-Agent"), kUserAgent);

    // The service forgot the session: the next answer ends it.
    EXPECT_EQ(velkora::ler_resposta(cliente->enviar(pedido_get("eu", kToken))).classe, Classe::Expirada);
    EXPECT_EQ(velkora::pedir_avisos(*cliente, kToken, "", "").classe, Classe::Expirada);
}

// Four probes share one client port, so one connection served them all.
TEST_F(ApiTeste, reaproveita_a_conexao) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(velkora::sondar(*cliente), 200);
    std::set<int> portas;
    for (const auto& p : servico.pedidos()) portas.insert(p["porta_cliente"].get<int>());
    EXPECT_EQ(portas.size(), 1u);
}

// Each request carries a chat mark that no other request uses, t*100+i, and the fake service
// echoes it back as a number, so an answer counts only if it matches its own request and not
// another thread's.
TEST_F(ApiTeste, um_cliente_atende_varias_threads_ao_mesmo_tempo) {
    servico.sessao(kToken, kEmail);
    constexpr int kThreads = 8;
    constexpr int kPorThread = 10;
    std::atomic<int> ok{0};
    {
        // The jthreads join as this block ends, so the counts below are read only after every
        // thread has finished.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPorThread; ++i) {
                    auto r = velkora::pedir_avisos(*cliente, kToken, "", std::to_string(t * 100 + i));
                    if (r.classe == Classe::Ok && r.corpo["chat"]["cursor"] == t * 100 + i) ++ok;
                }
            });
        }
    }
    // All 80 answers matched their own requests, and the service saw exactly 80 requests, with no
    // retries.
    EXPECT_EQ(ok.load(), kThreads * kPorThread);
    EXPECT_EQ(servico.pedidos().size(), static_cast<std::size_t>(kThreads * kPorThread));
}

}  // namespace
