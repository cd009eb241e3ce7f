#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

// A window's page as the program sees it, with what its pages ask of the shell.
// Main thread unless it says otherwise.
namespace plataforma {

class Aplicacao;
class Janela;

struct Cookie {
    enum class SameSite { Nenhum, Lax, Strict };
    std::string nome;
    std::string valor;
    std::string dominio;
    std::string caminho = "/";
    std::optional<std::chrono::system_clock::time_point> expira;
    bool seguro = false;
    bool http_only = false;
    SameSite same_site = SameSite::Nenhum;

    friend bool operator==(const Cookie&, const Cookie&) = default;
};

enum class EventoCarga { Inicio, Fim };
enum class TipoMidia { Microfone, Camera, MicrofoneECamera, Outro };
enum class RespostaMidia { Permitir, Negar, Padrao };

// The requesting web view's side of a page's request for a new window, as the
// shell keeps it; opaque to the program. A window built with it stays linked to
// the page that asked (the new page sees its opener, the opener can script it).
// Dropping it without building a window releases what came with the request.
class OrigemJanela {
public:
    virtual ~OrigemJanela() = default;
};

// The person's last press on a web view (a mouse button, a key, a touch), as the shell saw it
// come in. A page's script cannot make one.
struct Entrada {
    // Numbered from 1 across the process, in the order they came; 0: none yet.
    std::uint64_t serial = 0;
    std::chrono::steady_clock::time_point quando{};
};

// The person's part in a page's request to leave the web view (a navigation, a new window).
struct Gesto {
    // The toolkit took the request as the page's answer to the person's input (a click, a
    // key press); a script acting on its own leaves it false.
    bool do_usuario = false;
    // The person's last press on the web view when the request came.
    Entrada entrada;
};

// A page's request for a new window.
struct CaracteristicasJanela {
    // Position (x, y) and inner size (width, height), each only when the page gave
    // it. A shell that learns them only once the new page is ready to show leaves
    // them empty here and applies them itself to the window built with `origem`.
    std::optional<std::pair<int, int>> posicao;
    std::optional<std::pair<int, int>> tamanho;
    std::shared_ptr<OrigemJanela> origem;
    Gesto gesto;
};

// One download's progress as the shell reports it.
struct EventoDownload {
    enum class Tipo { Pedido, Fim };
    Tipo tipo = Tipo::Pedido;
    std::string url;
    // Pedido: the destination the shell proposes; the handler may replace it.
    // Fim: where the file ended, when it ended anywhere.
    std::optional<std::string> caminho;
    // Fim: whether the download succeeded.
    bool ok = false;
};

class WebView {
public:
    virtual ~WebView() = default;
    virtual const std::string& rotulo() const = 0;
    virtual Janela& janela() = 0;
    virtual Aplicacao& aplicacao() = 0;
    virtual std::string url() const = 0;
    // The address of the document on screen, as the top frame last committed it; empty
    // before the first commit. url() runs ahead of it while a load is on its way.
    virtual std::string url_confirmada() const = 0;
    virtual bool navegar(const std::string& url) = 0;
    virtual bool definir_zoom(double fator) = 0;
    virtual double zoom() const = 0;
    // Cookie and data requests finish later, on the main thread, in the order asked.
    virtual void limpar_dados(std::function<void(bool)> feito = {}) = 0;
    virtual void apagar_cookie(const Cookie& cookie, std::function<void(bool)> feito = {}) = 0;
    virtual void gravar_cookie(const Cookie& cookie, std::function<void(bool)> feito = {}) = 0;
    // Sends an event to the page when its address may listen.
    virtual void emitir_evento(const std::string& nome, const nlohmann::json& carga) = 0;
    // Runs the script in the current page without waiting for it; failures are ignored.
    virtual void executar_script(const std::string& script) = 0;
};

}  // namespace plataforma
