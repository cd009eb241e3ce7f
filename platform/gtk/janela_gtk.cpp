/*
 * Builds and runs a top-level GTK application window that holds one WebKit web view and a header
 * bar painted in a chosen colour. The constructor first makes the view, then builds the window,
 * its styling and icon, and connects signals last. A pop-up's view is related to its opener's
 * view; any other window gets a fresh view in the application's web context. The signal handlers
 * pass close requests and focus changes to the application and keep the maximised and fullscreen
 * flags current. The colour setters reload one CSS provider shared by the window and the header
 * bar.
 */
#include "platform/gtk/janela_gtk.hpp"

#include <cstdio>

#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/gtk/ponte_gtk.hpp"
#include "platform/gtk/popup_gtk.hpp"
#include "platform/gtk/webview_gtk.hpp"

namespace plataforma::gtk {

namespace {

// Icon side in pixels, so the RGBA buffer must hold 32 × 32 × 4 = 4096 bytes.
constexpr int kLadoIcone = 32;

// A buffer of any other size leaves the icon unchanged; a 64-pixel icon of 16384 bytes, for
// example, is ignored. Rows are read as 8-bit RGBA with a stride of 32 × 4 = 128 bytes.
void aplicar_icone(GtkWindow* janela, const std::vector<std::uint8_t>& rgba) {
    if (rgba.size() != std::size_t{kLadoIcone} * kLadoIcone * 4) return;
    // g_bytes_new copies the pixels, so the pixbuf does not depend on the caller's vector staying
    // alive.
    BytesG bytes(g_bytes_new(rgba.data(), rgba.size()));
    auto icone = Ref<GdkPixbuf>::tomar(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                                 kLadoIcone, kLadoIcone, kLadoIcone * 4));
    gtk_window_set_icon(janela, icone.get());
}

}  // namespace

JanelaGtk::JanelaGtk(AplicacaoGtk& app, ConfigJanela config) : m_app(app), m_config(std::move(config)) {
    WebKitWebContext* web = app.contexto_web();
    auto conteudo = criar_conteudo(app.config(), m_config);
    // Non-null only when the configured origin is a GTK one. That marks the window as a pop-up and
    // changes the path at several later steps.
    auto* origem = dynamic_cast<OrigemGtk*>(m_config.origem.get());
    auto* view = origem ? criar_view_relacionada(*origem, conteudo.get())
                        : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                                       "user-content-manager", conteudo.get(), nullptr));

    WebKitSettings* ajustes = webkit_web_view_get_settings(view);
    if (!m_config.user_agent.empty()) webkit_settings_set_user_agent(ajustes, m_config.user_agent.c_str());
    // Page script can then open windows without these settings refusing it.
    webkit_settings_set_javascript_can_open_windows_automatically(ajustes, TRUE);
    webkit_settings_set_enable_developer_extras(ajustes, FALSE);
    if (app.aceleracao() == Aceleracao::Desligada) {
        webkit_settings_set_hardware_acceleration_policy(ajustes, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    GdkRGBA branco{1, 1, 1, 1};
    webkit_web_view_set_background_color(view, &branco);

    m_webview = std::make_unique<WebViewGtk>(*this, view, m_config.rotulo);
    // Loading first starts the web process now, so it comes up while the window, its icon and
    // the menus are built.
    if (!origem) webkit_web_view_load_uri(view, m_config.url.c_str());

    // An application window belongs to the GtkApplication and can show its menu bar.
    m_janela = GTK_WINDOW(gtk_application_window_new(app.gtk_app()));
    // The application menu is shown once, in the main window; a pop-up's area is all page,
    // so the size its page asks for is the size it gets.
    if (origem) gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(m_janela), FALSE);
    gtk_window_set_title(m_janela, m_config.titulo.c_str());
    m_barra = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(m_barra), TRUE);
    gtk_header_bar_set_title(GTK_HEADER_BAR(m_barra), m_config.titulo.c_str());
    gtk_window_set_titlebar(m_janela, m_barra);
    // One provider serves both the header bar and the window, so each reload in aplicar_css
    // restyles both.
    m_css = Ref<GtkCssProvider>::tomar(gtk_css_provider_new());
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_barra), GTK_STYLE_PROVIDER(m_css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(m_janela)),
                                   GTK_STYLE_PROVIDER(m_css.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // This name is what the CSS selector window#velkora matches.
    gtk_widget_set_name(GTK_WIDGET(m_janela), "velkora");
    aplicar_css();

    gtk_container_add(GTK_CONTAINER(m_janela), GTK_WIDGET(view));
    // The minimum is requested for the view rather than the window, so it bounds the page area.
    if (m_config.minimo) {
        gtk_widget_set_size_request(GTK_WIDGET(view), m_config.minimo->first, m_config.minimo->second);
    }
    gtk_window_set_default_size(m_janela, m_config.largura, m_config.altura);
    if (m_config.centralizada) gtk_window_set_position(m_janela, GTK_WIN_POS_CENTER);
    if (m_config.posicao) gtk_window_move(m_janela, m_config.posicao->first, m_config.posicao->second);
    aplicar_icone(m_janela, app.config().icone);
    app.restaurar_geometria(*this);
    // Signals are connected before anything is shown, so the first focus and state events already
    // reach the handlers.
    conectar_sinais();

    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_show(m_barra);
    if (origem) {
        // WebKit loads the requested page itself and says when the window may show.
        conectar_popup(*this, view, m_conexoes);
        return;
    }
    // A main window stays hidden when its configuration says so, until mostrar or focar is called.
    if (m_config.visivel) gtk_widget_show(GTK_WIDGET(m_janela));
}

void JanelaGtk::conectar_sinais() {
    // Forwards an event to the application's window-event handler, and does nothing when no
    // handler is set.
    auto avisar = [this](const EventoJanela& ev) {
        if (m_app.manipuladores().ao_evento_janela) m_app.manipuladores().ao_evento_janela(*this, ev);
    };
    m_conexoes.conectar(m_janela, "delete-event", [avisar](GtkWidget*, GdkEvent*) -> gboolean {
        // The handler may set impedir through the pointer to veto the close. Returning TRUE then
        // stops GTK from destroying the window.
        bool impedir = false;
        avisar({EventoJanela::Tipo::PedidoFechar, false, &impedir});
        return impedir ? TRUE : FALSE;
    });
    auto foco = [avisar](GtkWidget*, GdkEventFocus* ev) -> gboolean {
        // One lambda serves both focus signals, and ev->in tells a gain from a loss. Returning
        // FALSE lets GTK's default focus handling run.
        avisar({EventoJanela::Tipo::Foco, ev->in != 0, nullptr});
        return FALSE;
    };
    m_conexoes.conectar(m_janela, "focus-in-event", foco);
    m_conexoes.conectar(m_janela, "focus-out-event", foco);
    m_conexoes.conectar(m_janela, "window-state-event",
                        [this](GtkWidget*, GdkEventWindowState* ev) -> gboolean {
                            // Kept current so the menu's Zoom and full-screen actions know which
                            // way to toggle.
                            m_maximizada = (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
                            m_tela_cheia = (ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
                            return FALSE;
                        });
    m_conexoes.conectar(m_janela, "destroy", [this](GtkWidget*) {
        widget_destruido();
        // Ends this object: nothing may follow.
        m_app.janela_destruida(this);
    });
}

JanelaGtk::~JanelaGtk() {
    // Disconnecting first keeps the gtk_widget_destroy below from firing the destroy handler,
    // which would report an object that is already being destroyed.
    m_conexoes.desconectar();
    // The web view's handlers go before the widget tree they point into.
    m_webview.reset();
    // m_janela is null when GTK already destroyed the window, so no second destroy happens.
    if (m_janela) gtk_widget_destroy(GTK_WIDGET(m_janela));
}

void JanelaGtk::widget_destruido() {
    m_conexoes.desconectar();
    m_janela = nullptr;
}

WebView& JanelaGtk::webview() { return *m_webview; }
Aplicacao& JanelaGtk::aplicacao() { return m_app; }

bool JanelaGtk::mostrar() {
    // Any window brought back ends the application's hide, as on the desktops where the
    // application, not the window, is hidden.
    m_app.reexibir_app();
    gtk_widget_show(GTK_WIDGET(m_janela));
    return true;
}
bool JanelaGtk::ocultar() {
    gtk_widget_hide(GTK_WIDGET(m_janela));
    return true;
}
bool JanelaGtk::desminimizar() {
    gtk_window_deiconify(m_janela);
    return true;
}
bool JanelaGtk::focar() {
    m_app.reexibir_app();
    gtk_window_present(m_janela);
    return true;
}
// Goes through delete-event like the title bar's close button, so the PedidoFechar handler can
// still keep the window open.
bool JanelaGtk::fechar() {
    gtk_window_close(m_janela);
    return true;
}
bool JanelaGtk::visivel() const { return gtk_widget_get_visible(GTK_WIDGET(m_janela)); }
// The window must be both active and visible, so an active but hidden window counts as not in
// focus.
bool JanelaGtk::em_foco() const { return gtk_window_is_active(m_janela) && visivel(); }

bool JanelaGtk::definir_titulo(const std::string& titulo) {
    gtk_window_set_title(m_janela, titulo.c_str());
    gtk_header_bar_set_title(GTK_HEADER_BAR(m_barra), titulo.c_str());
    return true;
}
std::string JanelaGtk::titulo() const { return texto_ou_vazio(gtk_window_get_title(m_janela)); }

// Each channel is scaled to 0–1 for WebKit; (18, 52, 86), for example, becomes about (0.071,
// 0.204, 0.337). The same colour then goes into the CSS.
bool JanelaGtk::definir_cor_fundo(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    m_cor = {r, g, b};
    GdkRGBA cor{r / 255.0, g / 255.0, b / 255.0, 1.0};
    webkit_web_view_set_background_color(m_webview->view(), &cor);
    aplicar_css();
    return true;
}

void JanelaGtk::definir_barra_escura(bool escura) {
    m_barra_escura = escura;
    aplicar_css();
}

void JanelaGtk::aplicar_css() {
    // The title bar shows the window's background colour, with text that stays legible on it.
    const char* texto = m_barra_escura ? "#ffffff" : "#1f2328";
    // Six values of at most three digits and two seven-character colours keep the text well under
    // 640 bytes.
    char css[640];
    std::snprintf(
        css, sizeof css,
        "window#velkora { background-color: rgb(%u,%u,%u); }\n"
        "headerbar { background: rgb(%u,%u,%u); background-image: none; border: none; box-shadow: none;"
        " color: %s; }\n"
        "headerbar .title, headerbar label, headerbar button, headerbar image { color: %s; }\n",
        m_cor[0], m_cor[1], m_cor[2], m_cor[0], m_cor[1], m_cor[2], texto, texto);
    gtk_css_provider_load_from_data(m_css.get(), css, -1, nullptr);
}

// The count is stored before the bus check, so contagem() returns it even when this returns false.
// A count of 3 sends count 3 with count-visible true; no count sends 0 with count-visible false,
// which hides the badge.
bool JanelaGtk::definir_contagem(std::optional<std::int64_t> contagem) {
    m_contagem = contagem;
    GDBusConnection* bus = m_app.barramento();
    if (!bus) return false;
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(contagem.value_or(0)));
    g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(contagem.has_value()));
    std::string uri = "application://" + m_app.config().identificador + ".desktop";
    // A null destination broadcasts the signal, and the return value says whether it could be
    // emitted.
    return g_dbus_connection_emit_signal(bus, nullptr, "/com/canonical/unity/launcherentry/velkora",
                                         "com.canonical.Unity.LauncherEntry", "Update",
                                         g_variant_new("(sa{sv})", uri.c_str(), &props), nullptr);
}

}  // namespace plataforma::gtk
