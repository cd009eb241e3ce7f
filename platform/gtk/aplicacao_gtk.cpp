#include "platform/gtk/aplicacao_gtk.hpp"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "base/arquivos.hpp"
#include "platform/gtk/desenho_gtk.hpp"
#include "platform/gtk/download_gtk.hpp"
#include "platform/gtk/esquema_gtk.hpp"
#include "platform/gtk/icones_gtk.hpp"
#include "platform/gtk/janela_gtk.hpp"
#include "platform/inicio_sistema.hpp"
#include "platform/notificacao.hpp"

namespace plataforma::gtk {

namespace {

std::string pasta_xdg(const char* base, const std::string& identificador, velkora::Resultado<std::string>* falha,
                      const char* o_que) {
    if (!base || !g_path_is_absolute(base) || identificador.empty()) {
        *falha = velkora::erro(std::string("não foi possível determinar a pasta de ") + o_que);
        return {};
    }
    return (std::filesystem::path(base) / identificador).string();
}

// Desktop-entry quoting for one Exec argument.
std::string citar_exec(const std::string& arg) {
    std::string r = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
        if (c == '%') r += '%';
        r += c;
    }
    return r + "\"";
}

// The session token lives in these folders (the session file and the web view's cookie
// store): only their owner may enter them, as with a browser's profile folder.
void pasta_privada(const velkora::Resultado<std::string>& pasta) {
    if (!pasta) return;
    constexpr int kSoDono = 0700;
    g_mkdir_with_parents(pasta->c_str(), kSoDono);
    g_chmod(pasta->c_str(), kSoDono);
}

}  // namespace

AplicacaoGtk::AplicacaoGtk(ConfigPlataforma config, std::vector<std::string> args, Ligacoes ligacoes)
    : m_config(std::move(config)), m_args(std::move(args)), m_executavel(velkora::executavel_atual()), m_ligacoes(std::move(ligacoes)),
      m_tarefas(criar_tarefas(4)) {
    if (m_ligacoes.geometria) {
        if (auto pasta = pasta_config()) {
            m_geometria.emplace(std::filesystem::path(*pasta) / m_ligacoes.geometria->arquivo);
        }
    }
}

AplicacaoGtk::~AplicacaoGtk() {
    parar_sinais();
    m_janelas.clear();
    m_conexoes.desconectar();
}

int AplicacaoGtk::executar() {
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (m_ligacoes.unica ? 0 : G_APPLICATION_NON_UNIQUE));
    m_app = Ref<GtkApplication>::tomar(gtk_application_new(m_config.identificador.c_str(), flags));
    m_conexoes.conectar(m_app.get(), "command-line", [this](GApplication*, GApplicationCommandLine* linha) -> int {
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
        if (manipuladores().ao_segunda_instancia) manipuladores().ao_segunda_instancia(*this, args, pasta);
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
    // Hidden windows and the tray keep the program alive; only an exit request ends it.
    g_application_hold(G_APPLICATION(m_app.get()));
    const std::string falha = "erro ao iniciar o app da Velkora: ";
    if (!manipuladores().configurar) velkora::fatal(falha + "nenhuma etapa de configuração");
    pasta_privada(pasta_config());
    pasta_privada(pasta_dados());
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
        velkora::Resultado<std::string> sem_cache = std::string();
        const std::string cache =
            pasta_xdg(g_get_user_cache_dir(), m_config.identificador, &sem_cache, "cache");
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

velkora::Resultado<std::string> AplicacaoGtk::pasta_config() {
    velkora::Resultado<std::string> r = std::string();
    auto p = pasta_xdg(g_get_user_config_dir(), m_config.identificador, &r, "configuração");
    if (!r) return r;
    return p;
}

velkora::Resultado<std::string> AplicacaoGtk::pasta_dados() {
    velkora::Resultado<std::string> r = std::string();
    auto p = pasta_xdg(g_get_user_data_dir(), m_config.identificador, &r, "dados");
    if (!r) return r;
    return p;
}

std::optional<std::string> AplicacaoGtk::pasta_downloads() {
    if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); d && *d) return std::string(d);
    const char* home = g_get_home_dir();
    if (!home || !*home) return std::nullopt;
    return (std::filesystem::path(home) / "Downloads").string();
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


namespace {
// The notices ask for the sound "Glass"; the freedesktop sound theme has it as
// message-new-instant.
std::string som_do_tema(const std::string& som) {
    if (som == "Glass") return "message-new-instant";
    return som;
}

// The notification spec's raw image: width, height, row stride, alpha, bits per sample,
// channels, pixels.
GVariant* dados_imagem(GdkPixbuf* imagem) {
    const gsize tamanho = gdk_pixbuf_get_byte_length(imagem);
    GVariant* pixels =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(imagem), tamanho, 1);
    return g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(imagem), gdk_pixbuf_get_height(imagem),
                         gdk_pixbuf_get_rowstride(imagem), gdk_pixbuf_get_has_alpha(imagem),
                         gdk_pixbuf_get_bits_per_sample(imagem), gdk_pixbuf_get_n_channels(imagem), pixels);
}
}  // namespace

const std::vector<Ref<GdkPixbuf>>& AplicacaoGtk::icones() {
    if (!m_icones) m_icones = decodificar_icones(m_config.icones_png);
    return *m_icones;
}

void AplicacaoGtk::notificar(const std::string& titulo, const std::string& corpo,
                             const std::optional<std::string>& som) {
    no_principal([this, aviso = AvisoPendente{titulo, corpo, som}]() mutable {
        m_avisos_pendentes.push_back(std::move(aviso));
        if (m_capacidades == Capacidades::Sabidas) return enviar_avisos();
        if (m_capacidades == Capacidades::Pedidas) return;
        GDBusConnection* bus = barramento();
        if (!bus) return m_avisos_pendentes.clear();
        // Asked once: whether the server reads markup in bodies decides how every body goes.
        m_capacidades = Capacidades::Pedidas;
        g_dbus_connection_call(
            bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* origem, GAsyncResult* res, gpointer p) noexcept {
                auto* app = static_cast<AplicacaoGtk*>(p);
                GError* e = nullptr;
                VarianteG v(g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), res, &e));
                ErroG erro(e);
                app->m_corpo_markup = false;
                if (v) {
                    GVariantIter* lista = nullptr;
                    g_variant_get(v.get(), "(as)", &lista);
                    const gchar* capacidade = nullptr;
                    while (g_variant_iter_loop(lista, "&s", &capacidade)) {
                        if (std::string_view(capacidade) == "body-markup") app->m_corpo_markup = true;
                    }
                    g_variant_iter_free(lista);
                }
                // No answer: these go as plain text, and the next notice asks again.
                app->m_capacidades = v ? Capacidades::Sabidas : Capacidades::Desconhecidas;
                app->enviar_avisos();
            },
            this);
    });
}

void AplicacaoGtk::enviar_avisos() {
    GDBusConnection* bus = barramento();
    auto avisos = std::exchange(m_avisos_pendentes, {});
    if (!bus) return;
    // The installed icon by name; before installation, the compiled-in one as the image.
    const bool no_tema = icone_no_tema(m_config.identificador);
    constexpr int kLadoImagem = 48;
    GdkPixbuf* imagem = no_tema ? nullptr : icone_com_lado(icones(), kLadoImagem);
    for (const auto& aviso : avisos) {
        GVariantBuilder dicas;
        g_variant_builder_init(&dicas, G_VARIANT_TYPE("a{sv}"));
        // The desktop entry names the sender, so the desktop applies this app's settings.
        g_variant_builder_add(&dicas, "{sv}", "desktop-entry",
                              g_variant_new_string(m_config.identificador.c_str()));
        if (imagem) g_variant_builder_add(&dicas, "{sv}", "image-data", dados_imagem(imagem));
        if (aviso.som) {
            g_variant_builder_add(&dicas, "{sv}", "sound-name",
                                  g_variant_new_string(som_do_tema(*aviso.som).c_str()));
        }
        const char* sem_acoes[] = {nullptr};
        // The title is plain text for every server; the body only where markup is read.
        const std::string titulo = corpo_notificacao(aviso.titulo, false);
        const std::string corpo = corpo_notificacao(aviso.corpo, m_corpo_markup);
        g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", "Notify",
                               g_variant_new("(susss^asa{sv}i)", m_config.nome_produto.c_str(), 0u,
                                             no_tema ? m_config.identificador.c_str() : "", titulo.c_str(),
                                             corpo.c_str(), sem_acoes, &dicas, -1),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
    }
}

bool AplicacaoGtk::abrir_padrao(const std::string& url) {
    return no_principal([url] {
        GError* e = nullptr;
        g_app_info_launch_default_for_uri(url.c_str(), nullptr, &e);
        ErroG erro(e);
    });
}

namespace {

// One reveal on its way: the file manager first, then the folder's default application.
struct Revelacao {
    std::string caminho;
    std::function<void(bool)> feito;
};

void abrir_pasta(std::unique_ptr<Revelacao> r) {
    auto pasta = std::filesystem::is_directory(r->caminho) ? std::filesystem::path(r->caminho)
                                                            : std::filesystem::path(r->caminho).parent_path();
    TextoG uri_pasta(g_filename_to_uri(pasta.c_str(), nullptr, nullptr));
    if (!uri_pasta) return r->feito(false);
    g_app_info_launch_default_for_uri_async(
        uri_pasta.get(), nullptr, nullptr,
        [](GObject*, GAsyncResult* res, gpointer p) noexcept {
            std::unique_ptr<Revelacao> r(static_cast<Revelacao*>(p));
            GError* e = nullptr;
            const bool aberto = g_app_info_launch_default_for_uri_finish(res, &e);
            ErroG erro(e);
            r->feito(aberto);
        },
        r.release());
}

}  // namespace

void AplicacaoGtk::revelar_arquivo(const std::string& caminho, std::function<void(bool)> feito) {
    auto r = std::make_unique<Revelacao>(Revelacao{caminho, std::move(feito)});
    TextoG uri(g_filename_to_uri(caminho.c_str(), nullptr, nullptr));
    if (!uri) return r->feito(false);
    GDBusConnection* bus = barramento();
    if (!bus) return abrir_pasta(std::move(r));
    const char* itens[] = {uri.get(), nullptr};
    // Asynchronous: a slow or stuck file manager must not freeze the window.
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", itens, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
        [](GObject* origem, GAsyncResult* res, gpointer p) noexcept {
            std::unique_ptr<Revelacao> r(static_cast<Revelacao*>(p));
            GError* e = nullptr;
            VarianteG v(g_dbus_connection_call_finish(G_DBUS_CONNECTION(origem), res, &e));
            ErroG erro(e);
            if (v) return r->feito(true);
            // No file manager on the bus: open the enclosing folder instead.
            abrir_pasta(std::move(r));
        },
        r.release());
}

namespace {
// Named after the identifier, like the installed desktop entry it stands for.
std::filesystem::path arquivo_autostart(const std::string& identificador) {
    return std::filesystem::path(g_get_user_config_dir()) / "autostart" / (identificador + ".desktop");
}
}  // namespace

bool AplicacaoGtk::definir_inicio_automatico(bool ligado) {
    auto arquivo = arquivo_autostart(m_config.identificador);
    std::error_code ec;
    if (!ligado) {
        std::filesystem::remove(arquivo, ec);
        return !ec;
    }
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    std::string exec = citar_exec(velkora::executavel_atual());
    if (m_ligacoes.inicio_sistema) {
        for (const auto& a : m_ligacoes.inicio_sistema->args) exec += " " + citar_exec(a);
    }
    std::string conteudo = "[Desktop Entry]\nType=Application\nName=" + m_config.nome_pacote + "\nExec=" + exec +
                           "\nIcon=" + m_config.identificador + "\nX-GNOME-Autostart-enabled=true\nTerminal=false\n";
    auto tmp = arquivo;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << conteudo;
        if (!f) return false;
    }
    std::filesystem::rename(tmp, arquivo, ec);
    return !ec;
}

bool AplicacaoGtk::inicio_automatico() {
    // An entry the desktop's own settings switched off is there but off.
    const auto conteudo = velkora::ler_arquivo(arquivo_autostart(m_config.identificador).string());
    return conteudo && entrada_inicio_ligada(*conteudo);
}

void AplicacaoGtk::emitir_evento(const std::string& nome, const nlohmann::json& carga) {
    for (auto& j : m_janelas) j->webview().emitir_evento(nome, carga);
}

}  // namespace plataforma::gtk
