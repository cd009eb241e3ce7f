/*
 * Collects the program's handlers and settings into one Ligacoes record, then hands that record,
 * the platform configuration and the arguments to an AplicacaoGtk when executar runs. Each setter
 * only stores a callback or a config, so the setters may be called in any order before executar,
 * and a repeated call replaces the earlier value. executar moves all three members into the new
 * application, which m_app keeps owned by the builder. novo_construtor returns this GTK builder
 * behind the generic Construtor interface.
 */
#include "platform/construtor.hpp"

#include "platform/aplicacao.hpp"
#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/janela.hpp"
#include "platform/webview.hpp"

namespace plataforma::gtk {

namespace {

// Gathers the facilities and handlers, then builds the application at executar.
class ConstrutorGtk final : public Construtor {
public:
    ConstrutorGtk(ConfigPlataforma config, std::vector<std::string> args)
        : m_config(std::move(config)), m_args(std::move(args)) {}

    void instancia_unica(
        std::function<void(Aplicacao&, const std::vector<std::string>&, const std::string&)> cb) override {
        // The flag is what asks for a single instance, apart from the callback, so calling this
        // even with an empty callback still turns it on.
        m_ligacoes.unica = true;
        m_ligacoes.manipuladores.ao_segunda_instancia = std::move(cb);
    }
    void guarda(std::function<bool(WebView&, const std::string&, Quadro, const Gesto&)> cb) override {
        m_ligacoes.manipuladores.ao_navegar = std::move(cb);
    }
    void geometria(ConfigGeometria config) override { m_ligacoes.geometria = std::move(config); }
    // Exit and restart are the application's own (sair, reiniciar); only the restart's
    // arguments come from the program.
    void processo(ConfigProcesso config) override { m_ligacoes.processo = std::move(config); }
    void iniciar_com_sistema(ConfigIniciarComSistema config) override {
        m_ligacoes.inicio_sistema = std::move(config);
    }
    void desenho(std::function<Aceleracao(const SondaDesenho&)> decidir) override {
        m_ligacoes.decidir_aceleracao = std::move(decidir);
    }
    void configurar(std::function<velkora::Resultado<void>(Aplicacao&)> cb) override {
        m_ligacoes.manipuladores.configurar = std::move(cb);
    }
    void ao_evento_menu(std::function<void(Aplicacao&, const std::string&)> cb) override {
        m_ligacoes.manipuladores.ao_evento_menu = std::move(cb);
    }
    void ao_comando(std::function<bool(Invocacao)> cb) override {
        m_ligacoes.manipuladores.ao_comando = std::move(cb);
    }
    void ao_evento_janela(std::function<void(Janela&, const EventoJanela&)> cb) override {
        m_ligacoes.manipuladores.ao_evento_janela = std::move(cb);
    }
    int executar(std::function<void(Aplicacao&, const EventoApp&)> ao_evento_app) override {
        m_ligacoes.ao_evento_app = std::move(ao_evento_app);
        // After this line m_config, m_args and m_ligacoes are moved-from; the application lives in
        // m_app for as long as the builder does.
        m_app = std::make_unique<AplicacaoGtk>(std::move(m_config), std::move(m_args), std::move(m_ligacoes));
        return m_app->executar();
    }

private:
    ConfigPlataforma m_config;
    std::vector<std::string> m_args;
    Ligacoes m_ligacoes;
    std::unique_ptr<AplicacaoGtk> m_app;
};

}  // namespace

}  // namespace plataforma::gtk

namespace plataforma {
std::unique_ptr<Construtor> novo_construtor(ConfigPlataforma config, std::vector<std::string> args) {
    return std::make_unique<gtk::ConstrutorGtk>(std::move(config), std::move(args));
}
}  // namespace plataforma
