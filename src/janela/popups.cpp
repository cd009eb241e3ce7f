/*
 * Decides where a page's request for a new window goes, and carries that decision out.
 * decidir_pedido_janela picks the in-app pop-up or the default application from the address.
 * atender_pedido_janela adds the user-gesture rule and the open-window limit. ao_pedir_janela
 * turns the answer into a new window or a hand-off through abrir_fora. The count of open pop-ups
 * lives in a PopupsAbertos state registered on the application on first use, and closed windows
 * are pruned from it each time it is read.
 */
#include "janela/popups.hpp"

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "comandos/estado.hpp"
#include "janela/downloads.hpp"
#include "janela/paginas.hpp"
#include "lib/contexto.hpp"
#include "platform/aplicacao.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

namespace {

// Matches a listed host itself or any subdomain of it: "accounts.google.com" passes because the
// byte before the suffix is '.', while "notgoogle.com" fails that check.
bool host_externo(std::string_view host) {
    for (auto h : kHostsExternos) {
        if (host == h) return true;
        if (host.size() > h.size() && host.ends_with(h) && host[host.size() - h.size() - 1] == '.')
            return true;
    }
    return false;
}

void abrir_fora_texto(plataforma::Aplicacao& app, const std::string& texto, const plataforma::Gesto& gesto) {
    if (auto url = plataforma::Url::analisar(texto)) abrir_fora(app, *url, gesto);
}

// The labels of the pop-ups this process built. Main thread.
struct PopupsAbertos {
    std::vector<std::string> rotulos;
};

// Labels whose window has gone are dropped on the way.
std::vector<std::string>& rotulos_abertos(plataforma::Aplicacao& app) {
    // The state is registered on the first request, and later calls reuse the same registered
    // instance.
    auto* popups = app.talvez_estado<PopupsAbertos>();
    if (!popups) {
        app.registrar(std::make_shared<PopupsAbertos>());
        popups = &app.estado<PopupsAbertos>();
    }
    // Pruning here lets a closed pop-up free its slot under kMaximoPopups without any close
    // handler.
    std::erase_if(popups->rotulos, [&app](const std::string& r) { return app.janela(r) == nullptr; });
    return popups->rotulos;
}

}  // namespace

DestinoJanela decidir_pedido_janela(const plataforma::Url& url) {
    const auto& esquema = url.esquema();
    // Blank and blob pages, the service's own addresses and secure pages of the listed hosts stay
    // in the client; everything else, including plain http to those hosts, goes to the default
    // application.
    if (esquema == "blob" || esquema == "about") return DestinoJanela::Popup;
    if (eh_do_servico(url)) return DestinoJanela::Popup;
    if (esquema == "https" && host_externo(url.host())) return DestinoJanela::Popup;
    return DestinoJanela::Fora;
}

DestinoJanela atender_pedido_janela(const plataforma::Url& url, bool do_usuario, std::size_t popups_abertos) {
    if (!do_usuario) return DestinoJanela::Nenhum;
    const DestinoJanela destino = decidir_pedido_janela(url);
    // The limit only turns away pop-ups: with 8 already open, a ninth Popup answer becomes Nenhum,
    // while a Fora answer still goes out.
    if (destino == DestinoJanela::Popup && popups_abertos >= kMaximoPopups) return DestinoJanela::Nenhum;
    return destino;
}

std::string proximo_rotulo_janela() {
    // The shared atomic counter keeps labels unique across threads; the first call yields
    // "janela-1", the next "janela-2".
    return fmt::format("janela-{0}", contador_janelas.fetch_add(1, std::memory_order_seq_cst));
}

plataforma::Janela* ao_pedir_janela(plataforma::WebView& webview, const std::string& url,
                                    plataforma::CaracteristicasJanela caracteristicas) {
    auto& app = webview.aplicacao();
    // A script's window.open() without an address asks for a blank page.
    auto analisada = plataforma::Url::analisar(url.empty() ? "about:blank" : url);
    // An address that does not parse gets neither a window nor a hand-off.
    if (!analisada) return nullptr;
    // Read after pruning, so the count passed below covers only windows that still exist.
    auto& abertos = rotulos_abertos(app);
    switch (atender_pedido_janela(*analisada, caracteristicas.gesto.do_usuario, abertos.size())) {
        case DestinoJanela::Nenhum: return nullptr;
        case DestinoJanela::Fora: abrir_fora(app, *analisada, caracteristicas.gesto); return nullptr;
        case DestinoJanela::Popup: break;
    }

    const std::string rotulo = proximo_rotulo_janela();
    const Sabor sabor = app.estado<Estado>().sabor;
    plataforma::ConfigJanela c;
    c.rotulo = rotulo;
    c.url = "about:blank";
    c.titulo = std::string(dados(sabor).nome);
    // With no requested position the window is centred; a requested position is passed through and
    // centring is off.
    c.centralizada = !caracteristicas.posicao;
    c.posicao = caracteristicas.posicao;
    if (caracteristicas.tamanho) {
        c.largura = caracteristicas.tamanho->first;
        c.altura = caracteristicas.tamanho->second;
    }
    c.origem = std::move(caracteristicas.origem);
    c.user_agent = montar_user_agent(sabor, app.estado<Contexto>().pacote.versao.texto());
    c.ao_mudar_titulo = ao_mudar_titulo;
    c.ao_baixar = ao_baixar;
    // Pop-ups answer their own window requests with recusar_nova_janela, so no pop-up opens
    // another in-app window.
    c.ao_pedir_janela = recusar_nova_janela;
    auto janela = app.criar_janela(std::move(c));
    // If the window cannot be made, the address still goes to the default application, and the
    // label number just drawn is skipped.
    if (!janela) {
        abrir_fora(app, *analisada, caracteristicas.gesto);
        return nullptr;
    }
    // Only a window that was actually made counts toward the limit.
    abertos.push_back(rotulo);
    return *janela;
}

plataforma::Janela* recusar_nova_janela(plataforma::WebView& webview, const std::string& url,
                                        const plataforma::CaracteristicasJanela& caracteristicas) {
    // The raw text is parsed first, and text that does not parse is dropped; the decision about
    // the gesture is left to abrir_fora.
    abrir_fora_texto(webview.aplicacao(), url, caracteristicas.gesto);
    return nullptr;
}

}  // namespace velkora
