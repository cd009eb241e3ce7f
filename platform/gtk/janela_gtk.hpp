#pragma once

#include <gtk/gtk.h>

#include <array>
#include <memory>

#include "platform/aplicacao.hpp"
#include "platform/gtk/gobjeto.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/janela.hpp"
#include "platform/webview.hpp"

namespace plataforma::gtk {

class AplicacaoGtk;
class WebViewGtk;

// A top-level window holding one web view, with a header bar painted in the page's
// colour. Owned by the application; main thread.
class JanelaGtk final : public Janela {
public:
    JanelaGtk(AplicacaoGtk& app, ConfigJanela config);
    ~JanelaGtk() override;
    JanelaGtk(const JanelaGtk&) = delete;
    JanelaGtk& operator=(const JanelaGtk&) = delete;

    const std::string& rotulo() const override { return m_config.rotulo; }
    WebView& webview() override;
    Aplicacao& aplicacao() override;
    bool mostrar() override;
    bool ocultar() override;
    bool desminimizar() override;
    bool focar() override;
    bool fechar() override;
    bool visivel() const override;
    bool em_foco() const override;
    bool definir_titulo(const std::string& titulo) override;
    std::string titulo() const override;
    bool definir_cor_fundo(std::uint8_t r, std::uint8_t g, std::uint8_t b) override;
    void definir_barra_escura(bool escura) override;
    bool definir_contagem(std::optional<std::int64_t> contagem) override;

    // None once the toolkit destroyed the window.
    GtkWindow* janela_gtk() const { return m_janela; }
    WebViewGtk& webview_gtk() { return *m_webview; }
    AplicacaoGtk& app_gtk() { return m_app; }
    const ConfigJanela& config() const { return m_config; }
    std::array<std::uint8_t, 3> cor() const { return m_cor; }
    bool barra_escura() const { return m_barra_escura; }
    std::optional<std::int64_t> contagem() const { return m_contagem; }
    bool maximizada() const { return m_maximizada; }
    bool tela_cheia() const { return m_tela_cheia; }

private:
    void aplicar_css();
    void conectar_sinais();
    // The toolkit destroyed the window; nothing of it may be touched again.
    void widget_destruido();

    AplicacaoGtk& m_app;
    ConfigJanela m_config;
    GtkWindow* m_janela = nullptr;
    GtkWidget* m_barra = nullptr;
    Ref<GtkCssProvider> m_css;
    std::unique_ptr<WebViewGtk> m_webview;
    std::array<std::uint8_t, 3> m_cor{255, 255, 255};
    bool m_barra_escura = false;
    bool m_maximizada = false;
    bool m_tela_cheia = false;
    std::optional<std::int64_t> m_contagem;
    // Last: its connections end before anything they reach goes.
    Conexoes m_conexoes;
};

}  // namespace plataforma::gtk
