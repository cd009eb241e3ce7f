// The update flow, the update timer, the tray action and the application events,
// against the real HTTP client, the fake service and real minisign signatures.
#include "atualizar/atualizar.hpp"

#include <sys/utsname.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "api/api.hpp"
#include "apoio/pacote.hpp"
#include "apoio/servico_falso.hpp"
#include "atualizar/eventos_app.hpp"
#include "comandos/comandos.hpp"
#include "fixture_app.hpp"
#include "platform/aplicacao.hpp"

namespace velkora {
namespace {

using nlohmann::json;
using teste::ServicoFalso;
using unidade::AppTeste;
using unidade::esperar_ate;
using unidade::RespostaTeste;
using namespace std::chrono_literals;

// Returns the kernel's machine name from uname. It serves two purposes: it builds the default
// platform key "linux-<machine>" in published manifests, and it is the expected "arq=" value in
// the endpoint query, so a default manifest always targets the host.
std::string arquitetura() {
    utsname u{};
    ::uname(&u);
    return u.machine;
}

// Each test gets a fresh temporary folder and a running fake service, held in an optional so one
// test can destroy it. It also gets an app that criar_app rebuilds around a chosen public key; the
// two signing keys are shared by the whole suite.
class FluxoAtualizacao : public ::testing::Test {
protected:
    // The keys are generated once per suite into one temporary folder that lives until
    // TearDownTestSuite. A failed generation leaves the optional empty, and SetUp reports it for
    // every test rather than here.
    static void SetUpTestSuite() {
        s_chaves = new teste::PastaTemporaria;
        s_oficial = teste::gerar_chave(s_chaves->caminho(), "oficial");
        s_outra = teste::gerar_chave(s_chaves->caminho(), "outra");
    }
    static void TearDownTestSuite() {
        delete s_chaves;
        s_chaves = nullptr;
    }

    // A missing key or a service that is not ready stops each test before any app is built. The
    // default app trusts only the official key.
    void SetUp() override {
        ASSERT_TRUE(s_oficial && s_outra) << "minisign -G failed (scripts/instalar.sh installs minisign)";
        ASSERT_TRUE(servico->pronto());
        criar_app(s_oficial->base64);
    }

    // The pubkey is written into the context's plugin config before the app is built, because
    // config_atualizador reads it back from the app's Contexto. The old app is destroyed before
    // the new one is emplaced.
    void criar_app(const std::string& chave) {
        auto ctx = gerar_contexto();
        ctx.plugins["updater"]["pubkey"] = chave;
        f.reset();
        f.emplace(std::move(ctx), unidade::JanelaInicial::Principal);
        // A real HTTP client replaces the fixture's client, so every request reaches the fake
        // service over the network.
        f->estado->cliente = unidade::cliente_http("Velkora teste");
        // The updater as the composition root builds and registers it; a bad key leaves none.
        auto config = config_atualizador(f->app.estado<Contexto>(), f->estado->cliente);
        // Building the config must succeed even for a bad key. Only the updater's creation fails,
        // and then nothing is registered, which is what
        // atualizador_sem_chave_valida_fica_indisponivel relies on.
        ASSERT_TRUE(config);
        if (auto a = plataforma::criar_atualizador(std::move(config).valor())) {
            f->app.registrar(std::shared_ptr<plataforma::Atualizador>(std::move(a).valor()));
        }
    }

    // Serves a signed package and makes the endpoint offer it; returns the manifest.
    json publicar(const std::string& versao, std::optional<std::string> notas = "Novidades",
                  const teste::ChaveTeste* chave = nullptr, std::string plataforma = "",
                  std::string comentario = "") {
        // Each version gets its own file, for example pacote-1.0.4.tar.gz for "1.0.4". Tests that
        // tamper with or delete a package use this same name.
        const auto arquivo = pasta / ("pacote-" + versao + ".tar.gz");
        // The single executable entry echoes the version, so each version's archive has different
        // bytes and a different signature.
        teste::escrever_bytes(arquivo, teste::tar_gz({{teste::Entrada::Tipo::Arquivo, "velkora-tandrel",
                                                       "#!/bin/sh\necho " + versao + "\n", 0755}}));
        // The package is signed with the official key unless another is passed. The trusted
        // comment defaults to "velkora-tandrel <versao>"; a non-empty comentario replaces it, and
        // the mismatch cases use that to claim another version or flavor.
        auto assinatura = teste::assinar(chave ? *chave : *s_oficial, arquivo, teste::Formato::PreHash,
                                         comentario.empty() ? "velkora-tandrel " + versao : comentario);
        EXPECT_TRUE(assinatura);
        // The failed signature is already recorded by EXPECT_TRUE. A null manifest is returned,
        // and nothing is served or offered.
        if (!assinatura) return nullptr;
        const std::string caminho = "/pacotes/velkora-tandrel-" + versao + ".tar.gz";
        servico->pacote(caminho, arquivo.string());
        // The platforms map has a single key. An empty plataforma picks the host key, so
        // "linux-nenhuma" gives a manifest with no entry for this machine. The URL joins the
        // service origin with the package path minus its leading slash.
        json m = {{"version", versao},
                  {"pub_date", "2026-12-20T10:00:00Z"},
                  {"platforms",
                   {{plataforma.empty() ? "linux-" + arquitetura() : plataforma,
                     {{"url", servico->origem() + caminho.substr(1)}, {"signature", *assinatura}}}}}};
        // With notas as nullopt, the "notes" field is left out entirely instead of being sent
        // empty.
        if (notas) m["notes"] = *notas;
        // This sets what the endpoint answers. A later publish replaces the manifest, while
        // earlier package paths stay served.
        servico->atualizacao(m);
        return m;
    }

    // This goes through the same atualizacao_verificar command the webview uses and waits up to
    // 15s for the reply. The response is returned whether it was resolved or rejected, so callers
    // inspect both.
    std::shared_ptr<RespostaTeste> verificar_pelo_comando() {
        auto r = std::make_shared<RespostaTeste>();
        EXPECT_TRUE(ao_comando(unidade::invocacao(f->app, "atualizacao_verificar", json::object(), r)));
        EXPECT_TRUE(r->esperar(15s));
        return r;
    }

    // Counts the requests the fake service recorded. The prefix "atualizacao" is matched against
    // the request's acao field; any other prefix is matched against the start of the path, so
    // "/pacotes/" counts package downloads.
    std::size_t pedidos(const std::string& prefixo) {
        std::size_t n = 0;
        for (const auto& p : servico->pedidos()) {
            const bool endpoint = p["acao"] == "atualizacao";
            const std::string caminho = p["caminho"];
            if (prefixo == "atualizacao" ? endpoint : caminho.starts_with(prefixo)) ++n;
        }
        return n;
    }

    // Runs the app's pending work first, so events queued by other threads reach the fake webview.
    // The list is every event since the app was built, not only new ones, so comparing it to a
    // single event proves no second one was sent.
    std::vector<std::pair<std::string, json>> eventos() {
        f->app.processar();
        return f->webview().eventos;
    }

    // Reads the pending update through com, which hands the lambda the guarded value.
    bool pendente() {
        return f->estado->atualizacao_pendente.com([](const auto& a) { return a.has_value(); });
    }

    static inline teste::PastaTemporaria* s_chaves = nullptr;
    static inline std::optional<teste::ChaveTeste> s_oficial, s_outra;

    teste::PastaTemporaria pasta;
    // Members are destroyed in reverse order, so the app in f goes before the service and the
    // folder it downloads into.
    std::optional<ServicoFalso> servico{std::in_place};
    std::optional<AppTeste> f;
};

// Every case must resolve to null without downloading. The cases share one app, and pendente and
// the download count are cumulative, so a wrong download in any case also fails every later one.
// The installed version is 1.0.3, so "1.0.3-rc.1" sorts before it.
TEST_F(FluxoAtualizacao, versao_igual_ou_mais_velha_nao_e_atualizacao) {
    const struct {
        const char* caso;
        std::function<void()> preparar;
    } casos[] = {
        {"204", [&] { servico->atualizacao(nullptr); }},
        {"a mesma versão", [&] { (void)publicar("1.0.3"); }},
        {"mais velha", [&] { (void)publicar("1.0.2"); }},
        {"pré-lançamento da mesma", [&] { (void)publicar("1.0.3-rc.1"); }},
        {"outra máquina", [&] { (void)publicar("1.0.4", "x", nullptr, "linux-nenhuma"); }},
    };
    for (const auto& c : casos) {
        c.preparar();
        auto r = verificar_pelo_comando();
        EXPECT_TRUE(r->resolvida()) << c.caso;
        EXPECT_EQ(r->valor(), json(nullptr)) << c.caso;
        EXPECT_FALSE(pendente()) << c.caso;
        EXPECT_EQ(pedidos("/pacotes/"), 0u) << c.caso;
    }
    // No case may produce a notification or a webview event.
    EXPECT_TRUE(f->app.notificacoes.empty());
    EXPECT_TRUE(eventos().empty());
}

TEST_F(FluxoAtualizacao, versao_nova_baixada_fica_pendente_e_e_anunciada_uma_vez) {
    publicar("1.0.4");
    auto r = verificar_pelo_comando();
    ASSERT_TRUE(r->resolvida()) << r->valor();
    EXPECT_EQ(r->valor(), (json{{"versao", "1.0.4"}, {"notas", "Novidades"}}));
    EXPECT_TRUE(pendente());
    // The app's state command reports the pending version as well.
    EXPECT_EQ(comando_estado(f->app)["atualizacao"], "1.0.4");

    // The endpoint was asked about this machine and this version.
    auto ps = servico->pedidos();
    // Finds the first endpoint request. Its query carries the app, the target, the host
    // architecture and the running version 1.0.3.
    auto consulta =
        std::find_if(ps.begin(), ps.end(), [](const json& p) { return p["acao"] == "atualizacao"; });
    ASSERT_NE(consulta, ps.end());
    EXPECT_EQ((*consulta)["consulta"],
              "acao=atualizacao&app=tandrel&alvo=linux&arq=" + arquitetura() + "&versao=1.0.3");
    EXPECT_EQ((*consulta)["metodo"], "GET");

    // A fresh download notifies exactly once, without a sound.
    ASSERT_EQ(f->app.notificacoes.size(), 1u);
    EXPECT_EQ(f->app.notificacoes[0].titulo, "Velkora Tandrel 1.0.4 pronto");
    EXPECT_EQ(f->app.notificacoes[0].corpo, "A versão nova entra quando você fechar o app.");
    EXPECT_EQ(f->app.notificacoes[0].som, std::nullopt);
    const std::vector<std::pair<std::string, json>> um_evento{
        {"atualizacao-pronta", {{"versao", "1.0.4"}, {"notas", "Novidades"}}}};
    EXPECT_EQ(eventos(), um_evento);

    // From now on every caller hears the pending update at once, with no request.
    const auto antes = servico->pedidos().size();
    (void)publicar("1.0.5");
    EXPECT_EQ(verificar_pelo_comando()->valor(), (json{{"versao", "1.0.4"}, {"notas", "Novidades"}}));
    auto pelo_timer = verificar_atualizacao(f->app, RelatarErros::Nao);
    EXPECT_EQ(pelo_timer.tipo, ResultadoVerificacao::Tipo::Pronta);
    EXPECT_EQ(pelo_timer.pronta.versao, "1.0.4");
    EXPECT_EQ(servico->pedidos().size(), antes);
    EXPECT_EQ(f->app.notificacoes.size(), 1u);
    EXPECT_EQ(eventos(), um_evento);
}

// Notes missing from the manifest come back as an empty string. "1.1.0-rc.1" counts as newer than
// 1.0.3.
TEST_F(FluxoAtualizacao, lancamento_sem_notas_da_notas_vazias) {
    (void)publicar("1.1.0-rc.1", std::nullopt);
    EXPECT_EQ(verificar_pelo_comando()->valor(), (json{{"versao", "1.1.0-rc.1"}, {"notas", ""}}));
}

// A failed search rejects the command with one message. The timer path, called with
// RelatarErros::Nao, gets Nada instead of an error. preparar runs again before the timer check, so
// that path meets the same failure.
TEST_F(FluxoAtualizacao, falha_na_procura_so_aparece_para_quem_pediu) {
    const struct {
        const char* caso;
        std::function<void()> preparar;
    } casos[] = {
        {"HTTP 500", [&] { servico->roteiro("atualizacao", {{.status = 500, .corpo = "erro"}}); }},
        {"manifesto malformado",
         [&] {
             servico->roteiro("atualizacao", {{.status = 200, .corpo = json{{"version", 3}}}});
         }},
        {"manifesto que não é JSON",
         [&] { servico->roteiro("atualizacao", {{.status = 200, .corpo = "{quebrado"}}); }},
        {"manifesto sem fim",
         [&] {
             // The body stops inside the notes string, so the manifest is never complete.
             servico->roteiro(
                 "atualizacao",
                 {{.status = 200, .corpo = R"({"version": "1.0.4", "notes": ")", .sem_fim = true}});
         }},
    };
    for (const auto& c : casos) {
        c.preparar();
        auto r = verificar_pelo_comando();
        EXPECT_FALSE(r->resolvida()) << c.caso;
        EXPECT_EQ(r->valor(), "Não foi possível procurar atualizações agora.") << c.caso;
        c.preparar();
        EXPECT_EQ(verificar_atualizacao(f->app, RelatarErros::Nao).tipo, ResultadoVerificacao::Tipo::Nada)
            << c.caso;
        EXPECT_FALSE(pendente()) << c.caso;
    }
    EXPECT_TRUE(f->app.notificacoes.empty());
}

TEST_F(FluxoAtualizacao, endpoint_inalcancavel) {
    // Only the command reports the connection failure; the timer path again gets Nada.
    servico.reset();  // nothing answers on the test build's port now
    auto r = verificar_pelo_comando();
    EXPECT_FALSE(r->resolvida());
    EXPECT_EQ(r->valor(), "Não foi possível procurar atualizações agora.");
    EXPECT_EQ(verificar_atualizacao(f->app, RelatarErros::Nao).tipo, ResultadoVerificacao::Tipo::Nada);
}

// Unlike search failures, a package that fails verification is an Erro even for the timer with
// RelatarErros::Nao. It carries the download message, and nothing stays pending.
TEST_F(FluxoAtualizacao, pacote_que_nao_confere_nao_fica_pendente) {
    const struct {
        const char* caso;
        std::function<void()> preparar;
    } casos[] = {
        {"assinado com outra chave", [&] { (void)publicar("1.0.4", "x", &*s_outra); }},
        {"versão mais velha assinada, anunciada como nova",
         [&] { (void)publicar("1.0.4", "x", nullptr, "", "velkora-tandrel 1.0.2"); }},
        {"assinado para outro sabor",
         [&] { (void)publicar("1.0.4", "x", nullptr, "", "velkora-painel 1.0.4"); }},
        {"pacote trocado depois de assinado",
         [&] {
             (void)publicar("1.0.4");
             // Overwritten after signing, the content no longer matches the signature already in
             // the manifest.
             teste::escrever_bytes(pasta / "pacote-1.0.4.tar.gz", "outro conteúdo");
         }},
        {"pacote ausente",
         [&] {
             (void)publicar("1.0.4");
             std::filesystem::remove(pasta / "pacote-1.0.4.tar.gz");
         }},
    };
    for (const auto& c : casos) {
        c.preparar();
        auto r = verificar_pelo_comando();
        EXPECT_FALSE(r->resolvida()) << c.caso;
        EXPECT_EQ(r->valor(), "Não foi possível baixar a atualização.") << c.caso;
        auto pelo_timer = verificar_atualizacao(f->app, RelatarErros::Nao);
        EXPECT_EQ(pelo_timer.tipo, ResultadoVerificacao::Tipo::Erro) << c.caso;
        EXPECT_EQ(pelo_timer.erro, "Não foi possível baixar a atualização.") << c.caso;
        EXPECT_FALSE(pendente()) << c.caso;
    }
    EXPECT_TRUE(f->app.notificacoes.empty());
    EXPECT_TRUE(eventos().empty());
}

TEST_F(FluxoAtualizacao, atualizador_sem_chave_valida_fica_indisponivel) {
    // With "AAAA" as the key, no updater is registered, so both paths answer with the unavailable
    // message and never reach the endpoint.
    criar_app("AAAA");
    (void)publicar("1.0.4");
    EXPECT_EQ(verificar_pelo_comando()->valor(), "Atualizador indisponível.");
    auto pelo_timer = verificar_atualizacao(f->app, RelatarErros::Nao);
    EXPECT_EQ(pelo_timer.erro, "Atualizador indisponível.");
    EXPECT_EQ(pedidos("atualizacao"), 0u);
}

TEST_F(FluxoAtualizacao, uma_procura_por_vez) {
    // The first check waits in the endpoint; every other caller answers at once.
    auto manifesto = publicar("1.0.4");
    // The endpoint holds its reply for 1.5s, which keeps the first check running while the others
    // call.
    servico->roteiro("atualizacao", {{.status = 200, .corpo = manifesto, .atraso = 1.5}});
    auto primeira =
        std::async(std::launch::async, [&] { return verificar_atualizacao(f->app, RelatarErros::Sim); });
    // Waiting for the first request ensures the async check already holds the turn before the
    // other callers start.
    ASSERT_TRUE(esperar_ate([&] { return pedidos("atualizacao") == 1; }, 10s));

    // While the first check runs, the command resolves to null and the tray says everything is up
    // to date.
    auto segunda = verificar_pelo_comando();
    EXPECT_TRUE(segunda->resolvida());
    EXPECT_EQ(segunda->valor(), json(nullptr));
    atualizar_pela_bandeja(f->app);
    ASSERT_TRUE(esperar_ate([&] { return f->app.notificacoes.size() == 1; }, 10s));
    EXPECT_EQ(f->app.notificacoes[0].titulo, "Tudo em dia");
    EXPECT_EQ(f->app.notificacoes[0].corpo, "Você já está na versão mais nova.");
    // Checks that both quick answers came while the first check was still inside the 1.5s delay.
    EXPECT_EQ(primeira.wait_for(0s), std::future_status::timeout) << "the first check is still running";

    // The first one goes on to the end.
    auto r = primeira.get();
    EXPECT_EQ(r.tipo, ResultadoVerificacao::Tipo::Pronta);
    EXPECT_EQ(r.pronta.versao, "1.0.4");
    EXPECT_EQ(pedidos("atualizacao"), 1u);
    EXPECT_EQ(pedidos("/pacotes/"), 1u);
    EXPECT_EQ(f->app.notificacoes.size(), 2u);
}

// A failed check must give the turn back, or the later checks would return at once. The test
// expects the broken scripted answer to serve only the next request, after which the command gets
// the published manifest.
TEST_F(FluxoAtualizacao, a_vez_volta_depois_de_uma_procura_que_falhou) {
    servico->roteiro("atualizacao", {{.status = 500}});
    EXPECT_EQ(verificar_atualizacao(f->app, RelatarErros::Sim).tipo, ResultadoVerificacao::Tipo::Erro);
    (void)publicar("1.0.4");
    servico->roteiro("atualizacao", {{.status = 200, .corpo = "{quebrado"}});
    EXPECT_EQ(verificar_atualizacao(f->app, RelatarErros::Nao).tipo, ResultadoVerificacao::Tipo::Nada);
    EXPECT_EQ(verificar_pelo_comando()->valor(), (json{{"versao", "1.0.4"}, {"notas", "Novidades"}}));
}

// The tray reports every outcome as a notification. The search error shows the same message the
// command rejects with, without a sound.
TEST_F(FluxoAtualizacao, bandeja_avisa_o_resultado) {
    atualizar_pela_bandeja(f->app);
    ASSERT_TRUE(esperar_ate([&] { return f->app.notificacoes.size() == 1; }, 10s));
    EXPECT_EQ(f->app.notificacoes[0].titulo, "Tudo em dia");
    EXPECT_EQ(f->app.notificacoes[0].corpo, "Você já está na versão mais nova.");

    servico->roteiro("atualizacao", {{.status = 503}});
    atualizar_pela_bandeja(f->app);
    ASSERT_TRUE(esperar_ate([&] { return f->app.notificacoes.size() == 2; }, 10s));
    EXPECT_EQ(f->app.notificacoes[1].titulo, "Não deu para procurar agora");
    EXPECT_EQ(f->app.notificacoes[1].corpo, "Não foi possível procurar atualizações agora.");
    EXPECT_EQ(f->app.notificacoes[1].som, std::nullopt);

    // A fresh download notifies once, from the flow; a pending one says nothing.
    (void)publicar("1.0.4");
    atualizar_pela_bandeja(f->app);
    ASSERT_TRUE(esperar_ate([&] { return f->app.notificacoes.size() == 3; }, 10s));
    EXPECT_EQ(f->app.notificacoes[2].titulo, "Velkora Tandrel 1.0.4 pronto");
    // With 1.0.4 pending, two more tray checks add no notification within 300ms.
    atualizar_pela_bandeja(f->app);
    atualizar_pela_bandeja(f->app);
    EXPECT_FALSE(esperar_ate([&] { return f->app.notificacoes.size() > 3; }, 300ms));
}

TEST_F(FluxoAtualizacao, tarefa_procura_depois_da_espera_e_nao_procura_com_pendente) {
    (void)publicar("1.0.4");
    // A 10ms first wait and 20ms pauses let the task loop many times within the test.
    f->app.tarefas().lancar_longa(
        [&](std::stop_token parar) { tarefa_atualizar(f->app, parar, {.primeira = 10ms, .pausa = 20ms}); });
    ASSERT_TRUE(esperar_ate([&] { return pendente(); }, 10s));
    // Errors and answers were all swallowed by the timer; the download notified once.
    ASSERT_TRUE(esperar_ate([&] { return f->app.notificacoes.size() == 1; }, 5s));
    // Exactly one search happens: once something is pending, later rounds only look at the pending
    // state.
    const auto procuras = pedidos("atualizacao");
    EXPECT_EQ(procuras, 1u);
    // Many pauses later still no request: the task only tests for the pending update.
    EXPECT_FALSE(esperar_ate([&] { return pedidos("atualizacao") > procuras; }, 300ms));
}

TEST_F(FluxoAtualizacao, tarefa_ignora_erros_e_tenta_de_novo) {
    // Two scripted 500s and then the default answer. Reaching three searches proves the task went
    // on after both errors, and neither error produced a notification.
    servico->roteiro("atualizacao", {{.status = 500}, {.status = 500}});
    f->app.tarefas().lancar_longa(
        [&](std::stop_token parar) { tarefa_atualizar(f->app, parar, {.primeira = 1ms, .pausa = 5ms}); });
    ASSERT_TRUE(esperar_ate([&] { return pedidos("atualizacao") >= 3; }, 10s));
    EXPECT_TRUE(f->app.notificacoes.empty());
    EXPECT_FALSE(pendente());
}

TEST_F(FluxoAtualizacao, instalar_que_falha_descarta_a_atualizacao) {
    // The test runner does not run from an installed bundle, so the install fails
    // without touching anything.
    const auto sem_nome = teste::arquivos_sem_nome();
    (void)publicar("1.0.4");
    ASSERT_TRUE(verificar_pelo_comando()->resolvida());
    ASSERT_TRUE(pendente());
    EXPECT_EQ(teste::arquivos_sem_nome().size(), sem_nome.size() + 1) << "the package waits in its file";
    auto r = std::make_shared<RespostaTeste>();
    // The command answers once. The failed install clears the pending update, deletes its file and
    // does not restart, so a second install finds nothing to install.
    ASSERT_TRUE(ao_comando(unidade::invocacao(f->app, "atualizacao_instalar", json::object(), r)));
    ASSERT_EQ(r->respostas(), 1);
    EXPECT_EQ(r->valor(), "A atualização não pôde ser instalada.");
    EXPECT_FALSE(pendente());
    EXPECT_EQ(teste::arquivos_sem_nome(), sem_nome) << "the package's file went with it";
    EXPECT_EQ(f->app.reinicios, 0);
    auto de_novo = std::make_shared<RespostaTeste>();
    ASSERT_TRUE(ao_comando(unidade::invocacao(f->app, "atualizacao_instalar", json::object(), de_novo)));
    EXPECT_EQ(de_novo->valor(), "Nenhuma atualização baixada.");
}

TEST_F(FluxoAtualizacao, sair_consome_a_atualizacao_pendente) {
    const auto sem_nome = teste::arquivos_sem_nome();
    // Saindo with nothing pending changes nothing.
    ao_evento_app(f->app, {plataforma::EventoApp::Tipo::Saindo, 0});
    EXPECT_FALSE(pendente());
    (void)publicar("1.0.4");
    ASSERT_TRUE(verificar_pelo_comando()->resolvida());
    ASSERT_TRUE(pendente());
    // Events other than the exit leave it alone.
    for (auto tipo : {plataforma::EventoApp::Tipo::Pronto, plataforma::EventoApp::Tipo::SaidaPedida,
                      plataforma::EventoApp::Tipo::Outro}) {
        ao_evento_app(f->app, {tipo, 0});
    }
    EXPECT_TRUE(pendente());
    // Saindo drops the pending update and its file, but it neither restarts nor sets an exit code.
    ao_evento_app(f->app, {plataforma::EventoApp::Tipo::Saindo, 0});
    EXPECT_FALSE(pendente());
    EXPECT_EQ(teste::arquivos_sem_nome(), sem_nome) << "the package's file went with it";
    EXPECT_EQ(f->app.reinicios, 0);
    EXPECT_FALSE(f->app.saida.has_value());
}

TEST(EventosApp, reabrir_mostra_a_janela_principal) {
    // The window is hidden and its log cleared first, so the log shows only what Reabrir does.
    AppTeste f(unidade::JanelaInicial::Principal);
    f.principal().ocultar();
    f.principal().registro.clear();
    ao_evento_app(f.app, {plataforma::EventoApp::Tipo::Reabrir, 0});
    EXPECT_TRUE(f.principal().visivel());
    EXPECT_TRUE(f.principal().em_foco());
    // Reabrir restores, shows and focuses the main window, in that order.
    EXPECT_EQ(f.principal().registro, (std::vector<std::string>{"desminimizar", "mostrar", "focar"}));
    // The notices loop was woken.
    EXPECT_TRUE(f.estado->acordar_avisos.esperar(0ms));
}

}  // namespace
}  // namespace velkora
