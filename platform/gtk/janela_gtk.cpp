#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gtk/shell_gtk.hpp"
#include "platform/url.hpp"

namespace plataforma::gtk {

namespace {

gboolean ao_fechar(GtkWidget*, GdkEvent*, gpointer dados) noexcept {
    auto* janela = static_cast<JanelaGtk*>(dados);
    auto& app = janela->app_gtk();
    bool impedir = false;
    if (app.manipuladores.ao_evento_janela) {
        EventoJanela ev{EventoJanela::Tipo::PedidoFechar, false, &impedir};
        app.manipuladores.ao_evento_janela(*janela, ev);
    }
    return impedir ? TRUE : FALSE;
}

gboolean ao_foco(GtkWidget*, GdkEventFocus* ev, gpointer dados) noexcept {
    auto* janela = static_cast<JanelaGtk*>(dados);
    auto& app = janela->app_gtk();
    if (app.manipuladores.ao_evento_janela) {
        app.manipuladores.ao_evento_janela(*janela, {EventoJanela::Tipo::Foco, ev->in != 0, nullptr});
    }
    return FALSE;
}

gboolean ao_estado(GtkWidget*, GdkEventWindowState* ev, gpointer dados) noexcept {
    static_cast<JanelaGtk*>(dados)->marcar_estado(ev->new_window_state);
    return FALSE;
}

void ao_destruir(GtkWidget*, gpointer dados) noexcept {
    auto* janela = static_cast<JanelaGtk*>(dados);
    janela->widget_destruido();
    janela->app_gtk().janela_destruida(janela);
}

gboolean ao_decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo,
                    gpointer dados) noexcept {
    auto* wv = static_cast<WebViewGtk*>(dados);
    if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
    WebKitURIRequest* pedido = webkit_navigation_action_get_request(nav);
    std::string uri = texto_ou_vazio(webkit_uri_request_get_uri(pedido));
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // New windows are decided by the new-window handler; none opens yet.
        webkit_policy_decision_ignore(decisao);
        return TRUE;
    }
    auto& app = wv->janela_gtk().app_gtk();
    if (app.manipuladores.ao_navegar && !app.manipuladores.ao_navegar(*wv, uri)) {
        webkit_policy_decision_ignore(decisao);
        return TRUE;
    }
    webkit_policy_decision_use(decisao);
    return TRUE;
}

void ao_carga(WebKitWebView* view, WebKitLoadEvent evento, gpointer dados) noexcept {
    auto* wv = static_cast<WebViewGtk*>(dados);
    const auto& cfg = wv->janela_gtk().config();
    if (evento == WEBKIT_LOAD_STARTED) {
        wv->ouvintes.clear();
        if (cfg.ao_carregar) cfg.ao_carregar(*wv, EventoCarga::Inicio, texto_ou_vazio(webkit_web_view_get_uri(view)));
    } else if (evento == WEBKIT_LOAD_FINISHED) {
        if (cfg.ao_carregar) cfg.ao_carregar(*wv, EventoCarga::Fim, texto_ou_vazio(webkit_web_view_get_uri(view)));
    }
}

void ao_titulo(WebKitWebView* view, GParamSpec*, gpointer dados) noexcept {
    auto* wv = static_cast<WebViewGtk*>(dados);
    const auto& cfg = wv->janela_gtk().config();
    if (cfg.ao_mudar_titulo) cfg.ao_mudar_titulo(*wv, texto_ou_vazio(webkit_web_view_get_title(view)));
}

void perguntar_midia(WebViewGtk* wv, WebKitPermissionRequest* pedido, TipoMidia tipo) {
    const char* o_que = tipo == TipoMidia::MicrofoneECamera ? "o microfone e a câmera"
                        : tipo == TipoMidia::Microfone      ? "o microfone"
                        : tipo == TipoMidia::Camera         ? "a câmera"
                                                            : "um dispositivo de captura";
    auto pagina = Url::analisar(wv->url());
    std::string origem = pagina ? pagina->host() : wv->url();
    GtkWidget* dialogo = gtk_message_dialog_new(wv->janela_gtk().janela_gtk(), GTK_DIALOG_MODAL,
                                                GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Permitir que %s use %s?",
                                                origem.c_str(), o_que);
    gtk_dialog_add_buttons(GTK_DIALOG(dialogo), "Não permitir", GTK_RESPONSE_REJECT, "Permitir", GTK_RESPONSE_ACCEPT,
                           nullptr);
    g_object_ref(pedido);
    g_signal_connect(dialogo, "response", G_CALLBACK(+[](GtkDialog* d, gint resposta, gpointer p) noexcept {
                         auto* req = static_cast<WebKitPermissionRequest*>(p);
                         if (resposta == GTK_RESPONSE_ACCEPT) {
                             webkit_permission_request_allow(req);
                         } else {
                             webkit_permission_request_deny(req);
                         }
                         g_object_unref(req);
                         gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     pedido);
    gtk_widget_show(dialogo);
}

gboolean ao_permissao(WebKitWebView*, WebKitPermissionRequest* pedido, gpointer dados) noexcept {
    auto* wv = static_cast<WebViewGtk*>(dados);
    const auto& cfg = wv->janela_gtk().config();
    if (!cfg.ao_pedir_midia || !WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(pedido)) return FALSE;
    auto* midia = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(pedido);
    bool audio = webkit_user_media_permission_is_for_audio_device(midia);
    bool video = webkit_user_media_permission_is_for_video_device(midia);
    TipoMidia tipo = audio && video ? TipoMidia::MicrofoneECamera
                     : audio        ? TipoMidia::Microfone
                     : video        ? TipoMidia::Camera
                                    : TipoMidia::Outro;
    switch (cfg.ao_pedir_midia(*wv, tipo)) {
        case RespostaMidia::Permitir:
            webkit_permission_request_allow(pedido);
            return TRUE;
        case RespostaMidia::Negar:
            webkit_permission_request_deny(pedido);
            return TRUE;
        case RespostaMidia::Padrao:
            break;
    }
    // WebKitGTK has no prompt of its own, so the shell asks, as a browser would.
    perguntar_midia(wv, pedido, tipo);
    return TRUE;
}

GtkWidget* ao_criar(WebKitWebView*, WebKitNavigationAction*, gpointer) noexcept { return nullptr; }

}  // namespace

JanelaGtk::JanelaGtk(AplicacaoGtk& app, ConfigJanela config) : m_app(app), m_config(std::move(config)) {
    WebKitWebContext* web = app.contexto_web();
    WebKitUserContentManager* conteudo = criar_conteudo(app, m_config);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager",
                                              conteudo, nullptr));
    g_object_unref(conteudo);

    WebKitSettings* ajustes = webkit_web_view_get_settings(view);
    if (!m_config.user_agent.empty()) webkit_settings_set_user_agent(ajustes, m_config.user_agent.c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(ajustes, TRUE);
    webkit_settings_set_enable_developer_extras(ajustes, FALSE);
    GdkRGBA branco{1, 1, 1, 1};
    webkit_web_view_set_background_color(view, &branco);

    m_webview = std::make_unique<WebViewGtk>(*this, view, m_config.rotulo);
    conectar_ponte(conteudo, m_webview.get());
    g_signal_connect(view, "decide-policy", G_CALLBACK(ao_decidir), m_webview.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(ao_carga), m_webview.get());
    g_signal_connect(view, "notify::title", G_CALLBACK(ao_titulo), m_webview.get());
    g_signal_connect(view, "permission-request", G_CALLBACK(ao_permissao), m_webview.get());
    g_signal_connect(view, "create", G_CALLBACK(ao_criar), m_webview.get());

    m_janela = GTK_WINDOW(gtk_application_window_new(app.gtk_app()));
    gtk_window_set_title(m_janela, m_config.titulo.c_str());
    m_barra = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(m_barra), TRUE);
    gtk_header_bar_set_title(GTK_HEADER_BAR(m_barra), m_config.titulo.c_str());
    gtk_window_set_titlebar(m_janela, m_barra);
    m_css = Ref<GtkCssProvider>::tomar(gtk_css_provider_new());
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_barra), GTK_STYLE_PROVIDER(m_css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(m_janela)),
                                   GTK_STYLE_PROVIDER(m_css.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_widget_set_name(GTK_WIDGET(m_janela), "velkora");
    aplicar_css();

    gtk_container_add(GTK_CONTAINER(m_janela), GTK_WIDGET(view));
    if (m_config.minimo) {
        gtk_widget_set_size_request(GTK_WIDGET(view), m_config.minimo->first, m_config.minimo->second);
    }
    gtk_window_set_default_size(m_janela, m_config.largura, m_config.altura);
    if (m_config.centralizada) gtk_window_set_position(m_janela, GTK_WIN_POS_CENTER);
    if (!app.contexto().icone_padrao.empty() && app.contexto().icone_padrao.size() == 32 * 32 * 4) {
        GBytes* bytes = g_bytes_new(app.contexto().icone_padrao.data(), app.contexto().icone_padrao.size());
        GdkPixbuf* icone = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
        gtk_window_set_icon(m_janela, icone);
        g_object_unref(icone);
        g_bytes_unref(bytes);
    }
    app.restaurar_geometria(*this);

    g_signal_connect(m_janela, "delete-event", G_CALLBACK(ao_fechar), this);
    g_signal_connect(m_janela, "focus-in-event", G_CALLBACK(ao_foco), this);
    g_signal_connect(m_janela, "focus-out-event", G_CALLBACK(ao_foco), this);
    g_signal_connect(m_janela, "window-state-event", G_CALLBACK(ao_estado), this);
    g_signal_connect(m_janela, "destroy", G_CALLBACK(ao_destruir), this);

    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_show(m_barra);
    if (m_config.visivel) gtk_widget_show(GTK_WIDGET(m_janela));
    webkit_web_view_load_uri(view, m_config.url.c_str());
}

JanelaGtk::~JanelaGtk() {
    if (m_webview) g_signal_handlers_disconnect_by_data(m_webview->view(), m_webview.get());
    if (m_janela) {
        g_signal_handlers_disconnect_by_data(m_janela, this);
        gtk_widget_destroy(GTK_WIDGET(m_janela));
    }
}

void JanelaGtk::widget_destruido() {
    g_signal_handlers_disconnect_by_data(m_janela, this);
    m_janela = nullptr;
}

Aplicacao& JanelaGtk::aplicacao() { return m_app; }

bool JanelaGtk::mostrar() {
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
    gtk_window_present(m_janela);
    return true;
}
bool JanelaGtk::fechar() {
    gtk_window_close(m_janela);
    return true;
}
bool JanelaGtk::visivel() const { return gtk_widget_get_visible(GTK_WIDGET(m_janela)); }
bool JanelaGtk::em_foco() const { return gtk_window_is_active(m_janela) && visivel(); }

bool JanelaGtk::definir_titulo(const std::string& titulo) {
    gtk_window_set_title(m_janela, titulo.c_str());
    gtk_header_bar_set_title(GTK_HEADER_BAR(m_barra), titulo.c_str());
    return true;
}
std::string JanelaGtk::titulo() const { return texto_ou_vazio(gtk_window_get_title(m_janela)); }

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
    char css[640];
    std::snprintf(css, sizeof css,
                  "window#velkora { background-color: rgb(%u,%u,%u); }\n"
                  "headerbar { background: rgb(%u,%u,%u); background-image: none; border: none; box-shadow: none;"
                  " color: %s; }\n"
                  "headerbar .title, headerbar label, headerbar button, headerbar image { color: %s; }\n",
                  m_cor[0], m_cor[1], m_cor[2], m_cor[0], m_cor[1], m_cor[2], texto, texto);
    gtk_css_provider_load_from_data(m_css.get(), css, -1, nullptr);
}

bool JanelaGtk::definir_contagem(std::optional<std::int64_t> contagem) {
    m_contagem = contagem;
    GDBusConnection* bus = m_app.barramento();
    if (!bus) return false;
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(contagem.value_or(0)));
    g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(contagem.has_value()));
    std::string uri = "application://" + m_app.contexto().identificador + ".desktop";
    return g_dbus_connection_emit_signal(bus, nullptr, "/com/canonical/unity/launcherentry/velkora",
                                         "com.canonical.Unity.LauncherEntry", "Update",
                                         g_variant_new("(sa{sv})", uri.c_str(), &props), nullptr);
}

void JanelaGtk::marcar_estado(GdkWindowState estado) {
    m_maximizada = (estado & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    m_tela_cheia = (estado & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

// --- web view ----------------------------------------------------------------------

WebViewGtk::WebViewGtk(JanelaGtk& janela, WebKitWebView* view, std::string rotulo)
    : m_janela(janela), m_view(view), m_rotulo(std::move(rotulo)) {}

Janela& WebViewGtk::janela() { return m_janela; }
Aplicacao& WebViewGtk::aplicacao() { return m_janela.app_gtk(); }
std::string WebViewGtk::url() const { return texto_ou_vazio(webkit_web_view_get_uri(m_view)); }

bool WebViewGtk::navegar(const std::string& url) {
    webkit_web_view_load_uri(m_view, url.c_str());
    return true;
}

bool WebViewGtk::definir_zoom(double fator) {
    if (!(fator > 0)) return false;
    webkit_web_view_set_zoom_level(m_view, fator);
    return true;
}

double WebViewGtk::zoom() const { return webkit_web_view_get_zoom_level(m_view); }

namespace {

struct Pendente {
    std::function<void(bool)> feito;
};

WebKitCookieManager* gerente_cookies(WebKitWebView* view) {
    WebKitWebsiteDataManager* dados = webkit_web_view_get_website_data_manager(view);
    return webkit_website_data_manager_get_cookie_manager(dados);
}

SoupCookie* para_soup(const Cookie& c) {
    SoupCookie* s = soup_cookie_new(c.nome.c_str(), c.valor.c_str(), c.dominio.c_str(), c.caminho.c_str(), -1);
    if (c.expira) {
        auto segundos = std::chrono::duration_cast<std::chrono::seconds>(c.expira->time_since_epoch()).count();
        GDateTime* dt = g_date_time_new_from_unix_utc(segundos);
        soup_cookie_set_expires(s, dt);
        g_date_time_unref(dt);
    }
    soup_cookie_set_secure(s, c.seguro);
    soup_cookie_set_http_only(s, c.http_only);
    switch (c.same_site) {
        case Cookie::SameSite::Lax:
            soup_cookie_set_same_site_policy(s, SOUP_SAME_SITE_POLICY_LAX);
            break;
        case Cookie::SameSite::Strict:
            soup_cookie_set_same_site_policy(s, SOUP_SAME_SITE_POLICY_STRICT);
            break;
        case Cookie::SameSite::Nenhum:
            break;
    }
    return s;
}

void concluir(gpointer dados, bool ok) {
    auto* p = static_cast<Pendente*>(dados);
    if (p->feito) p->feito(ok);
    delete p;
}

}  // namespace

void WebViewGtk::limpar_dados(std::function<void(bool)> feito) {
    WebKitWebsiteDataManager* dados = webkit_web_view_get_website_data_manager(m_view);
    webkit_website_data_manager_clear(
        dados, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* origem, GAsyncResult* r, gpointer p) noexcept {
            bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(origem), r, nullptr);
            concluir(p, ok);
        },
        new Pendente{std::move(feito)});
}

void WebViewGtk::apagar_cookie(const Cookie& cookie, std::function<void(bool)> feito) {
    SoupCookie* s = para_soup(cookie);
    webkit_cookie_manager_delete_cookie(
        gerente_cookies(m_view), s, nullptr,
        [](GObject* origem, GAsyncResult* r, gpointer p) noexcept {
            bool ok = webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(origem), r, nullptr);
            concluir(p, ok);
        },
        new Pendente{std::move(feito)});
    soup_cookie_free(s);
}

void WebViewGtk::gravar_cookie(const Cookie& cookie, std::function<void(bool)> feito) {
    SoupCookie* s = para_soup(cookie);
    webkit_cookie_manager_add_cookie(
        gerente_cookies(m_view), s, nullptr,
        [](GObject* origem, GAsyncResult* r, gpointer p) noexcept {
            bool ok = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(origem), r, nullptr);
            concluir(p, ok);
        },
        new Pendente{std::move(feito)});
    soup_cookie_free(s);
}

void WebViewGtk::emitir_evento(const std::string& nome, const nlohmann::json& carga) {
    if (!ouvintes.contains(nome)) return;
    if (!pode_ouvir(m_janela.app_gtk(), m_janela.rotulo(), m_rotulo, url())) return;
    // Payloads may carry the service's texts: never let a bad byte throw here.
    constexpr auto trocar = nlohmann::json::error_handler_t::replace;
    std::string js = "window.__velkoraEmitir && window.__velkoraEmitir(" + nlohmann::json(nome).dump(-1, ' ', false, trocar) +
                     ", " + carga.dump(-1, ' ', false, trocar) + ");";
    webkit_web_view_evaluate_javascript(m_view, js.c_str(), -1, "velkora", nullptr, nullptr, nullptr, nullptr);
}

// --- geometry ----------------------------------------------------------------------

namespace {
std::optional<std::filesystem::path> arquivo_geometria(AplicacaoGtk& app) {
    if (!app.geometria) return std::nullopt;
    auto pasta = app.pasta_config();
    if (!pasta) return std::nullopt;
    return std::filesystem::path(*pasta) / app.geometria->arquivo;
}

nlohmann::json ler_geometria(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return nlohmann::json::object();
    auto j = nlohmann::json::parse(std::istreambuf_iterator<char>(f), {}, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}
}  // namespace

void AplicacaoGtk::salvar_geometria() {
    auto p = arquivo_geometria(*this);
    if (!p) return;
    nlohmann::json tudo = ler_geometria(*p);
    for (auto& j : janelas()) {
        GtkWindow* w = j->janela_gtk();
        if (!w) continue;
        int x = 0, y = 0, largura = 0, altura = 0;
        gtk_window_get_position(w, &x, &y);
        gtk_window_get_size(w, &largura, &altura);
        nlohmann::json g = tudo.value(j->rotulo(), nlohmann::json::object());
        g["maximizada"] = j->maximizada();
        g["tela_cheia"] = j->tela_cheia();
        g["decorada"] = static_cast<bool>(gtk_window_get_decorated(w));
        // A maximised or full-screen window keeps the size it will return to.
        if (!j->maximizada() && !j->tela_cheia()) {
            g["x"] = x;
            g["y"] = y;
            g["largura"] = largura;
            g["altura"] = altura;
        }
        tudo[j->rotulo()] = g;
    }
    std::error_code ec;
    std::filesystem::create_directories(p->parent_path(), ec);
    auto tmp = *p;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << tudo.dump();
        if (!f) return;
    }
    std::filesystem::rename(tmp, *p, ec);
}

void AplicacaoGtk::restaurar_geometria(JanelaGtk& janela) {
    auto p = arquivo_geometria(*this);
    if (!p) return;
    nlohmann::json tudo = ler_geometria(*p);
    auto it = tudo.find(janela.rotulo());
    if (it == tudo.end() || !it->is_object()) return;
    const auto& g = *it;
    GtkWindow* w = janela.janela_gtk();
    auto inteiro = [&](const char* k) -> std::optional<int> {
        auto v = g.find(k);
        if (v == g.end() || !v->is_number_integer()) return std::nullopt;
        return v->get<int>();
    };
    auto largura = inteiro("largura");
    auto altura = inteiro("altura");
    if (largura && altura && *largura > 0 && *altura > 0) gtk_window_set_default_size(w, *largura, *altura);
    auto x = inteiro("x");
    auto y = inteiro("y");
    if (x && y) {
        gtk_window_set_position(w, GTK_WIN_POS_NONE);
        gtk_window_move(w, *x, *y);
    }
    if (g.value("maximizada", false)) gtk_window_maximize(w);
    if (g.value("tela_cheia", false)) gtk_window_fullscreen(w);
    if (g.contains("decorada") && g["decorada"].is_boolean()) gtk_window_set_decorated(w, g["decorada"].get<bool>());
}

}  // namespace plataforma::gtk
