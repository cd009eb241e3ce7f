#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/webview.hpp"

// The website data of a web view's context: cookies and everything stored. Each
// request answers later on the main thread with whether it succeeded.
namespace plataforma::gtk::cookies {

void gravar(WebKitWebView* view, const Cookie& cookie, std::function<void(bool)> feito);
void apagar(WebKitWebView* view, const Cookie& cookie, std::function<void(bool)> feito);
void limpar_tudo(WebKitWebView* view, std::function<void(bool)> feito);

}  // namespace plataforma::gtk::cookies
