/*
 * Answers WebKit permission requests for the microphone and camera. decidir_midia classifies the
 * request and asks the window's ao_pedir_midia handler. It then either allows or denies at once,
 * or opens perguntar's modal dialog, which answers the request later from the user's click.
 */
#include "platform/gtk/midia_gtk.hpp"

#include "platform/gtk/gobjeto.hpp"
#include "platform/gtk/janela_gtk.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/gtk/webview_gtk.hpp"
#include "platform/url.hpp"
#include "platform/webview.hpp"

namespace plataforma::gtk {

namespace {

// WebKitGTK has no prompt of its own, so the shell asks, as a browser would.
void perguntar(WebViewGtk& wv, WebKitPermissionRequest* pedido, TipoMidia tipo) {
    // The last label covers requests for neither audio nor video.
    const char* o_que = tipo == TipoMidia::MicrofoneECamera ? "o microfone e a câmera"
                        : tipo == TipoMidia::Microfone      ? "o microfone"
                        : tipo == TipoMidia::Camera         ? "a câmera"
                                                            : "um dispositivo de captura";
    // The host of the committed page is shown; when that URL cannot be parsed, the raw string is
    // shown instead.
    auto pagina = Url::analisar(wv.url_confirmada());
    std::string origem = pagina ? pagina->host() : wv.url_confirmada();
    GtkWidget* dialogo =
        gtk_message_dialog_new(wv.janela_gtk().janela_gtk(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "Permitir que %s use %s?", origem.c_str(), o_que);
    gtk_dialog_add_buttons(GTK_DIALOG(dialogo), "Não permitir", GTK_RESPONSE_REJECT, "Permitir",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // The request lives as long as the handler, which goes with the dialog.
    conectar(dialogo, "response",
             [req = Ref<WebKitPermissionRequest>::compartilhar(pedido)](GtkDialog* d, gint resposta) {
                 if (resposta == GTK_RESPONSE_ACCEPT) {
                     webkit_permission_request_allow(req.get());
                 } else {
                     webkit_permission_request_deny(req.get());
                 }
                 gtk_widget_destroy(GTK_WIDGET(d));
             });
    gtk_widget_show(dialogo);
}

}  // namespace

bool decidir_midia(WebViewGtk& wv, WebKitPermissionRequest* pedido) {
    const auto& cfg = wv.janela_gtk().config();
    // Returns false when there is no handler or the request is not for user media; WebKit then
    // decides.
    if (!cfg.ao_pedir_midia || !WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(pedido)) return false;
    auto* midia = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(pedido);
    bool audio = webkit_user_media_permission_is_for_audio_device(midia);
    bool video = webkit_user_media_permission_is_for_video_device(midia);
    TipoMidia tipo = audio && video ? TipoMidia::MicrofoneECamera
                     : audio        ? TipoMidia::Microfone
                     : video        ? TipoMidia::Camera
                                    : TipoMidia::Outro;
    // Padrao falls through to the dialog. The function still returns true, because the dialog
    // answers the request later.
    switch (cfg.ao_pedir_midia(wv, tipo)) {
        case RespostaMidia::Permitir: webkit_permission_request_allow(pedido); return true;
        case RespostaMidia::Negar: webkit_permission_request_deny(pedido); return true;
        case RespostaMidia::Padrao: break;
    }
    perguntar(wv, pedido, tipo);
    return true;
}

}  // namespace plataforma::gtk
