// Sign-in, sign-out, opening the service and the session check against the real HTTP
// client and the fake service, with the in-memory shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "api/api.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/servico_falso.hpp"
#include "comandos/comandos.hpp"
#include "comandos/conta.hpp"
#include "comandos/estado.hpp"
#include "comandos/perfil.hpp"
#include "comandos/sessao.hpp"
#include "comandos/verificar.hpp"
#include "fixture_app.hpp"
#include "platform/webview.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using teste::cabecalho;
using teste::RespostaRoteiro;
using teste::ServicoFalso;
using namespace std::chrono_literals;

// The client in every test is built with this string, and the first sign-in test checks that it
// reaches the service unchanged as the User-Agent header.
const std::string kUserAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Teste/1";
// kTokenA is the session held before a test starts and kTokenB is the one a scripted sign-in
// returns; the replacement test depends on the two being different so that the old session is
// ended.
const std::string kTokenA = "1700000000_1_0123456789abcdef0123456789abcdef";
const std::string kTokenB = "1700000001_22_fedcba9876543210fedcba9876543210";
// With no script set, the fake service accepts these credentials and answers with the user whose
// id is 42, as the first sign-in test expects.
const std::string kEmail = "demo@velkora.com.br";
const std::string kSenha = "velkora123";
// The page that a successful open or session check navigates the main window to, on the fake
// service's local port.
const std::string kInicio = "http://127.0.0.1:18931/tandro/";
// The path that the open command probes with a single HEAD request before it navigates.
const std::string kSonda = "/sitev2/img/favicon-32.png";

// The fake webview's log line when the main window goes back to the entry page; an empty motivo
// gives a bare "motivo=", as in the check without a session.
std::string entrada(const std::string& motivo) {
    return "navegar velkora://localhost/index.html?motivo=" + motivo;
}

using teste::ler_bytes;
using velkora::unidade::esperar_ate;
using velkora::unidade::JanelaInicial;
using velkora::unidade::RespostaTeste;

// A form as the fake service records it: name and value pairs, in order.
json pares(const std::vector<std::pair<std::string, std::string>>& lista) {
    // Each pair becomes a two-element array. Comparing json arrays is order-sensitive, so the
    // fields must be listed in the order they are sent.
    auto resultado = json::array();
    for (const auto& [nome, valor] : lista) resultado.push_back(json::array({nome, valor}));
    return resultado;
}

// One client as the setup step leaves it: the real HTTP client in the state, the main window
// on the entry page.
struct Cliente : velkora::unidade::AppTeste {
    // Swaps in the real HTTP client for the state's client. It then clears the log so that the
    // window moves made by setup never show up in a test's expectations.
    Cliente() : AppTeste(JanelaInicial::Principal) {
        estado->cliente = velkora::unidade::cliente_http(kUserAgent);
        registro().clear();
    }

    // The session file holds the bare token, and the profile file holds the user and the last
    // e-mail; tests read both straight from disk.
    fs::path sessao() const { return pasta / "dados/sessao"; }
    fs::path perfil() const { return pasta / "config/perfil.json"; }
    std::vector<std::string>& registro() { return webview().registro; }

    // A session held as a restart would find it, with a user and the last e-mail.
    void entrar_antes(const std::string& token) {
        // definir_token also writes the session file (later tests find kTokenA there), and
        // salvar_perfil makes sure perfil.json exists before a test runs.
        velkora::definir_token(*estado, token);
        estado->perfil.com([](velkora::Perfil& p) {
            p.usuario = velkora::Usuario{7, "Ana", "ana@velkora.com.br", ""};
            p.ultimo_email = "ana@velkora.com.br";
        });
        velkora::salvar_perfil(*estado);
    }

    // Dispatches without waiting and expects ao_comando to accept the command. Use it when the
    // test must look at the state while the request is still in flight.
    std::shared_ptr<RespostaTeste> enviar(const std::string& comando, json args = json::object()) {
        auto resposta = std::make_shared<RespostaTeste>();
        EXPECT_TRUE(velkora::ao_comando(velkora::unidade::invocacao(app, comando, std::move(args), resposta)))
            << comando;
        return resposta;
    }
    // Waits up to 40 s for the answer, which is longer than any timeout the client applies, so a
    // hang shows up as a failure and not as a stuck test.
    std::shared_ptr<RespostaTeste> invocar(const std::string& comando, json args = json::object()) {
        auto resposta = enviar(comando, std::move(args));
        EXPECT_TRUE(resposta->esperar(40s)) << comando << " never answered";
        return resposta;
    }

    // Runs the session check to its end, however it ends.
    bool verificar() {
        // Polls estado->verificando until it drops, for at most 30 s; it returns false on timeout,
        // which is why callers wrap it in ASSERT_TRUE.
        velkora::verificar_sessao(app);
        return esperar_fim_da_verificacao();
    }
    bool esperar_fim_da_verificacao() {
        return esperar_ate([this] { return !estado->verificando.load(); }, 30s);
    }
};

// Every test gets a new fake service and client. servico is optional so that a test can reset it
// and leave the port with nothing listening.
class ContaServico : public ::testing::Test {
protected:
    void SetUp() override {
        servico.emplace();
        ASSERT_TRUE(servico->pronto());
        cliente = std::make_unique<Cliente>();
    }
    // The client is released here, before the fake service goes with the fixture.
    void TearDown() override { cliente.reset(); }

    // Passing nullptr as usuario leaves the key out: login_ok(kTokenB, nullptr) gives
    // {"ok":true,"token":kTokenB}.
    static RespostaRoteiro login_ok(const std::string& token, json usuario = {{"id", 9},
                                                                              {"nome", "Bia"},
                                                                              {"email", "bia@velkora.com.br"},
                                                                              {"foto", ""}}) {
        json corpo = {{"ok", true}, {"token", token}};
        if (!usuario.is_null()) corpo["usuario"] = std::move(usuario);
        return {.corpo = corpo};
    }

    // reset() makes every request fail to connect; the client reports that as kSemConexao, or as
    // "offline" for abrir.
    std::optional<ServicoFalso> servico;
    std::unique_ptr<Cliente> cliente;
};

// ---- sign-in ------------------------------------------------------------------------------

TEST_F(ContaServico, entrar_grava_sessao_e_perfil_e_responde_o_usuario) {
    // The e-mail is padded with spaces, a tab and a newline; the form check below shows that the
    // plain address is sent.
    auto fim = cliente->invocar("entrar", {{"email", " \t" + kEmail + "\n"}, {"senha", kSenha}});

    ASSERT_TRUE(fim->resolvida()) << fim->valor().dump();
    const json usuario = {{"id", 42}, {"nome", "Ana Demo"}, {"email", kEmail}, {"foto", ""}};
    EXPECT_EQ(fim->valor(), (json{{"ok", true}, {"usuario", usuario}}));

    auto token = velkora::ler_token(*cliente->estado);
    ASSERT_TRUE(token && velkora::token_valido(*token));
    // The file holds exactly the token bytes, with no trailing newline.
    EXPECT_EQ(ler_bytes(cliente->sessao()), *token);  // the bare token, no line break
    struct stat st {};
    ASSERT_EQ(::stat(cliente->sessao().c_str(), &st), 0);
    // Only the owner may read or write the session file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto perfil = velkora::ler_perfil(cliente->perfil().string());
    EXPECT_EQ(perfil.usuario, (velkora::Usuario{42, "Ana Demo", kEmail, ""}));
    EXPECT_EQ(perfil.ultimo_email, kEmail);
    // The notices loop is woken for the new session.
    EXPECT_TRUE(cliente->estado->acordar_avisos.esperar(0ms));

    auto pedidos = servico->pedidos();
    // A single request: there was no earlier token, so no sign-out is sent.
    ASSERT_EQ(pedidos.size(), 1u);
    const auto& p = pedidos[0];
    EXPECT_EQ(p["metodo"], "POST");
    EXPECT_EQ(p["caminho"], "/ajax/app.php");
    EXPECT_EQ(p["consulta"], "acao=entrar");
    // The field order is acao, email, senha, app, aparelho, and pares compares that order exactly.
    EXPECT_EQ(p["form"], pares({{"acao", "entrar"},
                                {"email", kEmail},
                                {"senha", kSenha},
                                {"app", "tandrel"},
                                {"aparelho", "Mac"}}));
    // The sign-in itself carries no app token header.
    EXPECT_EQ(cabecalho(p, "X-Velkora-App-Token"), std::nullopt);
    EXPECT_EQ(cabecalho(p, "User-Agent"), kUserAgent);
}

TEST_F(ContaServico, novo_login_encerra_o_token_antigo_antes_de_gravar_o_novo) {
    cliente->entrar_antes(kTokenA);
    // The sign-out is held back, so the token in place while it is in flight can be seen.
    servico->roteiro("entrar", {login_ok(kTokenB)});
    servico->roteiro("sair", {{.corpo = {{"ok", true}}, .atraso = 1.0}});
    auto resposta = cliente->enviar("entrar", {{"email", kEmail}, {"senha", "  "}});

    // While the sign-out is held back, both the memory and the file still hold kTokenA. This shows
    // that the new token is stored only after the old session has been ended.
    auto pedidos = servico->esperar_pedidos(2);
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(velkora::ler_token(*cliente->estado), kTokenA);
    EXPECT_EQ(ler_bytes(cliente->sessao()), kTokenA);
    // Index 2 is the password pair. Unlike the e-mail, a password made only of spaces is not
    // trimmed.
    EXPECT_EQ(pedidos[0]["form"][2], json::array({"senha", "  "}));  // sent as typed
    const auto& sair = pedidos[1];
    EXPECT_EQ(sair["metodo"], "POST");
    EXPECT_EQ(sair["consulta"], "acao=sair");
    EXPECT_EQ(sair["form"], pares({{"acao", "sair"}}));
    EXPECT_EQ(cabecalho(sair, "X-Velkora-App-Token"), kTokenA);

    ASSERT_TRUE(resposta->esperar(30s) && resposta->resolvida());
    EXPECT_EQ(velkora::ler_token(*cliente->estado), kTokenB);
    EXPECT_EQ(ler_bytes(cliente->sessao()), kTokenB);
    EXPECT_EQ(servico->pedidos().size(), 2u);  // exactly one sign-out

    // The same token again: no sign-out. An answer without usuario gives the empty record.
    servico->limpar();
    // nullptr leaves usuario out of the answer.
    servico->roteiro("entrar", {login_ok(kTokenB, nullptr)});
    auto de_novo = cliente->invocar("entrar", {{"email", kEmail}, {"senha", kSenha}});
    ASSERT_TRUE(de_novo->resolvida());
    // The missing user turns into a default Usuario, with id 0 and empty strings, both in the
    // reply and in the saved profile.
    EXPECT_EQ(de_novo->valor()["usuario"], (json{{"id", 0}, {"nome", ""}, {"email", ""}, {"foto", ""}}));
    auto depois = servico->pedidos();
    ASSERT_EQ(depois.size(), 1u);
    // Because the token is the same, no sign-out request comes before the sign-in.
    EXPECT_EQ(depois[0]["acao"], "entrar");
    EXPECT_EQ(velkora::ler_perfil(cliente->perfil().string()).usuario, velkora::Usuario{});
}

// Each malformed token or failed answer must leave the held session, its file and the profile
// bytes exactly as they were. Every token defect and the 502 map to kSemConexao, while a 401 and a
// service error give their own messages.
TEST_F(ContaServico, entrar_recusado_nao_muda_nada) {
    const std::string sem_conexao(velkora::kSemConexao);
    const struct {
        const char* nome;
        RespostaRoteiro resposta;
        std::string rejeicao;
    } casos[] = {
        {"hex maiúsculo", login_ok("1700000000_1_0123456789ABCDEF0123456789abcdef"), sem_conexao},
        {"sem token", {.corpo = {{"ok", true}}}, sem_conexao},
        {"token numérico", {.corpo = {{"ok", true}, {"token", 17}}}, sem_conexao},
        {"token com espaço", login_ok(" " + kTokenB), sem_conexao},
        {"expirada", {.status = 401, .corpo = "<html>401</html>"}, "Sua sessão terminou. Entre de novo."},
        {"erro",
         {.corpo = {{"ok", false}, {"erro", "E-mail ou senha incorretos."}}},
         "E-mail ou senha incorretos."},
        {"offline", {.status = 502, .corpo = "<h1>Bad gateway</h1>"}, sem_conexao},
    };
    cliente->entrar_antes(kTokenA);
    ASSERT_TRUE(fs::exists(cliente->perfil()));
    // The raw bytes are kept so the comparison also catches a rewrite that keeps the same content.
    const auto perfil_antes = ler_bytes(cliente->perfil());

    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        servico->limpar();
        servico->roteiro("entrar", {caso.resposta});
        auto fim = cliente->invocar("entrar", {{"email", kEmail}, {"senha", kSenha}});
        EXPECT_FALSE(fim->resolvida());
        EXPECT_EQ(fim->valor(), caso.rejeicao);
        EXPECT_EQ(velkora::ler_token(*cliente->estado), kTokenA);
        EXPECT_EQ(ler_bytes(cliente->sessao()), kTokenA);
        EXPECT_EQ(ler_bytes(cliente->perfil()), perfil_antes);
        // Only the sign-in request is made, so the old session is never signed out on failure.
        EXPECT_EQ(servico->pedidos().size(), 1u);  // no sign-out of the old session
    }
    // No failed sign-in in the table wakes the notices loop.
    EXPECT_FALSE(cliente->estado->acordar_avisos.esperar(0ms));
}

TEST_F(ContaServico, entrar_sem_servico_responde_sem_conexao) {
    // Nothing is listening, so the connection fails and no file is created.
    servico.reset();
    auto fim = cliente->invocar("entrar", {{"email", kEmail}, {"senha", kSenha}});
    EXPECT_FALSE(fim->resolvida());
    EXPECT_EQ(fim->valor(), velkora::kSemConexao);
    EXPECT_EQ(velkora::ler_token(*cliente->estado), std::nullopt);
    EXPECT_FALSE(fs::exists(cliente->sessao()));
    EXPECT_FALSE(fs::exists(cliente->perfil()));
}

// ---- opening the service ------------------------------------------------------------------

TEST_F(ContaServico, abrir_sem_sessao_rejeita_login_sem_pedido) {
    // Without a token the command rejects with "login" straight away. It queues no main-thread
    // work (processar returns 0) and makes no request.
    auto fim = cliente->invocar("abrir");
    EXPECT_FALSE(fim->resolvida());
    EXPECT_EQ(fim->valor(), "login");
    EXPECT_EQ(cliente->app.processar(), 0u);
    EXPECT_TRUE(servico->pedidos().empty());
}

// Any answer to the probe counts as reachable, including 404, redirects and 401; only 5xx answers
// or no answer count as offline.
TEST_F(ContaServico, abrir_com_servico_que_responde_abre_o_inicio) {
    const struct {
        int status;
        std::vector<std::pair<std::string, std::string>> cabecalhos;
    } casos[] = {
        {200, {}}, {404, {}}, {302, {{"Location", "/login"}}}, {301, {{"Location", "/"}}}, {401, {}}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.status);
        // A new client for each case, so the log and the recorded cookies start empty.
        cliente = std::make_unique<Cliente>();
        cliente->entrar_antes(kTokenA);
        servico->limpar();
        servico->roteiro(kSonda, {{.status = caso.status, .cabecalhos = caso.cabecalhos}});

        auto fim = cliente->invocar("abrir");
        ASSERT_TRUE(fim->resolvida()) << fim->valor().dump();
        EXPECT_EQ(fim->valor(), nullptr);
        // The navigation waits for the main thread; the answer does not wait for it.
        EXPECT_TRUE(cliente->registro().empty());
        // Runs the queued main-thread work, which produces the moves below.
        cliente->app.processar();
        // Order: delete PHPSESSID for the host and for the dot-prefixed domain, then write the
        // remember_token cookie, then navigate.
        EXPECT_EQ(cliente->registro(),
                  (std::vector<std::string>{"apagar PHPSESSID 127.0.0.1", "apagar PHPSESSID .127.0.0.1",
                                            "gravar remember_token", "navegar " + kInicio}));
        const auto& cookies = cliente->webview().cookies_gravados;
        ASSERT_EQ(cookies.size(), 1u);
        EXPECT_EQ(cookies[0].valor, kTokenA);
        EXPECT_EQ(cookies[0].dominio, "127.0.0.1");
        // The start page is plain http, so the cookie is not marked secure.
        EXPECT_FALSE(cookies[0].seguro);

        // One HEAD, redirects not followed, nothing of the session sent with it.
        auto pedidos = servico->pedidos();
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0]["metodo"], "HEAD");
        EXPECT_EQ(pedidos[0]["caminho"], kSonda);
        EXPECT_EQ(pedidos[0]["consulta"], "");
        EXPECT_EQ(pedidos[0]["corpo"], "");
        EXPECT_EQ(cabecalho(pedidos[0], "X-Velkora-App-Token"), std::nullopt);
        // The probe carries neither the app token nor cookies.
        EXPECT_EQ(cabecalho(pedidos[0], "Cookie"), std::nullopt);
    }
}

TEST_F(ContaServico, abrir_sem_resposta_usavel_rejeita_offline_e_fica_na_entrada) {
    cliente->entrar_antes(kTokenA);
    // Every 5xx answer to the probe rejects with "offline".
    for (int status : {500, 502, 503}) {
        SCOPED_TRACE(status);
        servico->roteiro(kSonda, {{.status = status}});
        auto fim = cliente->invocar("abrir");
        EXPECT_FALSE(fim->resolvida());
        EXPECT_EQ(fim->valor(), "offline");
    }
    servico.reset();
    auto fim = cliente->invocar("abrir");
    EXPECT_EQ(fim->valor(), "offline");
    // A failed open queues nothing, so the window stays on the entry page and the token is kept.
    EXPECT_EQ(cliente->app.processar(), 0u);
    EXPECT_TRUE(cliente->registro().empty());
    EXPECT_EQ(velkora::ler_token(*cliente->estado), kTokenA);
}

TEST_F(ContaServico, abrir_com_servico_mudo_desiste_no_prazo_da_sonda) {
    cliente->entrar_antes(kTokenA);
    // The fake service takes the connection but never answers, so only the probe's own timeout
    // ends the wait.
    servico->roteiro(kSonda, {{.silencio = true}});
    const auto inicio = std::chrono::steady_clock::now();
    auto fim = cliente->invocar("abrir");
    const auto passou = std::chrono::steady_clock::now() - inicio;
    EXPECT_EQ(fim->valor(), "offline");
    // The probe's own 9 seconds, not the client's 20.
    EXPECT_GE(passou, 8s);
    EXPECT_LT(passou, 15s);
    EXPECT_EQ(cliente->app.processar(), 0u);
}

// ---- sign-out -----------------------------------------------------------------------------

TEST_F(ContaServico, sair_esquece_a_sessao_e_volta_para_entrada_com_ou_sem_servico) {
    // Signing out must end locally in the same way whether or not the service can be reached.
    for (bool com_servico : {true, false}) {
        SCOPED_TRACE(com_servico ? "com serviço" : "sem serviço");
        cliente = std::make_unique<Cliente>();
        cliente->entrar_antes(kTokenA);
        if (com_servico) {
            servico->limpar();
        } else {
            servico.reset();
        }

        auto fim = cliente->invocar("sair");
        // It resolves even when the sign-out request cannot be sent.
        EXPECT_TRUE(fim->resolvida());
        EXPECT_EQ(fim->valor(), nullptr);
        if (com_servico) {
            auto pedidos = servico->pedidos();
            ASSERT_EQ(pedidos.size(), 1u);
            EXPECT_EQ(pedidos[0]["acao"], "sair");
            EXPECT_EQ(cabecalho(pedidos[0], "X-Velkora-App-Token"), kTokenA);
        }
        EXPECT_EQ(velkora::ler_token(*cliente->estado), std::nullopt);
        EXPECT_FALSE(fs::exists(cliente->sessao()));
        auto perfil = velkora::ler_perfil(cliente->perfil().string());
        EXPECT_EQ(perfil.usuario, std::nullopt);
        // Only the user is cleared; the last e-mail is kept, and comando_estado reports it below.
        EXPECT_EQ(perfil.ultimo_email, "ana@velkora.com.br");
        auto estado = velkora::comando_estado(cliente->app);
        EXPECT_EQ(estado["logado"], false);
        EXPECT_EQ(estado["usuario"], nullptr);
        EXPECT_EQ(estado["email"], "ana@velkora.com.br");

        // A count is set first so the test can check that going back to the entry page clears it.
        cliente->principal().definir_contagem(3);
        cliente->registro().clear();
        cliente->app.processar();
        // The window is cleared and then sent to the entry page with motivo=saiu.
        EXPECT_EQ(cliente->registro(), (std::vector<std::string>{"limpar", entrada("saiu")}));
        EXPECT_EQ(cliente->principal().contagem, std::nullopt);
    }
}

TEST_F(ContaServico, sair_sem_sessao_nao_pede_nada_e_volta_para_entrada) {
    // With no token there is nothing to sign out, so no request is made, yet the window still goes
    // back to the entry page.
    auto fim = cliente->invocar("sair");
    EXPECT_TRUE(fim->resolvida());
    EXPECT_TRUE(servico->pedidos().empty());
    cliente->app.processar();
    EXPECT_EQ(cliente->registro(), (std::vector<std::string>{"limpar", entrada("saiu")}));
}

// A setup that failed before the window unit registered its moves: the commands and the
// check answer as when the window cannot be reached, and the process goes on.
TEST_F(ContaServico, sem_os_movimentos_da_janela_comandos_e_verificacao_respondem) {
    // The app is built by hand without the window unit, so no main window is ever registered.
    velkora::unidade::PastaTemporaria pasta;
    plataforma::teste::AplicacaoTeste app;
    auto estado = std::make_shared<velkora::Estado>();
    app.config = pasta.caminho().string();
    app.dados = pasta.caminho().string();
    // The context is registered first, then the state with its own profile and session paths in
    // the temporary folder.
    app.registrar(std::make_shared<velkora::Contexto>(velkora::gerar_contexto()));
    estado->caminho_perfil = (pasta / "perfil.json").string();
    estado->caminho_sessao = (pasta / "sessao").string();
    estado->cliente = velkora::unidade::cliente_http(kUserAgent);
    app.registrar(estado);
    auto invocar = [&](const std::string& comando, json args = json::object()) {
        auto resposta = std::make_shared<RespostaTeste>();
        EXPECT_TRUE(
            velkora::ao_comando(velkora::unidade::invocacao(app, comando, std::move(args), resposta)));
        EXPECT_TRUE(resposta->esperar(40s)) << comando;
        return resposta;
    };

    velkora::definir_token(*estado, kTokenA);
    servico->roteiro(kSonda, {{.status = 200}});
    // Even a 200 probe ends as "offline", because the window cannot be reached.
    auto abrir = invocar("abrir");
    EXPECT_FALSE(abrir->resolvida());
    EXPECT_EQ(abrir->valor(), "offline");

    auto fora = invocar("abrir_externo", {{"url", "https://example.com/"}});
    // Resolves without opening anything.
    EXPECT_TRUE(fora->resolvida());
    EXPECT_TRUE(app.abertos.empty());

    // The service does not know the token: the check still ends the session.
    velkora::verificar_sessao(app);
    ASSERT_TRUE(esperar_ate([&] { return !estado->verificando.load(); }, 30s));
    EXPECT_EQ(velkora::ler_token(*estado), std::nullopt);

    velkora::definir_token(*estado, kTokenA);
    auto sair = invocar("sair");
    EXPECT_TRUE(sair->resolvida());
    EXPECT_EQ(velkora::ler_token(*estado), std::nullopt);
    (void)app.processar();
    EXPECT_EQ(app.janela("main"), nullptr);
}

// ---- session check ------------------------------------------------------------------------

TEST_F(ContaServico, verificar_sem_sessao_limpa_e_mostra_a_entrada_sem_pedido) {
    // With no token the check sends nothing, clears the window and shows the entry page with an
    // empty reason.
    ASSERT_TRUE(cliente->verificar());
    EXPECT_TRUE(servico->pedidos().empty());
    cliente->app.processar();
    EXPECT_EQ(cliente->registro(), (std::vector<std::string>{"limpar", entrada("")}));
}

TEST_F(ContaServico, verificar_age_conforme_a_resposta) {
    // Whether the case expects the token and user to remain after the check or to be gone.
    enum class Fica { Sessao, Nada };
    const struct {
        const char* nome;
        std::optional<RespostaRoteiro> resposta;  // none: the service's own answer for an unknown token
        std::vector<std::string> registro;
        Fica sessao;
    } casos[] = {
        {"ok",
         RespostaRoteiro{.corpo = {{"ok", true}, {"usuario", {{"id", 1}}}}},
         {"apagar PHPSESSID 127.0.0.1", "apagar PHPSESSID .127.0.0.1", "gravar remember_token",
          "navegar " + kInicio},
         Fica::Sessao},
        {"sessão encerrada", std::nullopt, {"limpar", entrada("expirou")}, Fica::Nada},
        {"401 sem corpo", RespostaRoteiro{.status = 401}, {"limpar", entrada("expirou")}, Fica::Nada},
        {"erro",
         RespostaRoteiro{.corpo = {{"ok", false}, {"erro", "Manutenção."}}},
         {entrada("offline")},
         Fica::Sessao},
        {"offline",
         RespostaRoteiro{.status = 502, .corpo = "<h1>Bad gateway</h1>"},
         {entrada("offline")},
         Fica::Sessao},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        cliente = std::make_unique<Cliente>();
        cliente->entrar_antes(kTokenA);
        servico->limpar();
        // With no script, the fake service gives its own answer for a token it does not know,
        // which the check treats like an ended session.
        if (caso.resposta) servico->roteiro("eu", {*caso.resposta});

        ASSERT_TRUE(cliente->verificar());
        auto pedidos = servico->pedidos();
        // Each case sends exactly one GET with acao=eu that carries the held token.
        ASSERT_EQ(pedidos.size(), 1u);
        EXPECT_EQ(pedidos[0]["metodo"], "GET");
        EXPECT_EQ(pedidos[0]["consulta"], "acao=eu");
        EXPECT_EQ(cabecalho(pedidos[0], "X-Velkora-App-Token"), kTokenA);

        cliente->app.processar();
        // Only a success navigates to the start page. A 401 or an unknown token goes to expirou,
        // and an error or 502 goes to offline but keeps the session.
        EXPECT_EQ(cliente->registro(), caso.registro);
        auto perfil = velkora::ler_perfil(cliente->perfil().string());
        EXPECT_EQ(perfil.ultimo_email, "ana@velkora.com.br");
        // The last e-mail survives in every case.
        if (caso.sessao == Fica::Sessao) {
            EXPECT_EQ(velkora::ler_token(*cliente->estado), kTokenA);
            EXPECT_EQ(ler_bytes(cliente->sessao()), kTokenA);
            // The answer's user is not taken over; the held one stays.
            EXPECT_EQ(perfil.usuario, (velkora::Usuario{7, "Ana", "ana@velkora.com.br", ""}));
        } else {
            EXPECT_EQ(velkora::ler_token(*cliente->estado), std::nullopt);
            EXPECT_FALSE(fs::exists(cliente->sessao()));
            EXPECT_EQ(perfil.usuario, std::nullopt);
        }
    }
}

// Five successful checks in a row: the first three navigate to the start page, and the fourth and
// fifth go to the entry page with motivo=erro.
TEST_F(ContaServico, verificar_com_muitos_sucessos_seguidos_mostra_erro) {
    cliente->entrar_antes(kTokenA);
    std::vector<std::string> destinos;
    for (int i = 0; i < 5; ++i) {
        servico->roteiro("eu", {{.corpo = {{"ok", true}}}});
        ASSERT_TRUE(cliente->verificar());
        // The log is cleared before each check so that back() is that check's own destination.
        cliente->registro().clear();
        cliente->app.processar();
        ASSERT_FALSE(cliente->registro().empty());
        destinos.push_back(cliente->registro().back());
    }
    const auto inicio = "navegar " + kInicio;
    EXPECT_EQ(destinos, (std::vector<std::string>{inicio, inicio, inicio, entrada("erro"), entrada("erro")}));
}

TEST_F(ContaServico, verificar_durante_outra_verificacao_nao_pede_de_novo) {
    cliente->entrar_antes(kTokenA);
    // The delay keeps the first check waiting long enough for the second trigger to arrive during
    // it.
    servico->roteiro("eu", {{.corpo = {{"ok", true}}, .atraso = 0.8}});
    velkora::verificar_sessao(cliente->app);
    // Waiting for the request makes sure the first check is already in flight before the second
    // trigger.
    ASSERT_EQ(servico->esperar_pedidos(1).size(), 1u);

    velkora::verificar_sessao(cliente->app);  // dropped while the first one waits
    // The first check is still running after the second trigger returns.
    EXPECT_TRUE(cliente->estado->verificando.load());
    ASSERT_TRUE(cliente->esperar_fim_da_verificacao());
    EXPECT_EQ(servico->pedidos().size(), 1u);
    cliente->app.processar();
    // Only the first check navigated; the dropped one made no move.
    EXPECT_EQ(std::count(cliente->registro().begin(), cliente->registro().end(), "navegar " + kInicio), 1);

    // Once it has ended, the next trigger starts a new check.
    ASSERT_TRUE(cliente->verificar());
    EXPECT_EQ(servico->pedidos().size(), 2u);
}

}  // namespace
