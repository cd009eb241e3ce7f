// Test automation, linked only into the loopback test executable: the end-to-end
// tests drive the real windows and web views through it over the private bus.
#include "platform/automacao.hpp"

#include <exception>
#include <string_view>
#include <utility>

#include "base/handle.hpp"
#include "platform/aplicacao.hpp"
#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/gtk/janela_gtk.hpp"
#include "platform/gtk/ponte_gtk.hpp"
#include "platform/gtk/webview_gtk.hpp"

// Last: the X11 headers define macros (None, Status) that other headers use as names.
#include <gdk/gdkx.h>

namespace plataforma::gtk {
namespace {

// Every error this interface answers with carries this D-Bus error name; the message beside it
// tells the cases apart.
constexpr const char* kErro = "br.com.velkora.Automacao.Erro";

// Introspection data for the object instalar registers: each method listed here has an entry of
// the same name in chamar's table, and a name in neither is answered with "método desconhecido".
constexpr const char* kXml = R"XML(
<node>
  <interface name="br.com.velkora.Automacao">
    <method name="Avaliar"><arg type="s" name="rotulo" direction="in"/><arg type="s" name="corpo" direction="in"/>
      <arg type="s" name="json" direction="out"/></method>
    <method name="Janelas"><arg type="s" name="json" direction="out"/></method>
    <method name="Emitir"><arg type="s" name="nome" direction="in"/><arg type="s" name="carga" direction="in"/></method>
    <method name="Fechar"><arg type="s" name="rotulo" direction="in"/></method>
    <method name="Focar"><arg type="s" name="rotulo" direction="in"/><arg type="b" name="foco" direction="in"/></method>
    <method name="InicioAutomatico"><arg type="b" name="ligado" direction="in"/><arg type="b" name="ficou" direction="out"/></method>
    <method name="ScriptInicial"><arg type="s" name="rotulo" direction="in"/><arg type="s" name="fonte" direction="in"/></method>
    <method name="DicaBandeja"><arg type="s" name="texto" direction="in"/><arg type="b" name="ok" direction="out"/></method>
    <method name="Desenho"><arg type="s" name="rotulo" direction="in"/><arg type="s" name="politica" direction="out"/></method>
    <method name="CapturaFalsa"><arg type="s" name="rotulo" direction="in"/></method>
    <method name="Sobre"><arg type="s" name="json" direction="out"/></method>
    <method name="Foto"><arg type="s" name="rotulo" direction="in"/><arg type="s" name="caminho" direction="in"/></method>
  </interface>
</node>)XML";

// Set by instalar; the registration passes no user data, so every handler reaches the application
// through this pointer.
AplicacaoGtk* g_app = nullptr;

// Runs corpo as the body of a JavaScript function in the window's web view and answers the call
// from the completion callback, so the invocation stays open until WebKit finishes.
void avaliar(JanelaGtk* janela, const char* corpo, GDBusMethodInvocation* inv) {
    auto* view = static_cast<WebViewGtk&>(janela->webview()).view();
    webkit_web_view_call_async_javascript_function(
        view, corpo, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* origem, GAsyncResult* r, gpointer p) noexcept {
            // The invocation travels as the callback's user data; answering it below is what ends
            // the D-Bus call.
            auto* inv = static_cast<GDBusMethodInvocation*>(p);
            GError* e = nullptr;
            auto v = Ref<JSCValue>::tomar(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(origem), r, &e));
            ErroG erro(e);
            // No value means the script threw or the call failed; the error's message goes back,
            // or "erro" when WebKit gave no error.
            if (!v) {
                g_dbus_method_invocation_return_dbus_error(inv, "br.com.velkora.Automacao.Erro",
                                                           erro ? erro->message : "erro");
                return;
            }
            // An undefined result has no JSON form, so it is sent as the text null; a value that
            // cannot be turned into JSON also falls back to "null" below.
            TextoG json(jsc_value_is_undefined(v.get()) ? g_strdup("null") : jsc_value_to_json(v.get(), 0));
            g_dbus_method_invocation_return_value(inv, g_variant_new("(s)", json ? json.get() : "null"));
        },
        inv);
}

// Describes every window that still has a toolkit window, skipping the others, as a JSON array the
// tests compare against.
nlohmann::json janelas() {
    nlohmann::json lista = nlohmann::json::array();
    for (const auto& j : g_app->janelas()) {
        GtkWindow* w = j->janela_gtk();
        if (!w) continue;
        int x = 0, y = 0, largura = 0, altura = 0;
        gtk_window_get_position(w, &x, &y);
        gtk_window_get_size(w, &largura, &altura);
        auto cor = j->cor();
        // The X window, for tests that click it as a person does (an input event through XTest).
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
        // Zero when the window is not realized or the display is not X11, so a test can tell there
        // is nothing to click.
        const std::uint64_t xid = gw && GDK_IS_X11_WINDOW(gw) ? gdk_x11_window_get_xid(gw) : 0;
        lista.push_back({{"rotulo", j->rotulo()},
                         {"xid", xid},
                         {"visivel", j->visivel()},
                         {"foco", j->em_foco()},
                         {"titulo", j->titulo()},
                         {"x", x},
                         {"y", y},
                         {"largura", largura},
                         {"altura", altura},
                         {"maximizada", j->maximizada()},
                         {"url", j->webview().url()},
                         {"zoom", j->webview().zoom()},
                         {"cor", {cor[0], cor[1], cor[2]}},
                         {"barra_escura", j->barra_escura()},
                         {"contagem", j->contagem() ? nlohmann::json(*j->contagem()) : nlohmann::json()}});
    }
    return lista;
}

// The window a call names, or nullptr after answering the call with an error.
JanelaGtk* janela_ou_erro(const char* rotulo, GDBusMethodInvocation* inv) {
    // The cast assumes every window the application hands out is a JanelaGtk.
    auto* j = static_cast<JanelaGtk*>(g_app->janela(rotulo));
    if (!j) g_dbus_method_invocation_return_dbus_error(inv, kErro, "sem janela");
    return j;
}

// Returns the array from janelas() as one JSON string.
void metodo_janelas(GVariant*, GDBusMethodInvocation* inv) {
    g_dbus_method_invocation_return_value(inv, g_variant_new("(s)", janelas().dump().c_str()));
}

void metodo_emitir(GVariant* params, GDBusMethodInvocation* inv) {
    const char* nome = nullptr;
    const char* carga = nullptr;
    // The &s form borrows the strings from params, which stay valid for the length of this call.
    g_variant_get(params, "(&s&s)", &nome, &carga);
    // Parsing with exceptions off turns a carga that is not JSON into a discarded value instead of
    // throwing, so the event is still emitted.
    g_app->emitir_evento(nome, nlohmann::json::parse(carga, nullptr, false));
    g_dbus_method_invocation_return_value(inv, nullptr);
}

// Answers asynchronously through avaliar when the window exists; otherwise janela_ou_erro has
// already answered.
void metodo_avaliar(GVariant* params, GDBusMethodInvocation* inv) {
    const char* rotulo = nullptr;
    const char* corpo = nullptr;
    g_variant_get(params, "(&s&s)", &rotulo, &corpo);
    if (auto* j = janela_ou_erro(rotulo, inv)) avaliar(j, corpo, inv);
}

void metodo_fechar(GVariant* params, GDBusMethodInvocation* inv) {
    const char* rotulo = nullptr;
    g_variant_get(params, "(&s)", &rotulo);
    // An unknown label is not an error here: the call succeeds whether or not a window was closed.
    if (auto* j = g_app->janela(rotulo)) j->fechar();
    g_dbus_method_invocation_return_value(inv, nullptr);
}

void metodo_focar(GVariant* params, GDBusMethodInvocation* inv) {
    const char* rotulo = nullptr;
    gboolean foco = FALSE;
    g_variant_get(params, "(&sb)", &rotulo, &foco);
    // Without a window manager focus never moves by itself: deliver the event.
    if (auto* j = static_cast<JanelaGtk*>(g_app->janela(rotulo))) {
        // A window started hidden has never been realized; realizing does not show it.
        gtk_widget_realize(GTK_WIDGET(j->janela_gtk()));
        // A synthetic focus-in or focus-out event; foco chooses which.
        GdkEvent* ev = gdk_event_new(GDK_FOCUS_CHANGE);
        ev->focus_change.in = foco ? 1 : 0;
        ev->focus_change.window =
            GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(j->janela_gtk()))));
        gtk_widget_send_focus_change(GTK_WIDGET(j->janela_gtk()), ev);
        gdk_event_free(ev);
    }
    g_dbus_method_invocation_return_value(inv, nullptr);
}

void metodo_inicio_automatico(GVariant* params, GDBusMethodInvocation* inv) {
    gboolean ligado = FALSE;
    g_variant_get(params, "(b)", &ligado);
    // The answer is the state read back afterwards, not the setter's result, so a test sees what
    // really took effect.
    g_app->definir_inicio_automatico(ligado);
    g_dbus_method_invocation_return_value(inv, g_variant_new("(b)", g_app->inicio_automatico()));
}

void metodo_dica_bandeja(GVariant* params, GDBusMethodInvocation* inv) {
    const char* texto = nullptr;
    g_variant_get(params, "(&s)", &texto);
    // False when there is no tray or the tooltip signal could not be emitted.
    g_dbus_method_invocation_return_value(inv, g_variant_new("(b)", g_app->definir_dica_bandeja(texto)));
}

// Runs before the page's own scripts from the next load on (a test clock, say).
void metodo_script_inicial(GVariant* params, GDBusMethodInvocation* inv) {
    const char* rotulo = nullptr;
    const char* fonte = nullptr;
    g_variant_get(params, "(&s&s)", &rotulo, &fonte);
    if (auto* j = static_cast<JanelaGtk*>(g_app->janela(rotulo))) {
        auto* view = static_cast<WebViewGtk&>(j->webview()).view();
        // Top frame only, at document start; the script is added to the view's content manager, so
        // pages already loaded are not affected.
        auto us = ScriptUsuarioG::tomar(webkit_user_script_new(fonte, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                               nullptr, nullptr));
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), us.get());
    }
    g_dbus_method_invocation_return_value(inv, nullptr);
}

// The settings object of the window's web view, shared by the two methods below.
WebKitSettings* ajustes_de(JanelaGtk* j) {
    return webkit_web_view_get_settings(static_cast<WebViewGtk&>(j->webview()).view());
}

// What the web view's settings hold, as WebKit draws with it.
void metodo_desenho(GVariant* params, GDBusMethodInvocation* inv) {
    const char* rotulo = nullptr;
    g_variant_get(params, "(&s)", &rotulo);
    auto* j = janela_ou_erro(rotulo, inv);
    if (!j) return;
    // Stays empty for a policy value none of the cases name.
    const char* politica = "";
    switch (webkit_settings_get_hardware_acceleration_policy(ajustes_de(j))) {
        case WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS: politica = "sempre"; break;
        case WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER: politica = "nunca"; break;
        case WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND: politica = "sob-demanda"; break;
    }
    g_dbus_method_invocation_return_value(inv, g_variant_new("(s)", politica));
}

// WebKit's own fake camera and microphone, for pages that capture.
void metodo_captura_falsa(GVariant* params, GDBusMethodInvocation* inv) {
    const char* rotulo = nullptr;
    g_variant_get(params, "(&s)", &rotulo);
    auto* j = janela_ou_erro(rotulo, inv);
    if (!j) return;
    // Media streams are turned on together with the mock devices, so pages see the fake camera and
    // microphone through the regular capture calls.
    webkit_settings_set_enable_media_stream(ajustes_de(j), TRUE);
    webkit_settings_set_enable_mock_capture_devices(ajustes_de(j), TRUE);
    g_dbus_method_invocation_return_value(inv, nullptr);
}

// The About panel on screen, if any: its name and the logo it shows.
void metodo_sobre(GVariant*, GDBusMethodInvocation* inv) {
    // Stays null when no About dialog is visible, so the answer is the JSON text null.
    nlohmann::json sobre;
    GList* janelas = gtk_window_list_toplevels();
    // When several About dialogs are visible, the last one in the toplevel list wins.
    for (GList* l = janelas; l; l = l->next) {
        if (!GTK_IS_ABOUT_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        auto* d = GTK_ABOUT_DIALOG(l->data);
        GdkPixbuf* logo = gtk_about_dialog_get_logo(d);
        sobre = {{"nome", texto_ou_vazio(gtk_about_dialog_get_program_name(d))},
                 {"icone", texto_ou_vazio(gtk_about_dialog_get_logo_icon_name(d))},
                 {"logo", logo ? gdk_pixbuf_get_width(logo) : 0}};
    }
    // The list is freed but not its windows, which the toolkit still owns.
    g_list_free(janelas);
    g_dbus_method_invocation_return_value(inv, g_variant_new("(s)", sobre.dump().c_str()));
}

void metodo_foto(GVariant* params, GDBusMethodInvocation* inv) {
    const char* rotulo = nullptr;
    const char* caminho = nullptr;
    g_variant_get(params, "(&s&s)", &rotulo, &caminho);
    auto* j = janela_ou_erro(rotulo, inv);
    if (!j) return;
    auto* view = static_cast<WebViewGtk&>(j->webview()).view();
    // Carries the invocation and the target path across the asynchronous snapshot; allocated here
    // and freed by the callback's unique_ptr.
    struct Pedido {
        GDBusMethodInvocation* inv;
        std::string caminho;
    };
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* origem, GAsyncResult* r, gpointer d) noexcept {
            std::unique_ptr<Pedido> p(static_cast<Pedido*>(d));
            velkora::Handle<cairo_surface_t, cairo_surface_destroy> sup(
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(origem), r, nullptr));
            // A missing snapshot and a failed PNG write both give the same "sem foto" error.
            if (sup && cairo_surface_write_to_png(sup.get(), p->caminho.c_str()) == CAIRO_STATUS_SUCCESS) {
                g_dbus_method_invocation_return_value(p->inv, nullptr);
            } else {
                g_dbus_method_invocation_return_dbus_error(p->inv, kErro, "sem foto");
            }
        },
        new Pedido{inv, caminho});
}

// The single dispatcher for the interface: a linear search of the method name through the table
// below.
void chamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo, GVariant* params,
            GDBusMethodInvocation* inv, gpointer) noexcept {
    static constexpr std::pair<std::string_view, void (*)(GVariant*, GDBusMethodInvocation*)> kMetodos[] = {
        {"Janelas", metodo_janelas},
        {"Emitir", metodo_emitir},
        {"Avaliar", metodo_avaliar},
        {"Fechar", metodo_fechar},
        {"Focar", metodo_focar},
        {"InicioAutomatico", metodo_inicio_automatico},
        {"DicaBandeja", metodo_dica_bandeja},
        {"ScriptInicial", metodo_script_inicial},
        {"Desenho", metodo_desenho},
        {"CapturaFalsa", metodo_captura_falsa},
        {"Sobre", metodo_sobre},
        {"Foto", metodo_foto},
    };
    // A method throws only before it answers (a JSON dump, an allocation): the error is the answer.
    try {
        for (const auto& [nome, fazer] : kMetodos) {
            if (nome == metodo) {
                fazer(params, inv);
                return;
            }
        }
    } catch (const std::exception& e) {
        g_dbus_method_invocation_return_dbus_error(inv, kErro, e.what());
        return;
    } catch (...) {
        g_dbus_method_invocation_return_dbus_error(inv, kErro, "falha");
        return;
    }
    // Reached only when no table entry matched the name.
    g_dbus_method_invocation_return_dbus_error(inv, kErro, "método desconhecido");
}

// Installs the automation object on the session bus connection; with no connection nothing is
// registered, though g_app is still set.
void instalar(AplicacaoGtk& app) {
    g_app = &app;
    GDBusConnection* bus = app.barramento();
    if (!bus) return;
    // Parsed once and kept for the whole process, shared by any later installs.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // Only method calls are handled; the interface has no properties, so the getter and setter
    // stay null.
    static const GDBusInterfaceVTable vtable{chamar, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/br/com/velkora/Automacao", info->interfaces[0], &vtable, nullptr,
                                      nullptr, nullptr);
}

}  // namespace
}  // namespace plataforma::gtk

namespace plataforma {
// The platform-neutral entry point; the cast assumes the application is the GTK one.
void instalar_automacao(Aplicacao& app) { gtk::instalar(static_cast<gtk::AplicacaoGtk&>(app)); }
}  // namespace plataforma
