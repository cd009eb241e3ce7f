#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"
#include "platform/desenho.hpp"
#include "platform/navegacao.hpp"
#include "platform/ponte.hpp"
#include "platform/tarefas.hpp"

// The shell as the program sees it. Everything here is called on the main thread
// unless it says otherwise; the real implementation is GTK + WebKitGTK, the test
// double keeps every request in memory.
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

// A page's request for a new window.
struct CaracteristicasJanela {
    // Position (x, y) and inner size (width, height), each only when the page gave
    // it. A shell that learns them only once the new page is ready to show leaves
    // them empty here and applies them itself to the window built with `origem`.
    std::optional<std::pair<int, int>> posicao;
    std::optional<std::pair<int, int>> tamanho;
    std::shared_ptr<OrigemJanela> origem;
    // The page's user was behind the request (a click, a key press), as the toolkit
    // tells; a script acting on its own leaves it false.
    bool do_usuario = false;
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

// The label of the program's main window.
constexpr std::string_view janela_principal() { return "main"; }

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
};

struct EventoJanela {
    enum class Tipo { PedidoFechar, Foco, Outro };
    Tipo tipo = Tipo::Outro;
    bool focada = false;
    // Set by the handler to keep a requested close from happening.
    bool* impedir_fechar = nullptr;
};

struct EventoBandeja {
    enum class Tipo { Clique, DuploClique, Entrou, Moveu, Saiu };
    enum class Botao { Esquerdo, Direito, Meio };
    enum class EstadoBotao { Pressionado, Solto };
    Tipo tipo = Tipo::Clique;
    Botao botao = Botao::Esquerdo;
    EstadoBotao estado = EstadoBotao::Solto;
};

struct EventoApp {
    enum class Tipo { Pronto, SaidaPedida, Saindo, Reabrir, Outro };
    Tipo tipo = Tipo::Outro;
    int codigo = 0;
};

// --- menus and tray ------------------------------------------------------------
// Menus as plain data: the program describes them, the shell builds and shows them.

// What the About panel shows.
struct InfoSobre {
    std::string nome;
    std::string versao;
    std::string direitos;
    std::string site;
    std::string rotulo_site;
};

struct ItemMenu {
    enum class Tipo { Proprio, Predefinido, Submenu, Separador, Marcavel };
    // Entries whose action the shell performs itself; they never reach the menu handler.
    enum class Acao {
        Nenhuma,
        Sobre,
        Ocultar,
        Encerrar,
        Desfazer,
        Refazer,
        Recortar,
        Copiar,
        Colar,
        SelecionarTudo,
        TelaCheia,
        Minimizar,
        Zoom,
        FecharJanela,
    };

    Tipo tipo = Tipo::Separador;
    std::string id;
    std::string texto;
    // "CmdOrCtrl+R" and the like; a text the shell cannot parse leaves no accelerator.
    std::optional<std::string> atalho;
    Acao acao = Acao::Nenhuma;
    bool marcado = false;
    std::optional<InfoSobre> sobre;
    std::vector<ItemMenu> itens;

    static ItemMenu proprio(std::string id, std::string texto, std::optional<std::string> atalho = {}) {
        ItemMenu i;
        i.tipo = Tipo::Proprio;
        i.id = std::move(id);
        i.texto = std::move(texto);
        i.atalho = std::move(atalho);
        return i;
    }
    static ItemMenu predefinido(Acao acao, std::string texto) {
        ItemMenu i;
        i.tipo = Tipo::Predefinido;
        i.acao = acao;
        i.texto = std::move(texto);
        return i;
    }
    static ItemMenu submenu(std::string texto, std::vector<ItemMenu> itens) {
        ItemMenu i;
        i.tipo = Tipo::Submenu;
        i.texto = std::move(texto);
        i.itens = std::move(itens);
        return i;
    }
    static ItemMenu separador() { return {}; }
    static ItemMenu marcavel(std::string id, std::string texto, bool marcado) {
        ItemMenu i;
        i.tipo = Tipo::Marcavel;
        i.id = std::move(id);
        i.texto = std::move(texto);
        i.marcado = marcado;
        return i;
    }
};

struct ConfigBandeja {
    std::string id;
    std::string dica;
    // 32 x 32 RGBA, rows from the top; empty for no icon.
    std::vector<std::uint8_t> icone;
    // Own items and check items report their ids to the registered menu handler.
    std::vector<ItemMenu> menu;
    bool menu_no_clique_esquerdo = true;
    std::function<void(Aplicacao&, const EventoBandeja&)> ao_evento;
};

// Typed application state; the first registration of a type wins.
class RegistroEstado {
public:
    template <class T>
    bool registrar(std::shared_ptr<T> valor) {
        std::lock_guard trava(m_mutex);
        return m_itens.try_emplace(std::type_index(typeid(T)), std::move(valor)).second;
    }
    template <class T>
    T* buscar() {
        std::lock_guard trava(m_mutex);
        auto it = m_itens.find(std::type_index(typeid(T)));
        return it == m_itens.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_itens;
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

struct Manipuladores {
    std::function<void(Aplicacao&, const std::vector<std::string>& args, const std::string& pasta)>
        ao_segunda_instancia;
    // Asked for every navigation of every frame; the answer holds for all of them, while
    // outward actions belong to Quadro::Principal alone.
    std::function<bool(WebView&, const std::string& url, Quadro quadro)> ao_navegar;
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
    virtual void guarda(std::function<bool(WebView&, const std::string&, Quadro)> ao_navegar) = 0;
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
