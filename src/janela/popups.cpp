#include "janela/popups.hpp"

#include <fmt/format.h>

#include "comandos/estado.hpp"
#include "janela/downloads.hpp"
#include "janela/paginas.hpp"
#include "lib/contexto.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

namespace {

bool host_externo(std::string_view host) {
    for (auto h : kHostsExternos) {
        if (host == h) return true;
        if (host.size() > h.size() && host.ends_with(h) && host[host.size() - h.size() - 1] == '.') return true;
    }
    return false;
}

void abrir_fora_texto(plataforma::Aplicacao& app, const std::string& texto) {
    if (auto url = plataforma::Url::analisar(texto)) abrir_fora(app, *url);
}

}  // namespace

DestinoJanela decidir_pedido_janela(const plataforma::Url& url) {
    const auto& esquema = url.esquema();
    if (esquema == "blob" || esquema == "about") return DestinoJanela::Popup;
    if (eh_do_servico(url)) return DestinoJanela::Popup;
    if (esquema == "https" && host_externo(url.host())) return DestinoJanela::Popup;
    return DestinoJanela::Fora;
}

std::string proximo_rotulo_janela() {
    return fmt::format("janela-{0}", contador_janelas.fetch_add(1, std::memory_order_seq_cst));
}

plataforma::Janela* ao_pedir_janela(plataforma::WebView& webview, const std::string& url,
                                    plataforma::CaracteristicasJanela caracteristicas) {
    auto& app = webview.aplicacao();
    // A script's window.open() without an address asks for a blank page.
    auto analisada = plataforma::Url::analisar(url.empty() ? "about:blank" : url);
    if (!analisada || decidir_pedido_janela(*analisada) == DestinoJanela::Fora) {
        if (analisada) abrir_fora(app, *analisada);
        return nullptr;
    }

    const std::string rotulo = proximo_rotulo_janela();
    const Sabor sabor = static_cast<Sabor>(app.estado<Estado>().sabor);
    plataforma::ConfigJanela c;
    c.rotulo = rotulo;
    c.url = "about:blank";
    c.titulo = std::string(dados(sabor).nome);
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
    c.ao_pedir_janela = recusar_nova_janela;
    auto janela = app.criar_janela(std::move(c));
    if (!janela) {
        abrir_fora(app, *analisada);
        return nullptr;
    }
    return *janela;
}

plataforma::Janela* recusar_nova_janela(plataforma::WebView& webview, const std::string& url,
                                        plataforma::CaracteristicasJanela) {
    abrir_fora_texto(webview.aplicacao(), url);
    return nullptr;
}

}  // namespace velkora
