#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/construtor.hpp"
#include "platform/gtk/gobjeto.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/janela.hpp"

// The bridge between pages and the program: the scripts every page gets, and the
// message handler that turns a page's call into a command for the program.
namespace plataforma::gtk {

class WebViewGtk;

// WebKit's boxed types, each with its own reference count.
using RespostaScriptG =
    Ref<WebKitScriptMessageReply, Contagem<WebKitScriptMessageReply, webkit_script_message_reply_ref,
                                           webkit_script_message_reply_unref>>;
using ScriptUsuarioG =
    Ref<WebKitUserScript, Contagem<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref>>;

// A content manager with the program's scripts, the relay and the bridge's handler.
Ref<WebKitUserContentManager> criar_conteudo(const ConfigPlataforma& config, const ConfigJanela& janela);
// Hands the web view's page calls to the program for as long as the connections last.
void conectar_ponte(WebViewGtk& webview, Conexoes& conexoes);
// Whether the page at this address may hear events in this window.
bool pode_ouvir(const ConfigPlataforma& config, const std::string& janela, const std::string& webview,
                const std::string& url);

}  // namespace plataforma::gtk
