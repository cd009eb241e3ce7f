#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <set>
#include <string>
#include <utility>

#include "platform/aplicacao.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/janela.hpp"
#include "platform/teclas.hpp"
#include "platform/webview.hpp"

namespace plataforma::gtk {

class AplicacaoGtk;
class JanelaGtk;

// The web view of one window: navigation guard, load and title reports, media
// permission, the bridge and the events the page listens for. Owned by its
// window; main thread.
class WebViewGtk final : public WebView {
public:
    // The view is owned by the window's widget tree, not by this object.
    WebViewGtk(JanelaGtk& janela, WebKitWebView* view, std::string rotulo);
    WebViewGtk(const WebViewGtk&) = delete;
    WebViewGtk& operator=(const WebViewGtk&) = delete;

    const std::string& rotulo() const override { return m_rotulo; }
    Janela& janela() override;
    Aplicacao& aplicacao() override;
    std::string url() const override;
    std::string url_confirmada() const override { return m_url_confirmada; }
    bool navegar(const std::string& url) override;
    bool definir_zoom(double fator) override;
    double zoom() const override;
    void limpar_dados(std::function<void(bool)> feito) override;
    void apagar_cookie(const Cookie& cookie, std::function<void(bool)> feito) override;
    void gravar_cookie(const Cookie& cookie, std::function<void(bool)> feito) override;
    void emitir_evento(const std::string& nome, const nlohmann::json& carga) override;
    void executar_script(const std::string& script) override;

    WebKitWebView* view() const { return m_view; }
    // The person's last press on this web view.
    const Entrada& entrada() const { return m_entrada; }
    JanelaGtk& janela_gtk() { return m_janela; }
    AplicacaoGtk& app_gtk();

    // Events the current page asked to hear; forgotten when a new document commits.
    void ouvir(const std::string& evento) { m_ouvintes.insert(evento); }
    void deixar_de_ouvir(const std::string& evento) { m_ouvintes.erase(evento); }

private:
    void conectar_sinais();
    // Counts the person's presses on the view, which page scripts cannot make.
    void ouvir_entradas();
    bool decidir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo);
    // The gesture of the navigation to an outside-scheme address, taken out of m_correios;
    // none when it was not seen.
    Gesto gesto_do_correio(const std::string& uri);
    void processo_terminado(WebKitWebProcessTerminationReason motivo);

    JanelaGtk& m_janela;
    WebKitWebView* m_view;
    std::string m_rotulo;
    std::set<std::string> m_ouvintes;
    std::string m_url_confirmada;
    // The address of the shell's own last load, until its navigation is decided.
    std::string m_pedido_shell;
    Entrada m_entrada;
    // The keys held down on this web view, by hardware code.
    TeclasPresas m_teclas_presas;
    // The latest outside-scheme navigations and their gestures, oldest first, until each fails.
    std::deque<std::pair<std::string, Gesto>> m_correios;
    // Last: its connections end before anything they reach goes.
    Conexoes m_conexoes;
};

}  // namespace plataforma::gtk
