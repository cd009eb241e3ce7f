#include "janela/paginas.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/texto.hpp"
#include "comandos/estado.hpp"
#include "janela/inicio.hpp"

namespace velkora {

namespace {
struct QuedasPagina {
    std::deque<Instante> quedas;
};

// The service knows its desktop client by the Mac app's identity (this user agent, the device
// "Mac" at sign-in, the system "Mac" to pages): it serves and signs in only what it knows, so the
// Linux client presents itself the same way.
constexpr std::string_view kSafari =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.0 Safari/605.1.15";
}  // namespace

std::string montar_user_agent(Sabor sabor, std::string_view versao) {
    return fmt::format("{0} VelkoraApp/{1} ({2})", kSafari, versao, dados(sabor).id);
}

namespace {
// What a mail client could read as a separator or a line of its own is written as %XX: only
// letters, digits, "-._~" and the address characters "@" and "," stay as they are.
std::string codificar_campo(std::string_view valor) {
    return plataforma::codificar_percentual(valor, [](unsigned char c) {
        const bool livre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '@' || c == ',';
        return !livre;
    });
}

std::string sem_quebras(std::string valor) {
    std::erase_if(valor, [](char c) { return c == '\r' || c == '\n'; });
    return valor;
}

// Every line break as CR LF, the form a mail body takes.
std::string quebras_crlf(std::string_view valor) {
    std::string r;
    for (std::size_t i = 0; i < valor.size(); ++i) {
        if (valor[i] == '\r' || valor[i] == '\n') {
            r += "\r\n";
            if (valor[i] == '\r' && i + 1 < valor.size() && valor[i + 1] == '\n') ++i;
        } else {
            r += valor[i];
        }
    }
    return r;
}
}  // namespace

std::optional<std::string> mailto_so_campos(std::string_view texto) {
    // Some mail clients read more than mail fields: attach or insert name a local file they
    // put in the message, so a page could send the user's files away. Some read the fragment
    // as more parameters, split on ";" as well as "&", or take a line break in a field for
    // a header of its own. So the address is rebuilt from the decoded fields alone, each
    // value encoded again.
    static constexpr std::string_view kCampos[] = {"to", "cc", "bcc", "subject", "body", "in-reply-to"};
    const auto dois_pontos = texto.find(':');
    if (dois_pontos == std::string_view::npos) return std::nullopt;
    texto = texto.substr(dois_pontos + 1);
    texto = texto.substr(0, texto.find('#'));
    const auto interrogacao = texto.find('?');
    const std::string destinatarios = plataforma::decodificar_percentual(texto.substr(0, interrogacao));
    // A query hidden in the address would come back to life in a client that decodes first.
    if (destinatarios.find_first_of("?\r\n") != std::string::npos) return std::nullopt;
    std::string r = "mailto:" + codificar_campo(destinatarios);
    if (interrogacao == std::string_view::npos) return r;
    const std::string_view consulta = texto.substr(interrogacao + 1);
    char separador = '?';
    std::size_t inicio = 0;
    while (inicio <= consulta.size()) {
        auto fim = consulta.find('&', inicio);
        if (fim == std::string_view::npos) fim = consulta.size();
        const std::string_view par = consulta.substr(inicio, fim - inicio);
        inicio = fim + 1;
        const auto igual = par.find('=');
        std::string nome = plataforma::decodificar_percentual(par.substr(0, igual));
        for (auto& c : nome) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (std::find(std::begin(kCampos), std::end(kCampos), nome) == std::end(kCampos)) continue;
        const std::string valor = igual == std::string_view::npos
                                      ? std::string()
                                      : plataforma::decodificar_percentual(par.substr(igual + 1));
        r += separador;
        r += nome;
        r += '=';
        r += codificar_campo(nome == "body" ? quebras_crlf(valor) : sem_quebras(valor));
        separador = '&';
    }
    return r;
}

Lancamento decidir_lancamento(const plataforma::Gesto& gesto, const Lancamentos& feitos, Instante agora) {
    const auto& entrada = gesto.entrada;
    if (!gesto.do_usuario || entrada.serial == 0 || agora - entrada.quando > kGestoRecente)
        return Lancamento::SemGesto;
    // One press, one application: a click handler that opens a hundred addresses opens one.
    if (entrada.serial <= feitos.serial_gasto) return Lancamento::GestoGasto;
    const auto recentes = std::count_if(feitos.vezes.begin(), feitos.vezes.end(),
                                        [agora](Instante t) { return agora - t < kJanelaLancamentos; });
    if (static_cast<std::size_t>(recentes) >= kMaximoLancamentos) return Lancamento::Demais;
    return Lancamento::Abrir;
}

void abrir_fora(plataforma::Aplicacao& app, const plataforma::Url& url, const plataforma::Gesto& gesto) {
    const auto& e = url.esquema();
    std::string endereco;
    if (e == "http" || e == "https") {
        endereco = url.texto();
    } else if (e == "mailto") {
        auto so_campos = mailto_so_campos(url.texto());
        if (!so_campos) return;
        endereco = std::move(*so_campos);
    } else {
        return;
    }
    if (!app.talvez_estado<Lancamentos>()) app.registrar(std::make_shared<Lancamentos>());
    auto& feitos = app.estado<Lancamentos>();
    const auto agora = std::chrono::steady_clock::now();
    if (decidir_lancamento(gesto, feitos, agora) != Lancamento::Abrir) return;
    feitos.serial_gasto = gesto.entrada.serial;
    while (!feitos.vezes.empty() && agora - feitos.vezes.front() >= kJanelaLancamentos)
        feitos.vezes.pop_front();
    feitos.vezes.push_back(agora);
    app.abrir_padrao(endereco);
}

void ao_carregar_pagina(plataforma::WebView& webview, plataforma::EventoCarga evento,
                        const std::string& url) {
    if (evento != plataforma::EventoCarga::Inicio) return;
    auto& estado = webview.aplicacao().estado<Estado>();
    estado.pagina_do_servico.exchange(eh_do_servico(url));
}

plataforma::RespostaMidia decidir_midia(plataforma::TipoMidia tipo, const std::string& documento) {
    const bool captura = tipo == plataforma::TipoMidia::Microfone || tipo == plataforma::TipoMidia::Camera ||
                         tipo == plataforma::TipoMidia::MicrofoneECamera;
    return captura && eh_do_servico(documento) ? plataforma::RespostaMidia::Permitir
                                               : plataforma::RespostaMidia::Padrao;
}

plataforma::RespostaMidia ao_pedir_midia(plataforma::WebView& webview, plataforma::TipoMidia tipo) {
    // The document that asks is the one on screen: a service load that started but never
    // committed must not lend its grant to the page still shown.
    return decidir_midia(tipo, webview.url_confirmada());
}

void ao_mudar_titulo(plataforma::WebView& webview, const std::string& titulo) {
    auto aparado = aparar_espacos(titulo);
    if (aparado.empty()) return;
    webview.janela().definir_titulo(std::string(aparado));
}

Recuperacao decidir_recuperacao(std::deque<Instante>& quedas, Instante agora) {
    while (!quedas.empty() && agora - quedas.front() >= kJanelaQuedas) quedas.pop_front();
    quedas.push_back(agora);
    if (quedas.size() > kMaximoQuedas) return Recuperacao::Desistir;
    // The reload died too: the entry page is the program's own and takes the start road.
    return quedas.size() == 1 ? Recuperacao::Recarregar : Recuperacao::Entrada;
}

void ao_cair_processo(plataforma::WebView& webview) {
    auto& app = webview.aplicacao();
    if (!app.talvez_estado<QuedasPagina>()) app.registrar(std::make_shared<QuedasPagina>());
    auto& quedas = app.estado<QuedasPagina>().quedas;
    switch (decidir_recuperacao(quedas, std::chrono::steady_clock::now())) {
        case Recuperacao::Recarregar: {
            // What was on screen, not the load that may have killed it.
            std::string mostrada = webview.url_confirmada();
            if (mostrada.empty()) mostrada = webview.url();
            if (plataforma::Url::analisar(mostrada)) {
                webview.navegar(mostrada);
                return;
            }
            [[fallthrough]];
        }
        case Recuperacao::Entrada: webview.navegar(url_local("index.html").texto()); return;
        case Recuperacao::Desistir: return;
    }
}

}  // namespace velkora
