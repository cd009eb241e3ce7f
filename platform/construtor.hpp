#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "platform/aplicacao.hpp"
#include "platform/desenho.hpp"
#include "platform/janela.hpp"
#include "platform/navegacao.hpp"
#include "platform/ponte.hpp"
#include "platform/webview.hpp"

// How the composition root builds and runs the shell. Main thread.
namespace plataforma {

struct Manipuladores {
    std::function<void(Aplicacao&, const std::vector<std::string>& args, const std::string& pasta)>
        ao_segunda_instancia;
    // Asked for every navigation of every frame; the answer holds for all of them, while
    // outward actions belong to Quadro::Principal alone, and a launch outside to its gesture.
    std::function<bool(WebView&, const std::string& url, Quadro quadro, const Gesto& gesto)> ao_navegar;
    std::function<velkora::Resultado<void>(Aplicacao&)> configurar;
    std::function<void(Aplicacao&, const std::string& id)> ao_evento_menu;
    std::function<bool(Invocacao)> ao_comando;
    std::function<void(Janela&, const EventoJanela&)> ao_evento_janela;
};

struct ConfigGeometria {
    std::string arquivo;  // in the configuration folder
};

struct ConfigIniciarComSistema {
    std::vector<std::string> args;
};

struct ConfigProcesso {
    // What a restart runs with, the program's own path first.
    std::vector<std::string> args_reinicio;
};

// What the shell needs of the program, handed over once by the composition root
// and kept unchanged for the life of the process.
struct ConfigPlataforma {
    // The application identifier: bus name, folder names, desktop entry.
    std::string identificador;
    // The sender's name on notices.
    std::string nome_produto;
    // The login entry's file and display name.
    std::string nome_pacote;
    // 32 x 32 RGBA, rows from the top: the windows' icon.
    std::vector<std::uint8_t> icone;
    // The app's icon as PNG files at several sizes (static storage): the tray's pixmaps, the
    // notices' image and the About panel's logo where the icon theme lacks the identifier.
    std::vector<std::string_view> icones_png;
    // Scripts every page gets at document start: first in every frame, then in the
    // top frame, before the window's own scripts.
    std::vector<std::string> scripts_quadros;
    std::vector<std::string> scripts_topo;
    // Whether the calling page may run the command; the event family is asked too.
    // Main thread. None refuses every command.
    std::function<bool(std::string_view comando, const Chamada& chamada)> permitido;
    // The local scheme's answer for a path (query and fragment removed, still
    // percent-encoded). Main thread.
    std::function<RecursoLocal(std::string_view caminho)> recurso_local;
    // Test programs only: installs the automation interface once the setup step ran. Main thread.
    std::function<void(Aplicacao&)> automacao;
};

// Facilities and handlers are registered in the caller's order, then executar
// builds the shell, runs the setup step and the event loop.
class Construtor {
public:
    virtual ~Construtor() = default;
    virtual void instancia_unica(
        std::function<void(Aplicacao&, const std::vector<std::string>&, const std::string&)> cb) = 0;
    virtual void guarda(
        std::function<bool(WebView&, const std::string&, Quadro, const Gesto&)> ao_navegar) = 0;
    virtual void geometria(ConfigGeometria config) = 0;
    virtual void processo(ConfigProcesso config) = 0;
    virtual void iniciar_com_sistema(ConfigIniciarComSistema config) = 0;
    // How every web view draws, pop-ups included: decided once from what the shell probed,
    // before the first web view. Without it WebKit's default holds.
    virtual void desenho(std::function<Aceleracao(const SondaDesenho&)> decidir) = 0;
    virtual void configurar(std::function<velkora::Resultado<void>(Aplicacao&)> cb) = 0;
    virtual void ao_evento_menu(std::function<void(Aplicacao&, const std::string&)> cb) = 0;
    virtual void ao_comando(std::function<bool(Invocacao)> cb) = 0;
    virtual void ao_evento_janela(std::function<void(Janela&, const EventoJanela&)> cb) = 0;
    // Returns the process's exit code once the loop ends; a failed build ends the
    // process with the start-up message instead.
    virtual int executar(std::function<void(Aplicacao&, const EventoApp&)> ao_evento_app) = 0;
};

std::unique_ptr<Construtor> novo_construtor(ConfigPlataforma config, std::vector<std::string> args);

}  // namespace plataforma
