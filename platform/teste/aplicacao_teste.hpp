#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/aplicacao.hpp"
#include "platform/bandeja.hpp"
#include "platform/janela.hpp"
#include "platform/menu.hpp"
#include "platform/webview.hpp"

// The in-memory shell: every request is recorded, and main-thread hand-overs wait
// in a queue until the test runs them with processar().
namespace plataforma::teste {

class AplicacaoTeste;
class JanelaTeste;

class WebViewTeste final : public WebView {
public:
    WebViewTeste(JanelaTeste& janela, std::string rotulo) : m_janela(janela), m_rotulo(std::move(rotulo)) {}
    const std::string& rotulo() const override { return m_rotulo; }
    Janela& janela() override;
    Aplicacao& aplicacao() override;
    std::string url() const override { return m_url; }
    std::string url_confirmada() const override { return confirmada; }
    bool navegar(const std::string& url) override;
    bool definir_zoom(double fator) override;
    double zoom() const override { return m_zoom; }
    void limpar_dados(std::function<void(bool)> feito) override;
    void apagar_cookie(const Cookie& cookie, std::function<void(bool)> feito) override;
    void gravar_cookie(const Cookie& cookie, std::function<void(bool)> feito) override;
    void emitir_evento(const std::string& nome, const nlohmann::json& carga) override;
    void executar_script(const std::string& script) override { scripts.push_back(script); }

    // A page of this web view asks for a window or starts a download, as the shell
    // reports them to the window's handlers; without a handler, refused or ignored.
    Janela* pedir_janela(const std::string& url, CaracteristicasJanela caracteristicas = {});
    bool baixar(EventoDownload& evento);

    // Every request in order: "navegar <url>", "limpar", "apagar <nome> <dominio>", "gravar <nome>".
    std::vector<std::string> registro;
    std::vector<Cookie> cookies_gravados;
    std::vector<std::pair<std::string, nlohmann::json>> eventos;
    // Answers for the next cookie sets, first to last; true when empty.
    std::deque<bool> respostas_gravar;
    std::vector<std::string> scripts;
    // The committed document; navegar leaves it alone, as a load that has not committed yet.
    std::string confirmada;

private:
    JanelaTeste& m_janela;
    std::string m_rotulo;
    std::string m_url;
    double m_zoom = 1.0;
};

class JanelaTeste final : public Janela {
public:
    JanelaTeste(AplicacaoTeste& app, ConfigJanela config);
    const std::string& rotulo() const override { return config.rotulo; }
    WebView& webview() override { return m_webview; }
    WebViewTeste& webview_teste() { return m_webview; }
    Aplicacao& aplicacao() override;
    bool mostrar() override;
    bool ocultar() override;
    bool desminimizar() override;
    bool focar() override;
    bool fechar() override;
    bool visivel() const override { return m_visivel; }
    bool em_foco() const override { return m_foco; }
    bool definir_titulo(const std::string& titulo) override;
    std::string titulo() const override { return m_titulo; }
    bool definir_cor_fundo(std::uint8_t r, std::uint8_t g, std::uint8_t b) override;
    void definir_barra_escura(bool escura) override { barra_escura = escura; }
    bool definir_contagem(std::optional<std::int64_t> contagem) override;

    ConfigJanela config;
    std::vector<std::string> registro;
    std::array<std::uint8_t, 3> cor{255, 255, 255};
    std::optional<bool> barra_escura;
    std::optional<std::int64_t> contagem;
    bool minimizada = false;
    bool fechada = false;

private:
    AplicacaoTeste& m_app;
    WebViewTeste m_webview;
    bool m_visivel;
    bool m_foco = false;
    std::string m_titulo;
};

struct Notificacao {
    std::string titulo;
    std::string corpo;
    std::optional<std::string> som;
};

class AplicacaoTeste final : public Aplicacao {
public:
    AplicacaoTeste();
    ~AplicacaoTeste() override;

    Janela* janela(std::string_view rotulo) override;
    velkora::Resultado<Janela*> criar_janela(ConfigJanela config) override;
    bool no_principal(std::function<void()> fn) override;
    Tarefas& tarefas() override { return *m_tarefas; }
    velkora::Resultado<std::string> pasta_config() override;
    velkora::Resultado<std::string> pasta_dados() override;
    std::optional<std::string> pasta_downloads() override { return downloads; }
    void sair(int codigo) override;
    void reiniciar() override { reinicios++; }
    void notificar(const std::string& titulo, const std::string& corpo,
                   const std::optional<std::string>& som) override;
    bool abrir_padrao(const std::string& url) override;
    void revelar_arquivo(const std::string& caminho, std::function<void(bool)> feito) override;
    bool definir_inicio_automatico(bool ligado) override {
        pedidos_inicio_auto.push_back(ligado);
        if (inicio_auto_recusa) return false;
        inicio_auto = ligado;
        return true;
    }
    bool inicio_automatico() override { return inicio_auto; }
    void emitir_evento(const std::string& nome, const nlohmann::json& carga) override;
    velkora::Resultado<void> instalar_menu_app(const std::vector<ItemMenu>& submenus) override;
    velkora::Resultado<void> criar_bandeja(ConfigBandeja config) override;
    bool definir_dica_bandeja(const std::string& texto) override;
    bool marcar_item_bandeja(const std::string& id, bool marcado) override;

    // Runs the hand-overs queued so far (and those they queue), on the calling thread.
    std::size_t processar();
    JanelaTeste* janela_teste(std::string_view rotulo);

    std::optional<std::string> config;
    std::optional<std::string> dados;
    std::optional<std::string> downloads;
    std::optional<int> saida;
    int reinicios = 0;
    bool inicio_auto = false;
    bool revelar_funciona = true;
    std::vector<Notificacao> notificacoes;
    std::optional<std::string> dica_bandeja;
    std::vector<std::string> abertos;
    std::vector<std::string> revelados;
    // Refuses every switch of the login entry, leaving it as it was.
    bool inicio_auto_recusa = false;
    std::vector<bool> pedidos_inicio_auto;
    // Menus and tray: what was installed, and failures to give on request.
    std::optional<std::vector<ItemMenu>> menu_app;
    std::optional<ConfigBandeja> bandeja;
    std::optional<std::string> falha_menu;
    std::optional<std::string> falha_bandeja;
    std::map<std::string, bool> marcas;
    std::vector<std::string> dicas;

private:
    std::vector<std::unique_ptr<JanelaTeste>> m_janelas;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_fila;
    std::unique_ptr<Tarefas> m_tarefas;
};

}  // namespace plataforma::teste
