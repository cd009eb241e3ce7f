#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "platform/bandeja.hpp"
#include "platform/janela.hpp"
#include "platform/menu.hpp"
#include "platform/registro.hpp"
#include "platform/tarefas.hpp"

// The shell as the program sees it. Everything here is called on the main thread
// unless it says otherwise; the real implementation is GTK + WebKitGTK, the test
// double keeps every request in memory.
namespace plataforma {

class Aplicacao;

// One page command on its way to the program. Exactly one answer goes back; the
// answer may be given from any thread.
class Resposta {
public:
    virtual ~Resposta() = default;
    virtual void resolver(const nlohmann::json& valor) = 0;
    virtual void rejeitar(const nlohmann::json& valor) = 0;
};

struct Invocacao {
    std::string comando;
    nlohmann::json args;
    std::string rotulo_janela;
    std::string rotulo_webview;
    Aplicacao* app = nullptr;
    std::shared_ptr<Resposta> resposta;
    // The person's last press on the calling web view when the call came.
    Entrada entrada;
};

struct EventoApp {
    enum class Tipo { Pronto, SaidaPedida, Saindo, Reabrir, Outro };
    Tipo tipo = Tipo::Outro;
    int codigo = 0;
};

class Aplicacao {
public:
    virtual ~Aplicacao() = default;

    template <class T>
    bool registrar(std::shared_ptr<T> valor) {
        return m_registro.registrar(std::move(valor));
    }
    // A lookup before registration is a programming error and ends the process.
    template <class T>
    T& estado() {
        T* v = m_registro.buscar<T>();
        if (!v) velkora::fatal("estado não registrado");
        return *v;
    }
    template <class T>
    T* talvez_estado() {
        return m_registro.buscar<T>();
    }

    virtual Janela* janela(std::string_view rotulo) = 0;
    virtual velkora::Resultado<Janela*> criar_janela(ConfigJanela config) = 0;

    // Any thread: hands the closure to the main thread. False when it could not.
    virtual bool no_principal(std::function<void()> fn) = 0;
    // Any thread.
    virtual Tarefas& tarefas() = 0;

    // The application's folders, named after the identifier.
    virtual velkora::Resultado<std::string> pasta_config() = 0;
    virtual velkora::Resultado<std::string> pasta_dados() = 0;
    virtual std::optional<std::string> pasta_downloads() = 0;

    // Ends the event loop; the process exits with the code.
    virtual void sair(int codigo) = 0;
    virtual void reiniciar() = 0;

    // Any thread. Failures are ignored. The sound is a name such as "Glass", which the
    // platform maps to its own sound theme.
    virtual void notificar(const std::string& titulo, const std::string& corpo,
                           const std::optional<std::string>& som) = 0;
    // Any thread: the system's default application for an http, https or mailto URL.
    virtual bool abrir_padrao(const std::string& url) = 0;
    // The file manager shows the item selected, else its folder. Never waits for the
    // file manager: feito runs later on the main thread with whether either worked.
    virtual void revelar_arquivo(const std::string& caminho, std::function<void(bool)> feito) = 0;
    // The per-user login entry that starts the client with the registered arguments.
    virtual bool definir_inicio_automatico(bool ligado) = 0;
    virtual bool inicio_automatico() = 0;
    // Every web view whose page may listen gets the event.
    virtual void emitir_evento(const std::string& nome, const nlohmann::json& carga) = 0;

    // Menus and tray, main thread. The application menu is installed once; the menu
    // handler registered with the builder hears its own items and the tray's.
    virtual velkora::Resultado<void> instalar_menu_app(const std::vector<ItemMenu>& submenus) = 0;
    // Builds the tray icon; it lives until the process ends. Fails when no tray can be
    // offered at all; a desktop whose tray host comes later still gets the icon then.
    virtual velkora::Resultado<void> criar_bandeja(ConfigBandeja config) = 0;
    virtual bool definir_dica_bandeja(const std::string& texto) = 0;
    virtual bool marcar_item_bandeja(const std::string& id, bool marcado) = 0;

private:
    RegistroEstado m_registro;
};

}  // namespace plataforma
