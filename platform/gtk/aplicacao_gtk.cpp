#include "platform/gtk/aplicacao_gtk.hpp"

#include <gio/gio.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "base/arquivos.hpp"
#include "platform/gtk/desenho_gtk.hpp"
#include "platform/gtk/download_gtk.hpp"
#include "platform/gtk/esquema_gtk.hpp"
#include "platform/gtk/icones_gtk.hpp"
#include "platform/gtk/janela_gtk.hpp"

namespace plataforma::gtk {

namespace {

// The session token lives in these folders (the session file and the web view's cookie
// store) and the signed-in pages in the web cache: only their owner may enter them, as with a
// browser's profile folder.
void pasta_privada(const velkora::Resultado<std::string>& pasta) {
    if (!pasta) return;
    constexpr int kSoDono = 0700;
    g_mkdir_with_parents(pasta->c_str(), kSoDono);
    g_chmod(pasta->c_str(), kSoDono);
}

}  // namespace

AplicacaoGtk::AplicacaoGtk(ConfigPlataforma config, std::vector<std::string> args, Ligacoes ligacoes)
    : m_config(std::move(config)),
      m_args(std::move(args)),
      m_executavel(velkora::executavel_atual()),
      m_ligacoes(std::move(ligacoes)),
      m_tarefas(criar_tarefas(4)) {
    if (m_ligacoes.geometria) {
        if (auto pasta = pasta_config()) {
            m_geometria.emplace(std::filesystem::path(*pasta) / m_ligacoes.geometria->arquivo);
        }
    }
}

AplicacaoGtk::~AplicacaoGtk() {
    parar_sinais();
    if (m_vigia_notificacoes) g_bus_unwatch_name(m_vigia_notificacoes);
    m_janelas.clear();
    m_conexoes.desconectar();
}

int AplicacaoGtk::executar() {
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (m_ligacoes.unica ? 0 : G_APPLICATION_NON_UNIQUE));
    m_app = Ref<GtkApplication>::tomar(gtk_application_new(m_config.identificador.c_str(), flags));
    m_conexoes.conectar(m_app.get(), "command-line",
                        [this](GApplication*, GApplicationCommandLine* linha) -> int {
                            if (!m_construida) {
                                construir();
                                return 0;
                            }
                            // A later launch handed over to us.
                            int argc = 0;
                            gchar** argv = g_application_command_line_get_arguments(linha, &argc);
                            std::vector<std::string> args(argv, argv + argc);
                            g_strfreev(argv);
                            std::string pasta = texto_ou_vazio(g_application_command_line_get_cwd(linha));
                            if (manipuladores().ao_segunda_instancia)
                                manipuladores().ao_segunda_instancia(*this, args, pasta);
                            return 0;
                        });
    // Every start comes through the command line; activation alone has nothing to do.
    m_conexoes.conectar(m_app.get(), "activate", [](GApplication*) {});

    std::vector<char*> argv;
    for (auto& a : m_args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = g_application_run(G_APPLICATION(m_app.get()), static_cast<int>(m_args.size()), argv.data());
    if (!m_construida) return status;

    // The exit event, once, after the loop: a pending update is installed here.
    if (m_ligacoes.ao_evento_app) m_ligacoes.ao_evento_app(*this, {EventoApp::Tipo::Saindo, m_codigo});
    salvar_geometria();
    if (m_reiniciar) {
        std::vector<std::string> args_reinicio =
            m_ligacoes.processo ? m_ligacoes.processo->args_reinicio : m_args;
        std::vector<char*> argv_reinicio;
        argv_reinicio.reserve(args_reinicio.size() + 1);
        for (auto& a : args_reinicio) argv_reinicio.push_back(a.data());
        argv_reinicio.push_back(nullptr);
        // The path taken at start names the bundle even after an update replaced it.
        execv(m_executavel.c_str(), argv_reinicio.data());
    }
    return m_codigo;
}

void AplicacaoGtk::construir() {
    m_construida = true;
    ouvir_sinais();
    vigiar_notificacoes();
    // Hidden windows and the tray keep the program alive; only an exit request ends it.
    g_application_hold(G_APPLICATION(m_app.get()));
    const std::string falha = "erro ao iniciar o app da Velkora: ";
    if (!manipuladores().configurar) velkora::fatal(falha + "nenhuma etapa de configuração");
    pasta_privada(pasta_config());
    pasta_privada(pasta_dados());
    pasta_privada(pasta_cache());
    if (m_ligacoes.decidir_aceleracao) m_aceleracao = m_ligacoes.decidir_aceleracao(sondar_desenho());
    auto r = manipuladores().configurar(*this);
    if (!r) velkora::fatal(falha + r.erro());
    if (config().automacao) config().automacao(*this);
    if (m_ligacoes.ao_evento_app) m_ligacoes.ao_evento_app(*this, {EventoApp::Tipo::Pronto, 0});
}

// A session logout or `kill` ends the program as "Encerrar" does, so the exit event runs and the
// geometry is saved. Only the first signal takes that path: the defaults come back before it starts,
// so a second one ends the process at once even when the path is stuck.
void AplicacaoGtk::ouvir_sinais() {
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        m_sinais.emplace_back(g_unix_signal_add(
            sinal,
            [](gpointer p) noexcept -> gboolean {
                auto* app = static_cast<AplicacaoGtk*>(p);
                app->parar_sinais();
                app->sair(0);
                return G_SOURCE_REMOVE;
            },
            this));
    }
}

void AplicacaoGtk::parar_sinais() {
    if (m_sinais.empty()) return;
    m_sinais.clear();
    // GLib restores a signal only once its last source is finalized, which for the source being
    // dispatched is after its callback returns; the quit path must not wait for that.
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) sigaction(sinal, &padrao, nullptr);
}

WebKitWebContext* AplicacaoGtk::contexto_web() {
    if (!m_web) {
        auto dados = pasta_dados();
        std::string base = dados ? *dados + "/webkit" : std::string();
        // What can be fetched again belongs with the user's caches, which backups skip and
        // cleaners empty, not with the data folder.
        auto pasta_cache = this->pasta_cache();
        const std::string cache = pasta_cache ? *pasta_cache : std::string();
        auto gerente = Ref<WebKitWebsiteDataManager>::tomar(webkit_website_data_manager_new(
            "base-data-directory", base.empty() ? nullptr : base.c_str(), "base-cache-directory",
            cache.empty() ? nullptr : cache.c_str(), nullptr));
        m_web = Ref<WebKitWebContext>::tomar(webkit_web_context_new_with_website_data_manager(gerente.get()));
        if (!base.empty()) {
            WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(gerente.get());
            webkit_cookie_manager_set_persistent_storage(cookies, (base + "/cookies.sqlite").c_str(),
                                                         WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        }
        registrar_esquema(m_web.get(), m_config);
        conectar_downloads(*this, m_web.get());
    }
    return m_web.get();
}

Janela* AplicacaoGtk::janela(std::string_view rotulo) {
    for (auto& j : m_janelas) {
        if (j->rotulo() == rotulo) return j.get();
    }
    return nullptr;
}

velkora::Resultado<Janela*> AplicacaoGtk::criar_janela(ConfigJanela config) {
    if (janela(config.rotulo)) return velkora::erro("já existe uma janela " + config.rotulo);
    auto j = std::make_unique<JanelaGtk>(*this, std::move(config));
    if (!j->janela_gtk()) return velkora::erro("não foi possível criar a janela");
    m_janelas.push_back(std::move(j));
    return m_janelas.back().get();
}

void AplicacaoGtk::janela_destruida(JanelaGtk* janela) {
    // A closed pop-up's place is of no further use: its entry goes rather than one piling up
    // for every pop-up a page ever opened.
    std::vector<std::string> esquecidas;
    if (janela->config().origem) esquecidas.push_back(janela->rotulo());
    if (m_geometria) m_geometria->salvar(m_janelas, esquecidas);
    std::erase(m_ocultas_app, janela->rotulo());
    std::erase_if(m_janelas, [janela](const auto& j) { return j.get() == janela; });
}

void AplicacaoGtk::ocultar_app() {
    for (const auto& j : m_janelas) {
        if (!j->janela_gtk() || !j->visivel()) continue;
        if (std::find(m_ocultas_app.begin(), m_ocultas_app.end(), j->rotulo()) == m_ocultas_app.end()) {
            m_ocultas_app.push_back(j->rotulo());
        }
        gtk_widget_hide(GTK_WIDGET(j->janela_gtk()));
    }
}

void AplicacaoGtk::reexibir_app() {
    // Taken out first: showing a window comes back here.
    const auto rotulos = std::exchange(m_ocultas_app, {});
    for (const auto& rotulo : rotulos) {
        if (auto* j = static_cast<JanelaGtk*>(janela(rotulo)); j && j->janela_gtk()) {
            gtk_widget_show(GTK_WIDGET(j->janela_gtk()));
        }
    }
}

void AplicacaoGtk::salvar_geometria() {
    if (m_geometria) m_geometria->salvar(m_janelas);
}

void AplicacaoGtk::restaurar_geometria(JanelaGtk& janela) {
    if (m_geometria) m_geometria->restaurar(janela);
}

bool AplicacaoGtk::no_principal(std::function<void()> fn) {
    auto* caixa = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) noexcept -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        caixa, [](gpointer p) noexcept { delete static_cast<std::function<void()>*>(p); });
    return true;
}

void AplicacaoGtk::sair(int codigo) {
    m_codigo = codigo;
    if (m_ligacoes.ao_evento_app) m_ligacoes.ao_evento_app(*this, {EventoApp::Tipo::SaidaPedida, codigo});
    salvar_geometria();
    g_application_release(G_APPLICATION(m_app.get()));
    g_application_quit(G_APPLICATION(m_app.get()));
}

void AplicacaoGtk::reiniciar() {
    m_reiniciar = true;
    sair(0);
}

GDBusConnection* AplicacaoGtk::barramento() {
    return m_app ? g_application_get_dbus_connection(G_APPLICATION(m_app.get())) : nullptr;
}

const std::vector<Ref<GdkPixbuf>>& AplicacaoGtk::icones() {
    if (!m_icones) m_icones = decodificar_icones(m_config.icones_png);
    return *m_icones;
}

void AplicacaoGtk::emitir_evento(const std::string& nome, const nlohmann::json& carga) {
    for (auto& j : m_janelas) j->webview().emitir_evento(nome, carga);
}

}  // namespace plataforma::gtk
