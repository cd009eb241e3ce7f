/*
 * Implements the in-memory shell used by tests: each window owns one web view, and requests are
 * written to public records such as registro, eventos and notificacoes instead of being acted on.
 * Main-thread hand-overs from no_principal wait in a mutex-guarded queue until processar runs them
 * on the caller's thread. Window and download requests go to the handlers in each window's
 * ConfigJanela. Failures and refusals are chosen by setting public fields before the call.
 */
#include "platform/teste/aplicacao_teste.hpp"

namespace plataforma::teste {

Janela& WebViewTeste::janela() { return m_janela; }
Aplicacao& WebViewTeste::aplicacao() { return m_janela.aplicacao(); }

bool WebViewTeste::navegar(const std::string& url) {
    m_url = url;
    registro.emplace_back("navegar " + url);
    return true;
}

// The record says only "zoom", without the factor; tests read the factor through zoom().
bool WebViewTeste::definir_zoom(double fator) {
    m_zoom = fator;
    registro.emplace_back("zoom");
    return true;
}

// Clearing also drops every cookie recorded as set, and always reports success.
void WebViewTeste::limpar_dados(std::function<void(bool)> feito) {
    registro.emplace_back("limpar");
    cookies_gravados.clear();
    if (feito) feito(true);
}

// Only recorded; cookies_gravados keeps the cookie.
void WebViewTeste::apagar_cookie(const Cookie& cookie, std::function<void(bool)> feito) {
    registro.emplace_back("apagar " + cookie.nome + " " + cookie.dominio);
    if (feito) feito(true);
}

// Each set takes the next queued answer; once the queue is empty every set succeeds. Example:
// answers {true, false} give "gravar a", then "gravar b (falhou)", then success again.
void WebViewTeste::gravar_cookie(const Cookie& cookie, std::function<void(bool)> feito) {
    bool ok = true;
    if (!respostas_gravar.empty()) {
        ok = respostas_gravar.front();
        respostas_gravar.pop_front();
    }
    registro.emplace_back(std::string("gravar ") + cookie.nome + (ok ? "" : " (falhou)"));
    if (ok) cookies_gravados.push_back(cookie);
    if (feito) feito(ok);
}

void WebViewTeste::emitir_evento(const std::string& nome, const nlohmann::json& carga) {
    eventos.emplace_back(nome, carga);
}

Janela* WebViewTeste::pedir_janela(const std::string& url, CaracteristicasJanela caracteristicas) {
    const auto& f = m_janela.config.ao_pedir_janela;
    return f ? f(*this, url, std::move(caracteristicas)) : nullptr;
}

// Without a handler the download goes on, as true does.
bool WebViewTeste::baixar(EventoDownload& evento) {
    const auto& f = m_janela.config.ao_baixar;
    return f ? f(aplicacao(), evento) : true;
}

// config is declared before the other members, so the initialisers below read the moved-in copy.
JanelaTeste::JanelaTeste(AplicacaoTeste& app, ConfigJanela c)
    : config(std::move(c)),
      m_app(app),
      m_webview(*this, config.rotulo),
      m_visivel(config.visivel),
      m_titulo(config.titulo) {
    // Records "navegar <url>" in the web view's registro; confirmada is left empty.
    m_webview.navegar(config.url);
}

Aplicacao& JanelaTeste::aplicacao() { return m_app; }

bool JanelaTeste::mostrar() {
    registro.emplace_back("mostrar");
    m_visivel = true;
    return true;
}
// A hidden window also loses focus.
bool JanelaTeste::ocultar() {
    registro.emplace_back("ocultar");
    m_visivel = false;
    m_foco = false;
    return true;
}
bool JanelaTeste::desminimizar() {
    registro.emplace_back("desminimizar");
    minimizada = false;
    return true;
}
bool JanelaTeste::focar() {
    registro.emplace_back("focar");
    m_foco = true;
    return true;
}
bool JanelaTeste::fechar() {
    registro.emplace_back("fechar");
    fechada = true;
    return true;
}
bool JanelaTeste::definir_titulo(const std::string& titulo) {
    m_titulo = titulo;
    return true;
}
bool JanelaTeste::definir_cor_fundo(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    cor = {r, g, b};
    return true;
}
bool JanelaTeste::definir_contagem(std::optional<std::int64_t> c) {
    contagem = c;
    registro.emplace_back(c ? "contagem " + std::to_string(*c) : "contagem nenhuma");
    return true;
}

AplicacaoTeste::AplicacaoTeste() : m_tarefas(criar_tarefas(2)) {}

// Stops and joins the workers in the body, before any member is destroyed, so a task still running
// can still queue hand-overs or record notices.
AplicacaoTeste::~AplicacaoTeste() { m_tarefas.reset(); }

Janela* AplicacaoTeste::janela(std::string_view rotulo) {
    // A closed window is gone for the program, as in the real shell; tests still reach it.
    JanelaTeste* j = janela_teste(rotulo);
    return j && !j->fechada ? j : nullptr;
}

JanelaTeste* AplicacaoTeste::janela_teste(std::string_view rotulo) {
    for (auto& j : m_janelas) {
        if (j->rotulo() == rotulo) return j.get();
    }
    return nullptr;
}

velkora::Resultado<Janela*> AplicacaoTeste::criar_janela(ConfigJanela config) {
    // The check goes through janela(), so only a window of that label that is not closed refuses
    // the new one.
    if (janela(config.rotulo)) return velkora::erro("já existe uma janela " + config.rotulo);
    m_janelas.push_back(std::make_unique<JanelaTeste>(*this, std::move(config)));
    return m_janelas.back().get();
}

// Guarded so worker threads may hand over too; nothing runs until processar.
bool AplicacaoTeste::no_principal(std::function<void()> fn) {
    std::lock_guard trava(m_mutex);
    m_fila.push_back(std::move(fn));
    return true;
}

// The lock is released before each call, so a hand-over may queue more, and those run in this same
// call. Example: two queued, the first queuing one more, returns 3.
std::size_t AplicacaoTeste::processar() {
    std::size_t n = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard trava(m_mutex);
            if (m_fila.empty()) return n;
            fn = std::move(m_fila.front());
            m_fila.pop_front();
        }
        fn();
        ++n;
    }
}

velkora::Resultado<std::string> AplicacaoTeste::pasta_config() {
    if (!config) return velkora::erro("não foi possível determinar a pasta de configuração");
    return *config;
}

velkora::Resultado<std::string> AplicacaoTeste::pasta_dados() {
    if (!dados) return velkora::erro("não foi possível determinar a pasta de dados");
    return *dados;
}

void AplicacaoTeste::sair(int codigo) { saida = codigo; }

// Locked because worker tasks may notify while the test reads on its own thread.
void AplicacaoTeste::notificar(const std::string& titulo, const std::string& corpo,
                               const std::optional<std::string>& som) {
    std::lock_guard trava(m_mutex);
    notificacoes.push_back({titulo, corpo, som});
}

bool AplicacaoTeste::abrir_padrao(const std::string& url) {
    std::lock_guard trava(m_mutex);
    abertos.push_back(url);
    return true;
}

// Answers at once, with revelar_funciona as the outcome.
void AplicacaoTeste::revelar_arquivo(const std::string& caminho, std::function<void(bool)> feito) {
    revelados.push_back(caminho);
    feito(revelar_funciona);
}

// Reaches every window, closed ones included.
void AplicacaoTeste::emitir_evento(const std::string& nome, const nlohmann::json& carga) {
    for (auto& j : m_janelas) j->webview().emitir_evento(nome, carga);
}

velkora::Resultado<void> AplicacaoTeste::instalar_menu_app(const std::vector<ItemMenu>& submenus) {
    if (falha_menu) return velkora::erro(*falha_menu);
    menu_app = submenus;
    return {};
}

namespace {
// Walks submenus depth first, so a checkable item at any depth gets its initial mark; a repeated
// id keeps the later item's mark.
void marcas_iniciais(const std::vector<ItemMenu>& itens, std::map<std::string, bool>& marcas) {
    for (const auto& i : itens) {
        if (i.tipo == ItemMenu::Tipo::Marcavel) marcas[i.id] = i.marcado;
        marcas_iniciais(i.itens, marcas);
    }
}
}  // namespace

// A configured failure leaves marks, tips and tray untouched; otherwise marks from an earlier tray
// stay alongside the new ones.
velkora::Resultado<void> AplicacaoTeste::criar_bandeja(ConfigBandeja c) {
    if (falha_bandeja) return velkora::erro(*falha_bandeja);
    marcas_iniciais(c.menu, marcas);
    dicas.push_back(c.dica);
    bandeja = std::move(c);
    return {};
}

bool AplicacaoTeste::definir_dica_bandeja(const std::string& texto) {
    dica_bandeja = texto;  // the request, with or without a tray
    if (!bandeja) return false;
    bandeja->dica = texto;
    dicas.push_back(texto);
    return true;
}

// Only ids collected from a tray's menu can be checked, and only while a tray exists.
bool AplicacaoTeste::marcar_item_bandeja(const std::string& id, bool marcado) {
    if (!bandeja || !marcas.contains(id)) return false;
    marcas[id] = marcado;
    return true;
}

}  // namespace plataforma::teste
