#include "janela/paginas.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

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

std::string mailto_so_campos(std::string_view texto) {
    // Some mail clients read more than mail fields: attach or insert name a local file they
    // put in the message, so a page could send the user's files away. Some read the fragment
    // as more parameters.
    static constexpr std::string_view kCampos[] = {"to", "cc", "bcc", "subject", "body", "in-reply-to"};
    texto = texto.substr(0, texto.find('#'));
    const auto interrogacao = texto.find('?');
    if (interrogacao == std::string_view::npos) return std::string(texto);
    const std::string_view consulta = texto.substr(interrogacao + 1);
    std::string r(texto.substr(0, interrogacao));
    char separador = '?';
    std::size_t inicio = 0;
    while (inicio <= consulta.size()) {
        auto fim = consulta.find('&', inicio);
        if (fim == std::string_view::npos) fim = consulta.size();
        const std::string_view par = consulta.substr(inicio, fim - inicio);
        std::string nome = plataforma::decodificar_percentual(par.substr(0, par.find('=')));
        for (auto& c : nome) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (std::find(std::begin(kCampos), std::end(kCampos), nome) != std::end(kCampos)) {
            r += separador;
            r += par;
            separador = '&';
        }
        inicio = fim + 1;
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
        endereco = mailto_so_campos(url.texto());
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
