/*
 * Connects pages to the program over one WebKit script message channel. criar_conteudo builds a
 * content manager with the configured scripts and the relay, and registers the reply-capable
 * handler in the relay's isolated world. conectar_ponte routes each message to receber. receber
 * parses the message, checks the configured predicate, handles subscribing to and emitting events
 * itself, and passes any other command to the program's command handler. Each call gets one
 * RespostaGtk, which answers at most once and rejects the call if it is dropped unanswered.
 */
#include "platform/gtk/ponte_gtk.hpp"

#include <atomic>

#include "platform/aplicacao.hpp"
#include "platform/gtk/aplicacao_gtk.hpp"
#include "platform/gtk/esquema_gtk.hpp"
#include "platform/gtk/janela_gtk.hpp"
#include "platform/gtk/relay_js.hpp"
#include "platform/gtk/webview_gtk.hpp"
#include "platform/url.hpp"

namespace plataforma::gtk {

namespace {

// The world and the channel share one name. The handler is registered only within kMundo, so
// scripts in the page's own world cannot post to it.
constexpr const char* kMundo = "velkora";
constexpr const char* kCanal = "velkora";

// With a world name, the script runs isolated from the page's scripts; without one, it runs in the
// page's world. Every script is injected at document start. The copy into a std::string gives a
// null-terminated buffer, which string_view does not promise.
ScriptUsuarioG script(std::string_view fonte, WebKitUserContentInjectedFrames quadros, const char* mundo) {
    std::string s(fonte);
    if (mundo) {
        return ScriptUsuarioG::tomar(webkit_user_script_new_for_world(
            s.c_str(), quadros, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mundo, nullptr, nullptr));
    }
    return ScriptUsuarioG::tomar(webkit_user_script_new(
        s.c_str(), quadros, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
}

void adicionar(WebKitUserContentManager* ucm, const ScriptUsuarioG& s) {
    webkit_user_content_manager_add_script(ucm, s.get());
}

// One answer channel for one page call; answered once, from any thread.
class RespostaGtk final : public Resposta {
public:
    RespostaGtk(AplicacaoGtk& app, WebKitScriptMessageReply* reply, JSCContext* contexto)
        : m_app(app),
          m_reply(RespostaScriptG::compartilhar(reply)),
          m_contexto(Ref<JSCContext>::compartilhar(contexto)) {}

    // An answer still unsent when the last shared owner lets go becomes a rejection, so the page
    // is not left waiting. After an answer, liberar still sends any references back to the main
    // thread.
    ~RespostaGtk() override {
        // Only running out of memory throws here; a destructor must not pass it on.
        try {
            if (!m_respondida.exchange(true)) {
                entregar(false, "comando sem resposta");
            } else {
                liberar();
            }
        } catch (...) {}
    }

    void resolver(const nlohmann::json& valor) override {
        if (!m_respondida.exchange(true)) entregar(true, valor);
    }
    void rejeitar(const nlohmann::json& valor) override {
        if (!m_respondida.exchange(true)) entregar(false, valor);
    }

private:
    // The references go back to the main thread, where WebKit wants them released.
    void entregar(bool ok, const nlohmann::json& valor) {
        // The replace handler swaps invalid UTF-8 for replacement characters instead of throwing,
        // so a bad byte in a value cannot lose the answer.
        std::string texto = nlohmann::json{{"ok", ok}, {"valor", valor}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        // The lambda takes both references and leaves the members empty, so the destructor's later
        // liberar returns at once.
        m_app.no_principal([reply = std::move(m_reply), contexto = std::move(m_contexto), texto] {
            auto v = Ref<JSCValue>::tomar(jsc_value_new_string(contexto.get(), texto.c_str()));
            webkit_script_message_reply_return_value(reply.get(), v.get());
        });
    }
    void liberar() {
        if (!m_reply && !m_contexto) return;
        m_app.no_principal([reply = std::move(m_reply), contexto = std::move(m_contexto)] {});
    }

    AplicacaoGtk& m_app;
    RespostaScriptG m_reply;
    Ref<JSCContext> m_contexto;
    // Set by whichever of resolver, rejeitar or the destructor runs first; exchange makes that
    // choice atomic across threads.
    std::atomic<bool> m_respondida{false};
};

bool pagina_local(const std::string& url) {
    auto u = Url::analisar(url);
    // Only the scheme is compared, so any address on the local scheme counts as local, and an
    // address that does not parse counts as not local.
    return u && u->esquema() == kEsquema;
}

bool permitido(const ConfigPlataforma& config, std::string_view comando, const Chamada& chamada) {
    // With no predicate configured, every command is refused.
    return config.permitido && config.permitido(comando, chamada);
}

// One page call. Every path answers, and a call the program keeps answers when it
// is done or dropped.
void receber(WebViewGtk* wv, JSCValue* valor, WebKitScriptMessageReply* reply) {
    auto& app = wv->app_gtk();
    // The response is created before parsing, so every early return below answers through it. It
    // is shared because the command handler may keep it.
    auto resposta = std::make_shared<RespostaGtk>(app, reply, jsc_value_get_context(valor));

    TextoG texto(jsc_value_to_string(valor));
    // Parsing without exceptions turns malformed text into a discarded value, which fails the
    // object check. A null string is parsed as empty text, with the same result.
    auto msg = nlohmann::json::parse(texto ? texto.get() : "", nullptr, false);
    if (!msg.is_object() || !msg["cmd"].is_string() || !msg["url"].is_string()) {
        resposta->rejeitar("mensagem inválida");
        return;
    }
    const std::string cmd = msg["cmd"].get<std::string>();
    const std::string url = msg["url"].get<std::string>();
    // A missing args becomes an empty object. Args that are present but not an object fail the
    // event checks, and other commands get an empty object in their place.
    nlohmann::json args = msg.contains("args") ? msg["args"] : nlohmann::json::object();

    const Chamada chamada{wv->janela_gtk().rotulo(), wv->rotulo(), url, pagina_local(url)};
    // The permission check runs before the built-in event commands too, so listening and emitting
    // also pass through the predicate.
    if (!permitido(app.config(), cmd, chamada)) {
        resposta->rejeitar("comando não permitido: " + cmd);
        return;
    }
    if (cmd == kComandoOuvir || cmd == kComandoDeixarDeOuvir) {
        if (!args.is_object() || !args["event"].is_string()) {
            resposta->rejeitar("argumento event inválido");
            return;
        }
        auto evento = args["event"].get<std::string>();
        if (cmd == kComandoOuvir) {
            wv->ouvir(evento);
        } else {
            wv->deixar_de_ouvir(evento);
        }
        resposta->resolver(nullptr);
        return;
    }
    if (cmd == kComandoEmitir || cmd == kComandoEmitirPara) {
        if (!args.is_object() || !args["event"].is_string()) {
            resposta->rejeitar("argumento event inválido");
            return;
        }
        app.emitir_evento(args["event"].get<std::string>(), args.value("payload", nlohmann::json()));
        resposta->resolver(nullptr);
        return;
    }
    Invocacao inv{cmd,
                  args.is_object() ? args : nlohmann::json::object(),
                  wv->janela_gtk().rotulo(),
                  wv->rotulo(),
                  &app,
                  resposta,
                  wv->entrada()};
    const auto& ao_comando = app.manipuladores().ao_comando;
    // A false return means the handler did not take the command. A handler that keeps the call
    // answers later through the shared response.
    if (!ao_comando || !ao_comando(std::move(inv))) resposta->rejeitar("comando não encontrado: " + cmd);
}

}  // namespace

Ref<WebKitUserContentManager> criar_conteudo(const ConfigPlataforma& config, const ConfigJanela& janela) {
    auto ucm = Ref<WebKitUserContentManager>::tomar(webkit_user_content_manager_new());
    for (const auto& s : config.scripts_quadros) {
        adicionar(ucm.get(), script(s, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr));
    }
    for (const auto& s : config.scripts_topo) {
        adicionar(ucm.get(), script(s, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr));
    }
    // The relay is injected after the program-wide scripts and before the window's own scripts, in
    // its isolated world.
    adicionar(ucm.get(), script(kScriptRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kMundo));
    for (const auto& s : janela.scripts_topo) {
        adicionar(ucm.get(), script(s, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr));
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm.get(), kCanal, kMundo);
    return ucm;
}

void conectar_ponte(WebViewGtk& webview, Conexoes& conexoes) {
    const std::string sinal = std::string("script-message-with-reply-received::") + kCanal;
    conexoes.conectar(webkit_web_view_get_user_content_manager(webview.view()), sinal.c_str(),
                      [wv = &webview](WebKitUserContentManager*, JSCValue* valor,
                                      WebKitScriptMessageReply* reply) -> gboolean {
                          try {
                              receber(wv, valor, reply);
                          } catch (...) {
                              // The call's answer, dropped on the way out, has told the page.
                          }
                          return TRUE;
                      });
}

bool pode_ouvir(const ConfigPlataforma& config, const std::string& janela, const std::string& webview,
                const std::string& url) {
    // Listening reuses the predicate with the listen command, so a page may hear events in this
    // window exactly when it may ask to listen.
    return permitido(config, kComandoOuvir, {janela, webview, url, pagina_local(url)});
}

}  // namespace plataforma::gtk
