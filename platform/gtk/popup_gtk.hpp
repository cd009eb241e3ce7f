#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/gobjeto.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/webview.hpp"

// Windows that pages ask for: the web view that asked keeps a link to the new one,
// which WebKit fills with the requested page once it is returned from "create".
namespace plataforma::gtk {

class JanelaGtk;
class WebViewGtk;

// The requesting web view, held until a window is built for it or the request is dropped.
class OrigemGtk final : public OrigemJanela {
public:
    explicit OrigemGtk(WebKitWebView* view) : m_view(Ref<WebKitWebView>::compartilhar(view)) {}
    WebKitWebView* view() const { return m_view.get(); }

private:
    Ref<WebKitWebView> m_view;
};

// A web view for a window built from a request: it shares the requesting view's
// process so the pages stay linked, with its own scripts and settings.
WebKitWebView* criar_view_relacionada(const OrigemGtk& origem, WebKitUserContentManager* conteudo);

// The "create" handler of a web view: the program's answer as WebKit wants it.
GtkWidget* pedir_janela(WebViewGtk& webview, WebKitNavigationAction* acao);

// A window built from a request shows itself once its page is ready, where and as
// large as the page asked, and closes when its page calls window.close().
void conectar_popup(JanelaGtk& janela, WebKitWebView* view, Conexoes& conexoes);

}  // namespace plataforma::gtk
