#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/aplicacao.hpp"
#include "platform/bandeja.hpp"
#include "platform/construtor.hpp"
#include "platform/desenho.hpp"
#include "platform/gtk/geometria_gtk.hpp"
#include "platform/gtk/gobjeto.hpp"
#include "platform/gtk/sinais.hpp"
#include "platform/janela.hpp"
#include "platform/menu.hpp"

namespace plataforma::gtk {

class BandejaGtk;
class JanelaGtk;

// The shell's wiring, gathered by the builder in registration order and fixed
// before the loop starts.
struct Ligacoes {
    Manipuladores manipuladores;
    std::function<void(Aplicacao&, const EventoApp&)> ao_evento_app;
    std::optional<ConfigGeometria> geometria;
    std::optional<ConfigIniciarComSistema> inicio_sistema;
    std::function<Aceleracao(const SondaDesenho&)> decidir_aceleracao;
    std::optional<ConfigProcesso> processo;
    bool unica = false;
};

// The GTK application: the event loop, the windows, the web context they share and
// the desktop services reached over the session bus. Main thread unless a method
// of Aplicacao says otherwise. Life, signals and windows in aplicacao_gtk.cpp; the
// folders, notices, open/reveal and autostart each in their own file.
class AplicacaoGtk final : public Aplicacao {
public:
    AplicacaoGtk(ConfigPlataforma config, std::vector<std::string> args, Ligacoes ligacoes);
    ~AplicacaoGtk() override;

    Janela* janela(std::string_view rotulo) override;
    velkora::Resultado<Janela*> criar_janela(ConfigJanela config) override;
    bool no_principal(std::function<void()> fn) override;
    Tarefas& tarefas() override { return *m_tarefas; }
    velkora::Resultado<std::string> pasta_config() override;
    velkora::Resultado<std::string> pasta_dados() override;
    std::optional<std::string> pasta_downloads() override;
    void sair(int codigo) override;
    void reiniciar() override;
    void notificar(const std::string& titulo, const std::string& corpo,
                   const std::optional<std::string>& som) override;
    bool abrir_padrao(const std::string& url) override;
    void revelar_arquivo(const std::string& caminho, std::function<void(bool)> feito) override;
    bool definir_inicio_automatico(bool ligado) override;
    bool inicio_automatico() override;
    void emitir_evento(const std::string& nome, const nlohmann::json& carga) override;
    // Menus and tray: menu_gtk.cpp and bandeja_gtk.cpp.
    velkora::Resultado<void> instalar_menu_app(const std::vector<ItemMenu>& submenus) override;
    velkora::Resultado<void> criar_bandeja(ConfigBandeja config) override;
    bool definir_dica_bandeja(const std::string& texto) override;
    bool marcar_item_bandeja(const std::string& id, bool marcado) override;

    // Runs the loop; returns the exit code.
    int executar();

    const ConfigPlataforma& config() const { return m_config; }
    const Manipuladores& manipuladores() const { return m_ligacoes.manipuladores; }
    // Created on first use, with the scheme and the persistent cookie store.
    WebKitWebContext* contexto_web();
    const std::vector<std::unique_ptr<JanelaGtk>>& janelas() const { return m_janelas; }
    // The toolkit destroyed this window: its place is saved and it is dropped.
    void janela_destruida(JanelaGtk* janela);
    // A new window takes the place it was last left in.
    void restaurar_geometria(JanelaGtk& janela);
    GtkApplication* gtk_app() const { return m_app.get(); }
    GDBusConnection* barramento();
    // Decided at start, before the first web view; every web view's settings follow it.
    Aceleracao aceleracao() const { return m_aceleracao; }
    // The app's icon decoded from the compiled-in PNG files, smallest first.
    const std::vector<Ref<GdkPixbuf>>& icones();
    // "Ocultar": hides every window and remembers which were on screen.
    void ocultar_app();
    // The application comes back: the windows ocultar_app hid are shown again.
    void reexibir_app();

private:
    struct AvisoPendente {
        std::string titulo;
        std::string corpo;
        std::optional<std::string> som;
    };
    enum class Capacidades { Desconhecidas, Pedidas, Sabidas };

    void construir();
    // The user's cache folder for the web context, named after the identifier.
    velkora::Resultado<std::string> pasta_cache();
    // Sends the notices waiting for the server's capabilities.
    void enviar_avisos();
    // Follows who owns the notification service: another server's capabilities are asked anew.
    void vigiar_notificacoes();
    void mudou_dono_notificacoes(const char* dono);
    void salvar_geometria();
    void ouvir_sinais();
    void parar_sinais();

    const ConfigPlataforma m_config;
    std::vector<std::string> m_args;
    // Taken at start: after an update swapped the bundle it still names the program.
    std::string m_executavel;
    const Ligacoes m_ligacoes;
    std::optional<GeometriaGtk> m_geometria;
    Ref<GtkApplication> m_app;
    Conexoes m_conexoes;
    std::unique_ptr<Tarefas> m_tarefas;
    std::vector<std::unique_ptr<JanelaGtk>> m_janelas;
    // Labels of the windows the application's hide took off the screen.
    std::vector<std::string> m_ocultas_app;
    Ref<WebKitWebContext> m_web;
    // The tray lives as long as the application.
    std::shared_ptr<BandejaGtk> m_bandeja;
    // Sources of the TERM, INT and HUP watches until one fires.
    std::vector<FonteG> m_sinais;
    std::optional<std::vector<Ref<GdkPixbuf>>> m_icones;
    // Notices wait here until the notification server has said whether it reads markup.
    std::vector<AvisoPendente> m_avisos_pendentes;
    Capacidades m_capacidades = Capacidades::Desconhecidas;
    bool m_corpo_markup = true;
    // The server the capabilities belong to: its unique name once seen, and a count that
    // grows with every change of owner, so an answer from a server gone counts for nothing.
    guint m_vigia_notificacoes = 0;
    std::optional<std::string> m_dono_notificacoes;
    std::uint64_t m_geracao_notificacoes = 0;
    bool m_construida = false;
    Aceleracao m_aceleracao = Aceleracao::Padrao;
    int m_codigo = 0;
    bool m_reiniciar = false;
};

}  // namespace plataforma::gtk
