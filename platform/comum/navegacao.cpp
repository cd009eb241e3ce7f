/*
 * Decides whether a navigation belongs to the main frame. Requests from the shell always do. A
 * request with no referer does only when it is a redirect made while loading. Otherwise the
 * referer must share scheme, host and effective port with the top document, and a URL that fails
 * to parse counts as another frame.
 */
#include "platform/navegacao.hpp"

#include "platform/url.hpp"

namespace plataforma {

namespace {

bool mesma_origem(const Url& a, const Url& b) {
    return a.esquema() == b.esquema() && a.host() == b.host() && a.porta_efetiva() == b.porta_efetiva();
}

}  // namespace

Quadro quadro_da_navegacao(const PedidoNavegacao& pedido) {
    if (pedido.da_shell) return Quadro::Principal;
    if (!pedido.referer) {
        return pedido.redirecionamento && pedido.carregando ? Quadro::Principal : Quadro::Outro;
    }
    auto quem = Url::analisar(*pedido.referer);
    auto topo = Url::analisar(pedido.documento);
    return quem && topo && mesma_origem(*quem, *topo) ? Quadro::Principal : Quadro::Outro;
}

}  // namespace plataforma
