/*
 * Decides what a web view may do with each navigation it asks for. decidir_navegacao sorts a
 * parsed URL by scheme and service path and has no side effects. ao_navegar then carries out its
 * answer. Only the top frame's navigations lead to the mail client, to the session check or to
 * closing a window.
 */
#include "janela/guarda.hpp"

#include "comandos/verificar.hpp"
#include "janela/paginas.hpp"
#include "sabor/sabor.hpp"

namespace velkora {

bool caminho_bloqueado(std::string_view caminho) {
    // The path is matched by prefix, so "/login/novo" and "/loginx" are both blocked. An empty
    // path counts as blocked too.
    return caminho.empty() || caminho == "/" || caminho == "/index.php" || caminho.starts_with("/login") ||
           caminho.starts_with("/cadastro");
}

Decisao decidir_navegacao(const plataforma::Url& url) {
    const auto& esquema = url.esquema();
    // Local, blob and about pages are allowed before any service check.
    if (esquema == "blob" || esquema == kEsquemaLocal || esquema == "about") return Decisao::Sim;
    if (esquema == "mailto") return Decisao::Correio;
    if (esquema != "http" && esquema != "https") return Decisao::Nao;
    // An http or https address outside the service is always allowed.
    if (!eh_do_servico(url)) return Decisao::Sim;
    return caminho_bloqueado(url.caminho()) ? Decisao::Bloqueado : Decisao::Sim;
}

bool ao_navegar(plataforma::WebView& webview, const std::string& texto, plataforma::Quadro quadro,
                const plataforma::Gesto& gesto) {
    auto url = plataforma::Url::analisar(texto);
    // Text that does not parse is allowed only if it starts with "about:".
    if (!url) return texto.starts_with("about:");
    auto& app = webview.aplicacao();
    const auto decisao = decidir_navegacao(*url);
    // A frame's navigation is only answered: a third-party frame must not open
    // applications or bounce the window through the session check.
    if (quadro != plataforma::Quadro::Principal) return decisao == Decisao::Sim;
    switch (decisao) {
        case Decisao::Sim: return true;
        case Decisao::Nao: return false;
        case Decisao::Correio: abrir_fora(app, *url, gesto); return false;
        case Decisao::Bloqueado:
            // The main window is sent through the session check instead of being closed.
            if (webview.rotulo() == plataforma::janela_principal()) {
                verificar_sessao(app);
            } else if (auto* janela = app.janela(webview.rotulo())) {
                janela->fechar();
            }
            return false;
    }
    return false;
}

}  // namespace velkora
