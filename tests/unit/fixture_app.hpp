#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/api.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "atualizar/atualizar.hpp"
#include "comandos/estado.hpp"
#include "janela/configurar.hpp"
#include "lib/contexto.hpp"
#include "platform/aplicacao.hpp"
#include "platform/janela.hpp"
#include "platform/teste/aplicacao_teste.hpp"
#include "sabor/sabor.hpp"

// The in-memory application with a registered Estado, its folders in a private
// temporary folder that goes away with the fixture.
namespace velkora::unidade {

namespace fs = std::filesystem;

using teste::PastaTemporaria;

// Polls the condition until it holds or the limit runs out; returns its last value.
template <class F>
bool esperar_ate(F condicao, std::chrono::milliseconds limite = std::chrono::seconds(5)) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() >= fim) return condicao();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A press of the person's, just now and newer than any before it: what a click gives a request.
inline plataforma::Entrada nova_entrada() {
    static std::atomic<std::uint64_t> serial{0};
    return {++serial, std::chrono::steady_clock::now()};
}
// A request the page's user made: the toolkit's word and a fresh press.
inline plataforma::Gesto gesto_da_pessoa() { return {true, nova_entrada()}; }

// The shared client as the composition root builds it.
inline std::shared_ptr<plataforma::ClienteHttp> cliente_http(const std::string& user_agent) {
    return plataforma::criar_cliente_http(config_cliente(user_agent)).valor();
}

// Whether the fixture opens the main window as the program does at start.
enum class JanelaInicial { Nenhuma, Principal };

struct AppTeste {
    PastaTemporaria pasta;
    // Declared after the folder: its workers stop before the folder goes away.
    plataforma::teste::AplicacaoTeste app;
    std::shared_ptr<Estado> estado = std::make_shared<Estado>();

    explicit AppTeste(JanelaInicial janela = JanelaInicial::Nenhuma) : AppTeste(gerar_contexto(), janela) {}
    // Another compiled configuration (an update key of the test's own, say).
    explicit AppTeste(Contexto contexto, JanelaInicial janela = JanelaInicial::Nenhuma) {
        fs::create_directories(pasta / "config");
        fs::create_directories(pasta / "dados");
        app.config = (pasta / "config").string();
        app.dados = (pasta / "dados").string();
        app.registrar(std::make_shared<velkora::Contexto>(std::move(contexto)));
        estado->caminho_perfil = (pasta / "config" / "perfil.json").string();
        estado->caminho_sessao = (pasta / "dados" / "sessao").string();
        estado->sabor = Sabor::Tandrel;
        app.registrar(estado);
        ligar_janela(app);
        ligar_atualizacao(app);
        if (janela == JanelaInicial::Principal) criar_principal();
    }

    void criar_principal() {
        auto r = criar_janela_principal(app, false);
        if (!r) std::abort();
    }

    plataforma::teste::JanelaTeste& principal() { return *app.janela_teste("main"); }
    plataforma::teste::WebViewTeste& webview() { return principal().webview_teste(); }

    plataforma::teste::JanelaTeste& criar_janela(const std::string& rotulo) {
        plataforma::ConfigJanela c;
        c.rotulo = rotulo;
        c.url = "about:blank";
        auto r = app.criar_janela(std::move(c));
        if (!r) std::abort();
        return *app.janela_teste(rotulo);
    }
};

// The answer channel of one page command, waited on from the test thread.
class RespostaTeste final : public plataforma::Resposta {
public:
    void resolver(const nlohmann::json& valor) override { responder(true, valor); }
    void rejeitar(const nlohmann::json& valor) override { responder(false, valor); }

    // True once an answer came, within the limit.
    bool esperar(std::chrono::milliseconds limite = std::chrono::seconds(5)) {
        std::unique_lock trava(m_mutex);
        return m_cv.wait_for(trava, limite, [this] { return m_respostas > 0; });
    }
    int respostas() {
        std::lock_guard trava(m_mutex);
        return m_respostas;
    }
    bool resolvida() {
        std::lock_guard trava(m_mutex);
        return m_resolvida;
    }
    nlohmann::json valor() {
        std::lock_guard trava(m_mutex);
        return m_valor;
    }

private:
    void responder(bool resolvida, const nlohmann::json& valor) {
        {
            std::lock_guard trava(m_mutex);
            // A command answers once; a second answer is a fault wherever it shows.
            if (m_respostas > 0) ADD_FAILURE() << "a second answer: " << valor.dump();
            ++m_respostas;
            m_resolvida = resolvida;
            m_valor = valor;
        }
        m_cv.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_respostas = 0;
    bool m_resolvida = false;
    nlohmann::json m_valor;
};

inline plataforma::Invocacao invocacao(plataforma::Aplicacao& app, std::string comando, nlohmann::json args,
                                       std::shared_ptr<RespostaTeste> resposta, std::string rotulo = "main",
                                       plataforma::Entrada entrada = {}) {
    plataforma::Invocacao inv;
    inv.comando = std::move(comando);
    inv.args = std::move(args);
    inv.rotulo_janela = rotulo;
    inv.rotulo_webview = rotulo;
    inv.app = &app;
    inv.resposta = std::move(resposta);
    inv.entrada = entrada;
    return inv;
}

}  // namespace velkora::unidade
