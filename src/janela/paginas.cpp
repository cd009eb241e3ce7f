#include "janela/paginas.hpp"

#include <vector>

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

std::string mailto_sem_anexos(std::string_view texto) {
    const auto interrogacao = texto.find('?');
    if (interrogacao == std::string_view::npos) return std::string(texto);
    const auto cerquilha = texto.find('#', interrogacao);
    const std::string_view consulta =
        texto.substr(interrogacao + 1, cerquilha == std::string_view::npos ? std::string_view::npos
                                                                           : cerquilha - interrogacao - 1);
    std::vector<std::string_view> mantidos;
    std::size_t inicio = 0;
    while (inicio <= consulta.size()) {
        auto fim = consulta.find('&', inicio);
        if (fim == std::string_view::npos) fim = consulta.size();
        const std::string_view par = consulta.substr(inicio, fim - inicio);
        std::string nome = plataforma::decodificar_percentual(par.substr(0, par.find('=')));
        for (auto& c : nome) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (nome != "attach" && nome != "attachment") mantidos.push_back(par);
        inicio = fim + 1;
    }
    std::string r(texto.substr(0, interrogacao));
    for (std::size_t i = 0; i < mantidos.size(); ++i) {
        r += i == 0 ? '?' : '&';
        r += mantidos[i];
    }
    if (cerquilha != std::string_view::npos) r += texto.substr(cerquilha);
    return r;
}

void abrir_fora(plataforma::Aplicacao& app, const plataforma::Url& url) {
    const auto& e = url.esquema();
    if (e == "http" || e == "https") app.abrir_padrao(url.texto());
    // Some mail clients attach the local file an attach parameter names: a page must not
    // send the user's files away.
    if (e == "mailto") app.abrir_padrao(mailto_sem_anexos(url.texto()));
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
