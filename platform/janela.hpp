#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/webview.hpp"

// A top-level window holding one web view. Main thread.
namespace plataforma {

class Aplicacao;

// The label of the program's main window.
constexpr std::string_view janela_principal() { return "main"; }

class Janela {
public:
    virtual ~Janela() = default;
    virtual const std::string& rotulo() const = 0;
    virtual WebView& webview() = 0;
    virtual Aplicacao& aplicacao() = 0;
    virtual bool mostrar() = 0;
    virtual bool ocultar() = 0;
    virtual bool desminimizar() = 0;
    virtual bool focar() = 0;
    virtual bool fechar() = 0;
    virtual bool visivel() const = 0;
    virtual bool em_foco() const = 0;
    virtual bool definir_titulo(const std::string& titulo) = 0;
    virtual std::string titulo() const = 0;
    // Background of the window and its web view, opaque.
    virtual bool definir_cor_fundo(std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
    // Light text on the title bar when dark is true.
    virtual void definir_barra_escura(bool escura) = 0;
    // The unread badge; none removes it.
    virtual bool definir_contagem(std::optional<std::int64_t> contagem) = 0;
};

struct ConfigJanela {
    std::string rotulo;
    std::string url;
    std::string titulo;
    int largura = 800;
    int altura = 600;
    std::optional<std::pair<int, int>> minimo;
    bool centralizada = true;
    bool visivel = true;
    std::string user_agent;
    // Scripts of the program's own, run at document start in the top frame only.
    std::vector<std::string> scripts_topo;
    std::function<void(WebView&, EventoCarga, const std::string& url)> ao_carregar;
    std::function<void(WebView&, const std::string& titulo)> ao_mudar_titulo;
    std::function<RespostaMidia(WebView&, TipoMidia)> ao_pedir_midia;
    // A page asks for a new window: the window built for it, or none to refuse.
    // Without a handler every request is refused.
    std::function<Janela*(WebView&, const std::string& url, CaracteristicasJanela)> ao_pedir_janela;
    // Every download the window's pages start; false cancels it. The handler is
    // kept with the download, which may outlive the window.
    std::function<bool(Aplicacao&, EventoDownload&)> ao_baixar;
    // Where the window opens; the shell's choice when none.
    std::optional<std::pair<int, int>> posicao;
    // Set for a window built for a page's request: its web view is linked to the
    // requesting one and loads the requested page rather than `url`.
    std::shared_ptr<OrigemJanela> origem;
    // The page's process died (a crash, the out-of-memory killer). Called later on the main
    // thread, outside the toolkit's signal. None: the window closes, as a pop-up does.
    std::function<void(WebView&)> ao_cair_processo;
};

struct EventoJanela {
    enum class Tipo { PedidoFechar, Foco, Outro };
    Tipo tipo = Tipo::Outro;
    bool focada = false;
    // Set by the handler to keep a requested close from happening.
    bool* impedir_fechar = nullptr;
};

}  // namespace plataforma
