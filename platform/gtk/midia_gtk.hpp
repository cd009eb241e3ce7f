#pragma once

#include <webkit2/webkit2.h>

namespace plataforma::gtk {

class WebViewGtk;

// Answers a page's permission request: camera and microphone go to the window's
// handler, and to a dialog when it leaves the choice to the user. False for
// requests of other kinds, which WebKit then answers itself.
bool decidir_midia(WebViewGtk& webview, WebKitPermissionRequest* pedido);

}  // namespace plataforma::gtk
