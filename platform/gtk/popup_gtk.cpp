#include "platform/gtk/popup_gtk.hpp"

#include "platform/gtk/janela_gtk.hpp"
#include "platform/gtk/webview_gtk.hpp"
#include "platform/janela.hpp"

namespace plataforma::gtk {

WebKitWebView* criar_view_relacionada(const OrigemGtk& origem, WebKitUserContentManager* conteudo) {
    // Without its own settings the new view would share, and change, those of the view that asked.
    auto ajustes = Ref<WebKitSettings>::tomar(webkit_settings_new());
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", origem.view(),
                                        "user-content-manager", conteudo, "settings", ajustes.get(),
                                        nullptr));
}

GtkWidget* pedir_janela(WebViewGtk& webview, WebKitNavigationAction* acao) {
    const auto& cfg = webview.janela_gtk().config();
    if (!cfg.ao_pedir_janela) return nullptr;
    std::string url = texto_ou_vazio(webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao)));
    auto origem = std::make_shared<OrigemGtk>(webview.view());
    CaracteristicasJanela caracteristicas;
    caracteristicas.origem = origem;
    caracteristicas.gesto = {static_cast<bool>(webkit_navigation_action_is_user_gesture(acao)),
                             webview.entrada()};
    Janela* janela = cfg.ao_pedir_janela(webview, url, std::move(caracteristicas));
    // WebKit takes only a new view related to the one that asked.
    auto* nova = static_cast<JanelaGtk*>(janela);
    if (!nova || nova->config().origem != origem || !nova->janela_gtk()) return nullptr;
    return GTK_WIDGET(nova->webview_gtk().view());
}

void conectar_popup(JanelaGtk& janela, WebKitWebView* view, Conexoes& conexoes) {
    // WebKit knows the requested geometry only now, not when the window was asked for.
    conexoes.conectar(view, "ready-to-show", [&janela](WebKitWebView* v) {
        GtkWindow* w = janela.janela_gtk();
        if (!w) return;
        GdkRectangle g{};
        webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(v), &g);
        // GTK sizes a window by its content, title bar aside: the page's own area.
        if (g.width > 0 || g.height > 0) {
            int largura = 0, altura = 0;
            gtk_window_get_size(w, &largura, &altura);
            gtk_window_resize(w, g.width > 0 ? g.width : largura, g.height > 0 ? g.height : altura);
        }
        if (g.x != 0 || g.y != 0) gtk_window_move(w, g.x, g.y);
        if (janela.config().visivel) gtk_widget_show(GTK_WIDGET(w));
    });
    conexoes.conectar(view, "close", [&janela](WebKitWebView*) { janela.fechar(); });
}

}  // namespace plataforma::gtk
