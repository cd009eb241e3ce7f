// The local scheme and the bridge between pages and the program.
#include <atomic>

#include "lib/ativos.hpp"
#include "lib/permissoes.hpp"
#include "lib/ponte_js.hpp"
#include "platform/gtk/shell_gtk.hpp"
#include "platform/url.hpp"

namespace plataforma::gtk {

namespace {

constexpr const char* kEsquema = "velkora";
constexpr const char* kMundo = "velkora";
constexpr const char* kCanal = "velkora";

void servir(WebKitURISchemeRequest* pedido, gpointer) noexcept {
    const char* caminho = webkit_uri_scheme_request_get_path(pedido);
    auto resposta = velkora::servir_local(caminho ? caminho : "");
    auto* corpo = new std::string(std::move(resposta.corpo));
    GInputStream* fluxo = g_memory_input_stream_new_from_data(
        corpo->data(), static_cast<gssize>(corpo->size()), [](gpointer) noexcept {});
    // The stream does not own the text; tie its life to the stream.
    g_object_set_data_full(G_OBJECT(fluxo), "velkora-corpo", corpo,
                           [](gpointer p) noexcept { delete static_cast<std::string*>(p); });
    WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(corpo->size()));
    webkit_uri_scheme_response_set_status(r, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(r, resposta.tipo.c_str());
    SoupMessageHeaders* cab = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (resposta.csp) soup_message_headers_append(cab, "Content-Security-Policy", resposta.csp->c_str());
    webkit_uri_scheme_response_set_http_headers(r, cab);
    webkit_uri_scheme_request_finish_with_response(pedido, r);
    g_object_unref(r);
    g_object_unref(fluxo);
}

WebKitUserScript* script(std::string_view fonte, WebKitUserContentInjectedFrames quadros, const char* mundo) {
    std::string s(fonte);
    if (mundo) {
        return webkit_user_script_new_for_world(s.c_str(), quadros, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mundo,
                                                nullptr, nullptr);
    }
    return webkit_user_script_new(s.c_str(), quadros, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

void adicionar(WebKitUserContentManager* ucm, WebKitUserScript* s) {
    webkit_user_content_manager_add_script(ucm, s);
    webkit_user_script_unref(s);
}

// One answer channel for one page call; answered once, from any thread.
class RespostaGtk final : public Resposta {
public:
    RespostaGtk(AplicacaoGtk& app, WebKitScriptMessageReply* reply, JSCContext* contexto)
        : m_app(app), m_reply(webkit_script_message_reply_ref(reply)),
          m_contexto(static_cast<JSCContext*>(g_object_ref(contexto))) {}

    ~RespostaGtk() override {
        if (!m_respondida.exchange(true)) {
            entregar(false, "comando sem resposta");
        } else {
            liberar();
        }
    }

    void resolver(const nlohmann::json& valor) override {
        if (!m_respondida.exchange(true)) entregar(true, valor);
    }
    void rejeitar(const nlohmann::json& valor) override {
        if (!m_respondida.exchange(true)) entregar(false, valor);
    }

private:
    void entregar(bool ok, const nlohmann::json& valor) {
        std::string texto = nlohmann::json{{"ok", ok}, {"valor", valor}}.dump(-1, ' ', false,
                                                                                   nlohmann::json::error_handler_t::replace);
        WebKitScriptMessageReply* reply = std::exchange(m_reply, nullptr);
        JSCContext* contexto = std::exchange(m_contexto, nullptr);
        m_app.no_principal([reply, contexto, texto] {
            JSCValue* v = jsc_value_new_string(contexto, texto.c_str());
            webkit_script_message_reply_return_value(reply, v);
            g_object_unref(v);
            webkit_script_message_reply_unref(reply);
            g_object_unref(contexto);
        });
    }
    void liberar() {
        WebKitScriptMessageReply* reply = std::exchange(m_reply, nullptr);
        JSCContext* contexto = std::exchange(m_contexto, nullptr);
        if (!reply && !contexto) return;
        m_app.no_principal([reply, contexto] {
            if (reply) webkit_script_message_reply_unref(reply);
            if (contexto) g_object_unref(contexto);
        });
    }

    AplicacaoGtk& m_app;
    WebKitScriptMessageReply* m_reply;
    JSCContext* m_contexto;
    std::atomic<bool> m_respondida{false};
};

bool pagina_local(const std::string& url) {
    auto u = Url::analisar(url);
    return u && u->esquema() == kEsquema;
}

gboolean ao_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* reply,
                     gpointer dados) noexcept {
    auto* wv = static_cast<WebViewGtk*>(dados);
    auto& app = wv->janela_gtk().app_gtk();
    auto resposta = std::make_shared<RespostaGtk>(app, reply, jsc_value_get_context(valor));

    TextoG texto(jsc_value_to_string(valor));
    auto msg = nlohmann::json::parse(texto ? texto.get() : "", nullptr, false);
    if (!msg.is_object() || !msg["cmd"].is_string() || !msg["url"].is_string()) {
        resposta->rejeitar("mensagem inválida");
        return TRUE;
    }
    const std::string cmd = msg["cmd"].get<std::string>();
    const std::string url = msg["url"].get<std::string>();
    nlohmann::json args = msg.contains("args") ? msg["args"] : nlohmann::json::object();

    velkora::Chamador chamador{wv->janela_gtk().rotulo(), wv->rotulo(), url, pagina_local(url)};
    if (!velkora::permitido(app.contexto().permissoes, cmd, chamador)) {
        resposta->rejeitar("comando não permitido: " + cmd);
        return TRUE;
    }
    if (cmd == velkora::kChaveOuvir || cmd == velkora::kChaveDeixarDeOuvir) {
        if (!args.is_object() || !args["event"].is_string()) {
            resposta->rejeitar("argumento event inválido");
            return TRUE;
        }
        auto evento = args["event"].get<std::string>();
        if (cmd == velkora::kChaveOuvir) {
            wv->ouvintes.insert(evento);
        } else {
            wv->ouvintes.erase(evento);
        }
        resposta->resolver(nullptr);
        return TRUE;
    }
    if (cmd == velkora::kChaveEmitir || cmd == velkora::kChaveEmitirPara) {
        if (!args.is_object() || !args["event"].is_string()) {
            resposta->rejeitar("argumento event inválido");
            return TRUE;
        }
        app.emitir_evento(args["event"].get<std::string>(), args.value("payload", nlohmann::json()));
        resposta->resolver(nullptr);
        return TRUE;
    }
    Invocacao inv{cmd, args.is_object() ? args : nlohmann::json::object(), wv->janela_gtk().rotulo(), wv->rotulo(),
                  &app, resposta};
    if (!app.manipuladores.ao_comando || !app.manipuladores.ao_comando(std::move(inv))) {
        resposta->rejeitar("comando não encontrado: " + cmd);
    }
    return TRUE;
}

}  // namespace

void preparar_contexto_web(AplicacaoGtk& app, WebKitWebContext* contexto) {
    webkit_web_context_register_uri_scheme(contexto, kEsquema, servir, &app, nullptr);
    WebKitSecurityManager* seg = webkit_web_context_get_security_manager(contexto);
    webkit_security_manager_register_uri_scheme_as_secure(seg, kEsquema);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seg, kEsquema);
}

WebKitUserContentManager* criar_conteudo(AplicacaoGtk& app, const ConfigJanela& config) {
    const auto& ctx = app.contexto();
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    if (ctx.congelar_prototipo) {
        adicionar(ucm, script(velkora::kScriptCongelar, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr));
    }
    if (ctx.api_global) {
        for (const auto& s : ctx.scripts_api) adicionar(ucm, script(s, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr));
    }
    adicionar(ucm, script(velkora::kScriptRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kMundo));
    for (const auto& s : config.scripts_topo) adicionar(ucm, script(s, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr));
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kCanal, kMundo);
    return ucm;
}

void conectar_ponte(WebKitUserContentManager* conteudo, WebViewGtk* webview) {
    std::string sinal = std::string("script-message-with-reply-received::") + kCanal;
    g_signal_connect(conteudo, sinal.c_str(), G_CALLBACK(ao_mensagem), webview);
}

bool pode_ouvir(AplicacaoGtk& app, const std::string& janela, const std::string& webview, const std::string& url) {
    return velkora::permitido(app.contexto().permissoes, velkora::kChaveOuvir,
                              {janela, webview, url, pagina_local(url)});
}

}  // namespace plataforma::gtk
