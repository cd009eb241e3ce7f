/*
 * Tests the notice code that touches the app: the tray tooltip and badge text built from a count,
 * the focus question asked from a worker thread, notification sounds, and the polling loop
 * tarefa_avisos running on a std::jthread against a fake HTTP service. Work posted from other
 * threads only lands when the main-thread queue runs, so the tests pump f.app.processar()
 * themselves. The loop fixture wakes the loop with a signal and filters the requests the fake
 * service recorded. It then checks query strings, badge and tooltip, notifications and the shared
 * notice file.
 */
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/api.hpp"
#include "apoio/servico_falso.hpp"
#include "avisos/contagem.hpp"
#include "avisos/notificar.hpp"
#include "avisos/tarefa.hpp"
#include "comandos/sessao.hpp"
#include "fixture_app.hpp"

namespace velkora {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using teste::RespostaRoteiro;
using teste::ServicoFalso;
using unidade::AppTeste;
using unidade::esperar_ate;

// ---- count, tooltip, focus, notifications ----------------------------------------------

TEST(Contagem, texto_da_dica) {
    // Singular at 1, plural above it, and at 0 only the bare name. The maximum uint64 count is
    // printed in full.
    const struct {
        std::uint64_t contagem;
        const char* texto;
    } casos[] = {
        {0, "Velkora Tandrel"},
        {1, "Velkora Tandrel · 1 novidade"},
        {2, "Velkora Tandrel · 2 novidades"},
        {18446744073709551615ull, "Velkora Tandrel · 18446744073709551615 novidades"},
    };
    // texto_dica takes the name as an argument, so this check needs no app.
    for (const auto& c : casos) EXPECT_EQ(texto_dica("Velkora Tandrel", c.contagem), c.texto);
}

TEST(Contagem, mostra_no_emblema_e_na_dica_com_o_nome_do_sabor) {
    AppTeste f{unidade::JanelaInicial::Principal};
    // The flavour set here changes the name used in the tooltip, which is why these expected
    // strings differ from the default name in the other tests.
    f.estado->sabor = Sabor::Pro;
    const struct {
        std::uint64_t contagem;
        // The badge is an optional signed 64-bit value. Zero clears it, and the maximum uint64
        // count is expected as the maximum int64 rather than a wrapped negative number.
        std::optional<std::int64_t> emblema;
        const char* dica;
    } casos[] = {
        {3, 3, "Quillory PRO · 3 novidades"},
        {1, 1, "Quillory PRO · 1 novidade"},
        {0, std::nullopt, "Quillory PRO"},
        {18446744073709551615ull, 9223372036854775807ll, "Quillory PRO · 18446744073709551615 novidades"},
    };
    for (const auto& c : casos) {
        mostrar_contagem(f.app, c.contagem);
        // Nothing happens off the main thread.
        EXPECT_NE(f.app.dica_bandeja, c.dica);
        // processar runs the queued update, so the badge and tooltip are checked only after it.
        f.app.processar();
        EXPECT_EQ(f.principal().contagem, c.emblema) << c.contagem;
        EXPECT_EQ(f.app.dica_bandeja, c.dica);
    }
}

// With no main window the count still reaches the tooltip. There is no badge to check.
TEST(Contagem, sem_janela_principal_so_a_dica_muda) {
    AppTeste f;
    mostrar_contagem(f.app, 2);
    f.app.processar();
    EXPECT_EQ(f.app.dica_bandeja, "Velkora Tandrel · 2 novidades");
}

// Asks from a worker, as the loop does, while this thread plays the main thread.
bool em_foco_de_um_trabalhador(AppTeste& f) {
    // std::launch::async forces a real second thread. janela_em_foco blocks there until the main
    // thread answers.
    auto resposta = std::async(std::launch::async, [&] { return janela_em_foco(f.app); });
    while (resposta.wait_for(1ms) != std::future_status::ready) f.app.processar();
    return resposta.get();
}

TEST(Foco, so_visivel_e_com_foco_conta) {
    AppTeste f;
    // With no window at all the answer is false.
    EXPECT_FALSE(em_foco_de_um_trabalhador(f));
    f.criar_principal();
    auto& main = f.principal();
    EXPECT_FALSE(em_foco_de_um_trabalhador(f));  // visible, no focus
    main.focar();
    EXPECT_TRUE(em_foco_de_um_trabalhador(f));
    // Hiding a focused window makes the answer false again, so the window must be both visible and
    // focused.
    main.ocultar();
    EXPECT_FALSE(em_foco_de_um_trabalhador(f));
}

TEST(Foco, um_pedido_de_parada_solta_quem_espera) {
    AppTeste f{unidade::JanelaInicial::Principal};
    f.principal().focar();
    std::stop_source parar;
    // The overload taking a stop token lets the wait end without any answer from the main thread.
    auto resposta = std::async(std::launch::async, [&] { return janela_em_foco(f.app, parar.get_token()); });
    // The main thread never answers.
    EXPECT_EQ(resposta.wait_for(50ms), std::future_status::timeout);
    // Once stop is requested, the pending call returns false even though the window is focused.
    parar.request_stop();
    EXPECT_FALSE(resposta.get());
}

// notificar posts without a sound. notificar_aviso attaches one only for Som::Tocar, so Som::Mudo
// leaves som empty just like plain notificar.
TEST(Notificar, so_o_aviso_com_som_toca_glass) {
    AppTeste f;
    notificar(f.app, "A", "a");
    notificar_aviso(f.app, "B", "b", Som::Mudo);
    notificar_aviso(f.app, "C", "c", Som::Tocar);
    ASSERT_EQ(f.app.notificacoes.size(), 3u);
    EXPECT_EQ(f.app.notificacoes[0].som, std::nullopt);
    EXPECT_EQ(f.app.notificacoes[1].som, std::nullopt);
    EXPECT_EQ(f.app.notificacoes[2].titulo, "C");
    EXPECT_EQ(f.app.notificacoes[2].corpo, "c");
    EXPECT_EQ(f.app.notificacoes[2].som, "Glass");
}

// ---- the loop against the fake service -------------------------------------------------

const std::string kToken = "1700000000_7_0123456789abcdef0123456789abcdef";
const std::string kEmail = "demo@velkora.com.br";
// A first cycle at once and waits that only a wake-up ends.
const PrazosAvisos kPrazos{0ms, std::chrono::hours(1), 0ms};

// Fixture pairing a fake service with an app that starts with a main window. The loop under test
// runs on m_tarefa only after iniciar.
class TarefaAvisos : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake service must be listening before the HTTP client is pointed at it.
        ASSERT_TRUE(servico.pronto());
        f.estado->cliente = unidade::cliente_http("Teste");
        // The main window is hidden so the focus question answers false and ready notices are not
        // held back.
        f.principal().ocultar();
    }
    // Joins the loop even when an assertion ended the test early.
    void TearDown() override { parar(); }

    void iniciar() {
        // The loop receives the jthread's own stop token, so request_stop in parar reaches it.
        m_tarefa = std::jthread([this](std::stop_token s) { tarefa_avisos(f.app, std::move(s), kPrazos); });
    }
    void parar() {
        // Returns early when the loop was never started or was already joined, so a test may call
        // parar itself before TearDown calls it again.
        if (!m_tarefa.joinable()) return;
        m_tarefa.request_stop();
        m_tarefa.join();
    }

    // Keeps only the recorded requests whose acao is avisos. Other calls to the fake service, such
    // as the session check, are left out.
    std::vector<json> avisos() {
        std::vector<json> r;
        for (const auto& p : servico.pedidos())
            if (p["acao"] == "avisos") r.push_back(p);
        return r;
    }
    // Plays the main thread until the condition holds.
    template <class F>
    bool ate(F condicao) {
        // Each poll runs the main-thread queue before testing the condition, so conditions that
        // depend on UI updates can become true. Returns false if 20 seconds pass without the
        // condition holding.
        return esperar_ate(
            [&] {
                f.app.processar();
                return condicao();
            },
            20s);
    }
    bool ate_pedidos(std::size_t n) {
        // Uses at least n, not exactly n. Tests check the exact number only after stopping the
        // loop.
        return ate([&] { return avisos().size() >= n; });
    }
    // The waits in kPrazos last an hour, so this signal is what starts every cycle after the
    // first.
    void acordar() { f.estado->acordar_avisos.sinalizar(); }

    ServicoFalso servico;
    AppTeste f{unidade::JanelaInicial::Principal};

private:
    std::jthread m_tarefa;
};

json resposta(const char* agora, json mais = json::object()) {
    json r = {{"ok", true}, {"agora", agora}};
    r.update(mais);
    return r;
}

TEST_F(TarefaAvisos, um_ciclo_por_espera_com_contagem_avisos_e_eleicao) {
    servico.sessao(kToken, kEmail);
    definir_token(*f.estado, kToken);
    const json tudo = {
        {"chamadas", {{{"codigo", "sala-9"}, {"de", "Dora"}, {"titulo", "Pauta"}}}},
        {"ntf", {{"total", 2}, {"novos", {{{"id", 7}, {"titulo", "Post"}, {"texto", "Aprovado"}}}}}},
        {"chat",
         {{"naoLidas", 1}, {"cursor", 11}, {"novas", {{{"id", 5}, {"nome", "Caio"}, {"previa", "Oi"}}}}}}};
    // Three scripted answers, one for each cycle. Each carries one call, one novelty and one chat
    // message.
    servico.roteiro("avisos", {{.corpo = resposta("10:00", tudo)},
                               {.corpo = resposta("10:01", tudo)},
                               {.corpo = resposta("10:02", tudo)}});
    iniciar();

    // First cycle: 2 ntf total plus 1 unread chat message gives a count of 3. No notifications are
    // posted, because the first answer only shows the count.
    ASSERT_TRUE(ate([&] { return f.principal().contagem == 3; }));
    EXPECT_EQ(f.app.dica_bandeja, "Velkora Tandrel · 3 novidades");
    EXPECT_TRUE(f.app.notificacoes.empty());
    // The loop won the election and wrote the shared notice file with its own app id first. Only
    // the opening of the file is compared.
    EXPECT_EQ(teste::ler_bytes(f.pasta / "velkora-avisos.json").substr(0, 17), R"({"app":"tandrel",)");

    acordar();
    // The second answer repeats the same content, but now it counts as new. It gives one call, one
    // novelty and one message, in that order, each with sound.
    ASSERT_TRUE(ate([&] { return f.app.notificacoes.size() == 3; }));
    EXPECT_EQ(f.app.notificacoes[0].titulo, "Dora está chamando você");
    EXPECT_EQ(f.app.notificacoes[1].titulo, "Post");
    EXPECT_EQ(f.app.notificacoes[2].titulo, "Caio");
    for (const auto& n : f.app.notificacoes) EXPECT_EQ(n.som, "Glass");

    acordar();
    ASSERT_TRUE(ate_pedidos(3));
    parar();
    const auto pedidos = avisos();
    ASSERT_EQ(pedidos.size(), 3u);
    // The first query sends empty marks. Later ones carry the previous answer's agora, URL-encoded
    // (10:00 becomes 10%3A00), and the chat cursor 11.
    EXPECT_EQ(pedidos[0]["consulta"], "acao=avisos&ntf=&chat=");
    EXPECT_EQ(pedidos[1]["consulta"], "acao=avisos&ntf=10%3A00&chat=11");
    EXPECT_EQ(pedidos[2]["consulta"], "acao=avisos&ntf=10%3A01&chat=11");
    // After the loop stops, pumping the queue adds nothing, because the third answer held only
    // keys already seen.
    f.app.processar();
    EXPECT_EQ(f.app.notificacoes.size(), 3u);
}

TEST_F(TarefaAvisos, acordar_durante_um_ciclo_vale_para_a_espera_seguinte) {
    servico.sessao(kToken, kEmail);
    definir_token(*f.estado, kToken);
    // The second answer takes a moment, so the loop is inside that cycle when it is woken.
    servico.roteiro("avisos", {{.corpo = resposta("10:00")}, {.corpo = resposta("10:01"), .atraso = 0.3}});
    iniciar();
    ASSERT_TRUE(ate_pedidos(1));
    acordar();
    ASSERT_TRUE(ate_pedidos(2));
    // The wake-up at the previous step arrived while the delayed second cycle was running. The
    // third request only comes if that wake-up was kept for the next wait, which otherwise lasts
    // an hour.
    acordar();
    ASSERT_TRUE(ate_pedidos(3));
    parar();
    // Exactly three requests: the wake-up counted once, not once per cycle.
    EXPECT_EQ(avisos().size(), 3u);
}

TEST_F(TarefaAvisos, quem_nao_e_avisador_so_mostra_a_contagem) {
    servico.sessao(kToken, kEmail);
    definir_token(*f.estado, kToken);
    // A notifier of higher priority wrote the file a moment ago.
    const auto agora =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // ts is the current time in seconds, so another app's fresh entry makes this loop lose the
    // election.
    const std::string arquivo = R"({"app":"painel","ts":)" + std::to_string(agora) + "}";
    teste::escrever_bytes(f.pasta / "velkora-avisos.json", arquivo);
    const json novidade = {{"ntf", {{"total", 1}, {"novos", {{{"id", 7}, {"titulo", "Post"}}}}}}};
    servico.roteiro("avisos", {{.corpo = resposta("10:00")}, {.corpo = resposta("10:01", novidade)}});
    iniciar();
    ASSERT_TRUE(ate_pedidos(1));
    acordar();
    // A loop that is not the notifier still shows the count, here the ntf total of 1.
    ASSERT_TRUE(ate([&] { return f.principal().contagem == 1; }));
    parar();
    f.app.processar();
    EXPECT_TRUE(f.app.notificacoes.empty());
    // The file is unchanged byte for byte: the loop that lost the election does not write it.
    EXPECT_EQ(teste::ler_bytes(f.pasta / "velkora-avisos.json"), arquivo);
}

TEST_F(TarefaAvisos, sessao_encerrada_zera_a_contagem_e_verifica_a_sessao) {
    definir_token(*f.estado, kToken);  // unknown to the service
    // The badge is preset so the test can see the expiry clear it.
    f.principal().definir_contagem(4);
    iniciar();
    // The check asks "eu", gets the same answer, forgets the session and shows the entry page.
    ASSERT_TRUE(ate([&] { return !ler_token(*f.estado).has_value(); }));
    // Waits until the session check finishes, so the UI state below is the final one.
    ASSERT_TRUE(ate([&] { return !f.estado->verificando.load(); }));
    f.app.processar();
    EXPECT_EQ(f.principal().contagem, std::nullopt);
    EXPECT_EQ(f.app.dica_bandeja, "Velkora Tandrel");
    // The entry page is shown with the reason expirou.
    EXPECT_EQ(f.webview().url(), "velkora://localhost/index.html?motivo=expirou");
    parar();
    // No second avisos request was made before the loop stopped.
    EXPECT_EQ(avisos().size(), 1u);
}

TEST_F(TarefaAvisos, para_no_atraso_inicial_e_na_espera) {
    servico.sessao(kToken, kEmail);
    definir_token(*f.estado, kToken);
    std::jthread tarefa([this](std::stop_token s) {
        // Here the initial delay is an hour. A stop requested right away must end that delay
        // before any request is made.
        tarefa_avisos(f.app, std::move(s), PrazosAvisos{std::chrono::hours(1), std::chrono::hours(1), 0ms});
    });
    tarefa.request_stop();
    tarefa.join();
    EXPECT_TRUE(avisos().empty());
}

}  // namespace
}  // namespace velkora
