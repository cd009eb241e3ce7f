/*
 * Declares the GTK shell's three objects. The application owns its windows through unique_ptrs.
 * Each window owns one web view. Each web view keeps a raw pointer to its WebKit view. Windows and
 * web views hold the application and their window by reference, so those must outlive them. The
 * application also carries the wiring the builder fills, and free functions set up the web
 * context, the content manager and the bridge.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/aplicacao.hpp"
#include "platform/gtk/gobjeto.hpp"

namespace plataforma::gtk {

class AplicacaoGtk;
class JanelaGtk;

// Adapts one WebKit view to the platform's WebView interface. The window reference and the label
// fixed at construction say which view it is.
class WebViewGtk final : public WebView {
public:
    WebViewGtk(JanelaGtk& janela, WebKitWebView* view, std::string rotulo);
    const std::string& rotulo() const override { return m_rotulo; }
    Janela& janela() override;
    Aplicacao& aplicacao() override;
    std::string url() const override;
    bool navegar(const std::string& url) override;
    bool definir_zoom(double fator) override;
    double zoom() const override;
    void limpar_dados(std::function<void(bool)> feito) override;
    void apagar_cookie(const Cookie& cookie, std::function<void(bool)> feito) override;
    void gravar_cookie(const Cookie& cookie, std::function<void(bool)> feito) override;
    void emitir_evento(const std::string& nome, const nlohmann::json& carga) override;

    WebKitWebView* view() const { return m_view; }
    JanelaGtk& janela_gtk() { return m_janela; }
    // Events the current page asked to hear; cleared on every load start.
    std::set<std::string> ouvintes;

private:
    JanelaGtk& m_janela;
    // Raw pointer, with no reference taken here, unlike the Ref fields elsewhere in these classes.
    WebKitWebView* m_view;
    std::string m_rotulo;
};

// Implements Janela for one GTK window. Its label is the one in its config, which has no setter
// here.
class JanelaGtk final : public Janela {
public:
    JanelaGtk(AplicacaoGtk& app, ConfigJanela config);
    ~JanelaGtk() override;
    const std::string& rotulo() const override { return m_config.rotulo; }
    // Dereferences m_webview without a check, so the web view must exist whenever this is called.
    WebView& webview() override { return *m_webview; }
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

    GtkWindow* janela_gtk() const { return m_janela; }
    AplicacaoGtk& app_gtk() { return m_app; }
    const ConfigJanela& config() const { return m_config; }
    std::array<std::uint8_t, 3> cor() const { return m_cor; }
    bool barra_escura() const { return m_barra_escura; }
    std::optional<std::int64_t> contagem() const { return m_contagem; }
    bool maximizada() const { return m_maximizada; }
    bool tela_cheia() const { return m_tela_cheia; }
    void marcar_estado(GdkWindowState estado);
    // The toolkit destroyed the window; nothing of it may be touched again.
    void widget_destruido();

private:
    void aplicar_css();

    AplicacaoGtk& m_app;
    ConfigJanela m_config;
    // Starts null and janela_gtk returns it as it is, so callers check for null, as the popup
    // handlers do.
    GtkWindow* m_janela = nullptr;
    GtkWidget* m_barra = nullptr;
    // Held by reference count for as long as the window object lives.
    Ref<GtkCssProvider> m_css;
    std::unique_ptr<WebViewGtk> m_webview;
    // White until definir_cor_fundo changes it; cor hands back a copy of the three bytes.
    std::array<std::uint8_t, 3> m_cor{255, 255, 255};
    bool m_barra_escura = false;
    bool m_maximizada = false;
    bool m_tela_cheia = false;
    // Empty until definir_contagem sets a value.
    std::optional<std::int64_t> m_contagem;
};

// Implements Aplicacao on one GtkApplication. m_janelas owns each JanelaGtk, so erasing an entry
// destroys that window object.
class AplicacaoGtk final : public Aplicacao {
public:
    AplicacaoGtk(velkora::Contexto contexto, std::vector<std::string> args);
    ~AplicacaoGtk() override;

    const velkora::Contexto& contexto() const override { return m_contexto; }
    Janela* janela(std::string_view rotulo) override;
    velkora::Resultado<Janela*> criar_janela(ConfigJanela config) override;
    bool no_principal(std::function<void()> fn) override;
    // Dereferences m_tarefas without a check, so the task runner must be set before this is
    // called.
    Tarefas& tarefas() override { return *m_tarefas; }
    velkora::Resultado<std::string> pasta_config() override;
    velkora::Resultado<std::string> pasta_dados() override;
    std::optional<std::string> pasta_downloads() override;
    void sair(int codigo) override;
    void reiniciar() override;
    void notificar(const std::string& titulo, const std::string& corpo,
                   const std::optional<std::string>& som) override;
    bool abrir_padrao(const std::string& url) override;
    bool revelar_arquivo(const std::string& caminho) override;
    bool definir_inicio_automatico(bool ligado) override;
    bool inicio_automatico() override;
    void emitir_evento(const std::string& nome, const nlohmann::json& carga) override;

    int executar();

    // Shell wiring, filled by the builder in registration order.
    Manipuladores manipuladores;
    std::function<void(Aplicacao&, const EventoApp&)> ao_evento_app;
    std::optional<ConfigGeometria> geometria;
    std::optional<ConfigIniciarComSistema> inicio_sistema;
    bool unica = false;

    WebKitWebContext* contexto_web();
    const std::vector<std::unique_ptr<JanelaGtk>>& janelas() const { return m_janelas; }
    void janela_destruida(JanelaGtk* janela);
    void salvar_geometria();
    void restaurar_geometria(JanelaGtk& janela);
    GtkApplication* gtk_app() const { return m_app; }
    GDBusConnection* barramento();

private:
    // Static and noexcept because GLib calls these as C callbacks: no exception may cross into its
    // C code.
    static void ao_ativar(GApplication*, gpointer) noexcept;
    static int ao_linha_comando(GApplication*, GApplicationCommandLine*, gpointer) noexcept;
    void construir();

    velkora::Contexto m_contexto;
    std::vector<std::string> m_args;
    std::string m_executavel;
    GtkApplication* m_app = nullptr;
    std::unique_ptr<Tarefas> m_tarefas;
    std::vector<std::unique_ptr<JanelaGtk>> m_janelas;
    // The web context is held by reference count here; contexto_web hands out a raw pointer to it.
    Ref<WebKitWebContext> m_web;
    bool m_construida = false;
    int m_codigo = 0;
    bool m_reiniciar = false;
};

// Installs the test automation when the test executable links it.
extern void (*g_gancho_automacao)(AplicacaoGtk&);

// The bridge and the local scheme.
void preparar_contexto_web(AplicacaoGtk& app, WebKitWebContext* contexto);
WebKitUserContentManager* criar_conteudo(AplicacaoGtk& app, const ConfigJanela& config);
void conectar_ponte(WebKitUserContentManager* conteudo, WebViewGtk* webview);
// Whether the page at this address may hear events in this window.
bool pode_ouvir(AplicacaoGtk& app, const std::string& janela, const std::string& webview, const std::string& url);

}  // namespace plataforma::gtk
