#include "platform/gtk/webview_gtk.hpp"

#include <chrono>
#include <cstdint>
#include <iterator>

#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/gtk/cookies_gtk.hpp"
#include "platform/gtk/gobjeto.hpp"
#include "platform/gtk/janela_gtk.hpp"
#include "platform/gtk/midia_gtk.hpp"
#include "platform/gtk/ponte_gtk.hpp"
#include "platform/gtk/popup_gtk.hpp"
#include "platform/navegacao.hpp"
#include "platform/url.hpp"

namespace plataforma::gtk {

namespace {

// Schemes WebKit cannot show, handed outside by the guard. Their navigations are let
// through to fail where they were asked: only a failure of the top frame (load-failed)
// reaches the guard as the top frame's own.
bool so_de_fora(const std::string& uri) {
    auto u = Url::analisar(uri);
    return u && u->esquema() == "mailto";
}

bool http(const std::string& uri) {
    auto u = Url::analisar(uri);
    return u && (u->esquema() == "http" || u->esquema() == "https");
}

// Main thread: every web view's presses in one count, so a newer press has a greater number.
Entrada nova_entrada() {
    static std::uint64_t serial = 0;
    return {++serial, std::chrono::steady_clock::now()};
}

// Shift, Ctrl, Alt, Super, AltGr, Caps Lock and their kin, by the keymap's word or by name.
bool modificador(const GdkEventKey& e) {
    if (e.is_modifier) return true;
    switch (e.keyval) {
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
        case GDK_KEY_Shift_Lock:
        case GDK_KEY_Caps_Lock:
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R:
        case GDK_KEY_Super_L:
        case GDK_KEY_Super_R:
        case GDK_KEY_Hyper_L:
        case GDK_KEY_Hyper_R:
        case GDK_KEY_ISO_Level3_Shift:
        case GDK_KEY_ISO_Level5_Shift:
        case GDK_KEY_Mode_switch: return true;
        default: return false;
    }
}

// Outside-scheme navigations kept until they fail: a frame's never fails where the view
// hears it, so only the latest few are kept.
constexpr std::size_t kMaximoCorreios = 8;

}  // namespace

WebViewGtk::WebViewGtk(JanelaGtk& janela, WebKitWebView* view, std::string rotulo)
    : m_janela(janela), m_view(view), m_rotulo(std::move(rotulo)) {
    conectar_sinais();
}

void WebViewGtk::ouvir_entradas() {
    // The person's presses, counted before WebKit takes them (FALSE passes each one on): a page's
    // script cannot make them, so they are what lets a page hand an address to the desktop.
    m_conexoes.conectar(m_view, "button-press-event", [this](GtkWidget*, GdkEventButton* e) -> gboolean {
        if (e->type == GDK_BUTTON_PRESS) m_entrada = nova_entrada();
        return FALSE;
    });
    // A held key repeats its press, and WebKit hands a key the page left alone to this view again:
    // a key counts once, until it is let go. A modifier pressed alone is no press on the page.
    m_conexoes.conectar(m_view, "key-press-event", [this](GtkWidget*, GdkEventKey* e) -> gboolean {
        const bool nova = m_teclas_presas.pressionar(e->hardware_keycode, e->time);
        if (nova && !modificador(*e)) m_entrada = nova_entrada();
        return FALSE;
    });
    m_conexoes.conectar(m_view, "key-release-event", [this](GtkWidget*, GdkEventKey* e) -> gboolean {
        m_teclas_presas.soltar(e->hardware_keycode, e->time);
        return FALSE;
    });
    // A key let go while the view has no focus never says so here.
    m_conexoes.conectar(m_view, "focus-out-event", [this](GtkWidget*, GdkEventFocus*) -> gboolean {
        m_teclas_presas.esquecer();
        return FALSE;
    });
    m_conexoes.conectar(m_view, "touch-event", [this](GtkWidget*, GdkEvent* e) -> gboolean {
        if (e->type == GDK_TOUCH_BEGIN) m_entrada = nova_entrada();
        return FALSE;
    });
}

void WebViewGtk::conectar_sinais() {
    ouvir_entradas();
    m_conexoes.conectar(
        m_view, "decide-policy",
        [this](WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo) -> gboolean {
            return decidir(decisao, tipo) ? TRUE : FALSE;
        });
    m_conexoes.conectar(m_view, "load-changed", [this](WebKitWebView*, WebKitLoadEvent evento) {
        const auto& cfg = m_janela.config();
        if (evento == WEBKIT_LOAD_STARTED) {
            if (cfg.ao_carregar) cfg.ao_carregar(*this, EventoCarga::Inicio, url());
        } else if (evento == WEBKIT_LOAD_COMMITTED) {
            // Only a new document drops the old one's listeners: a load that ends in a
            // download or a 204 leaves the page, and what it listens to, in place.
            m_ouvintes.clear();
            m_url_confirmada = url();
        } else if (evento == WEBKIT_LOAD_FINISHED) {
            if (cfg.ao_carregar) cfg.ao_carregar(*this, EventoCarga::Fim, url());
        }
    });
    m_conexoes.conectar(m_view, "load-failed",
                        [this](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*) -> gboolean {
                            const std::string endereco = texto_ou_vazio(uri);
                            if (!so_de_fora(endereco)) return FALSE;
                            const auto& guarda = app_gtk().manipuladores().ao_navegar;
                            if (guarda)
                                guarda(*this, endereco, Quadro::Principal, gesto_do_correio(endereco));
                            // The page stays, with no error page over it.
                            return TRUE;
                        });
    m_conexoes.conectar(m_view, "notify::title", [this](WebKitWebView* view, GParamSpec*) {
        const auto& cfg = m_janela.config();
        if (cfg.ao_mudar_titulo) cfg.ao_mudar_titulo(*this, texto_ou_vazio(webkit_web_view_get_title(view)));
    });
    m_conexoes.conectar(m_view, "permission-request",
                        [this](WebKitWebView*, WebKitPermissionRequest* pedido) -> gboolean {
                            return decidir_midia(*this, pedido) ? TRUE : FALSE;
                        });
    m_conexoes.conectar(
        m_view, "web-process-terminated",
        [this](WebKitWebView*, WebKitWebProcessTerminationReason m) { processo_terminado(m); });
    m_conexoes.conectar(m_view, "create", [this](WebKitWebView*, WebKitNavigationAction* acao) -> GtkWidget* {
        return pedir_janela(*this, acao);
    });
    conectar_ponte(*this, m_conexoes);
}

bool WebViewGtk::decidir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo) {
    // New windows go on to "create", where the window's own handler decides.
    if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return false;
    auto* nav =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
    WebKitURIRequest* pedido = webkit_navigation_action_get_request(nav);
    std::string uri = texto_ou_vazio(webkit_uri_request_get_uri(pedido));
    const bool da_shell = !webkit_navigation_action_is_redirect(nav) && uri == m_pedido_shell;
    if (da_shell) m_pedido_shell.clear();
    const auto& guarda = app_gtk().manipuladores().ao_navegar;
    if (!guarda) {
        webkit_policy_decision_use(decisao);
        return true;
    }
    const Gesto gesto{static_cast<bool>(webkit_navigation_action_is_user_gesture(nav)), m_entrada};
    if (so_de_fora(uri)) {
        // Only the failure tells the top frame's own: the gesture waits for it there.
        if (m_correios.size() == kMaximoCorreios) m_correios.pop_front();
        m_correios.emplace_back(uri, gesto);
        guarda(*this, uri, Quadro::Outro, gesto);
        webkit_policy_decision_use(decisao);
        return true;
    }
    Quadro quadro = Quadro::Outro;
    if (http(uri)) {
        PedidoNavegacao p;
        if (SoupMessageHeaders* cabecalhos = webkit_uri_request_get_http_headers(pedido)) {
            if (const char* referer = soup_message_headers_get_one(cabecalhos, "Referer"))
                p.referer = referer;
        }
        p.redirecionamento = webkit_navigation_action_is_redirect(nav);
        p.carregando = webkit_web_view_is_loading(m_view);
        p.da_shell = da_shell;
        p.documento = m_url_confirmada;
        quadro = quadro_da_navegacao(p);
    }
    if (!guarda(*this, uri, quadro, gesto)) {
        webkit_policy_decision_ignore(decisao);
        return true;
    }
    webkit_policy_decision_use(decisao);
    return true;
}

Gesto WebViewGtk::gesto_do_correio(const std::string& uri) {
    // The newest decision for the address: the top frame's own, unless a frame has asked for
    // the very same address since.
    for (auto it = m_correios.rbegin(); it != m_correios.rend(); ++it) {
        if (it->first != uri) continue;
        const Gesto gesto = it->second;
        m_correios.erase(std::next(it).base());
        return gesto;
    }
    return {};
}

void WebViewGtk::processo_terminado(WebKitWebProcessTerminationReason motivo) {
    if (motivo == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // The document and whatever it listened to are gone with the process.
    m_ouvintes.clear();
    const bool recuperar = static_cast<bool>(m_janela.config().ao_cair_processo);
    // Later, by label: the handler loads pages or closes this very window.
    app_gtk().no_principal([&app = app_gtk(), rotulo = m_janela.rotulo(), recuperar] {
        auto* janela = app.janela(rotulo);
        if (!janela) return;
        if (!recuperar) {
            janela->fechar();
            return;
        }
        const auto& cfg = static_cast<JanelaGtk*>(janela)->config();
        if (cfg.ao_cair_processo) cfg.ao_cair_processo(janela->webview());
    });
}

Janela& WebViewGtk::janela() { return m_janela; }
Aplicacao& WebViewGtk::aplicacao() { return m_janela.app_gtk(); }
AplicacaoGtk& WebViewGtk::app_gtk() { return m_janela.app_gtk(); }
std::string WebViewGtk::url() const { return texto_ou_vazio(webkit_web_view_get_uri(m_view)); }

bool WebViewGtk::navegar(const std::string& url) {
    m_pedido_shell = url;
    webkit_web_view_load_uri(m_view, url.c_str());
    return true;
}

bool WebViewGtk::definir_zoom(double fator) {
    if (!(fator > 0)) return false;
    webkit_web_view_set_zoom_level(m_view, fator);
    return true;
}

double WebViewGtk::zoom() const { return webkit_web_view_get_zoom_level(m_view); }

void WebViewGtk::limpar_dados(std::function<void(bool)> feito) {
    cookies::limpar_tudo(m_view, std::move(feito));
}
void WebViewGtk::apagar_cookie(const Cookie& cookie, std::function<void(bool)> feito) {
    cookies::apagar(m_view, cookie, std::move(feito));
}
void WebViewGtk::gravar_cookie(const Cookie& cookie, std::function<void(bool)> feito) {
    cookies::gravar(m_view, cookie, std::move(feito));
}

void WebViewGtk::emitir_evento(const std::string& nome, const nlohmann::json& carga) {
    if (!m_ouvintes.contains(nome)) return;
    if (!pode_ouvir(app_gtk().config(), m_janela.rotulo(), m_rotulo, url())) return;
    // Payloads may carry the service's texts: never let a bad byte throw here.
    constexpr auto trocar = nlohmann::json::error_handler_t::replace;
    std::string js = "window.__velkoraEmitir && window.__velkoraEmitir(" +
                     nlohmann::json(nome).dump(-1, ' ', false, trocar) + ", " +
                     carga.dump(-1, ' ', false, trocar) + ");";
    webkit_web_view_evaluate_javascript(m_view, js.c_str(), -1, "velkora", nullptr, nullptr, nullptr,
                                        nullptr);
}

void WebViewGtk::executar_script(const std::string& script) {
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace plataforma::gtk
