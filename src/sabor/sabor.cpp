/*
 * Maps a build identifier to one of the four apps, and tests URLs against the compiled service
 * origin, which url_base parses again on each call.
 */
#include "sabor/sabor.hpp"

#include "base/resultado.hpp"
#include "lib/contexto.hpp"

namespace velkora {

Sabor sabor_do_identificador(std::string_view identificador) {
    // Only the last dot-separated segment counts: "a.b.auto" gives Auto, a text with no dot is
    // read whole, and anything unknown falls back to Painel.
    auto ponto = identificador.rfind('.');
    std::string_view segmento =
        ponto == std::string_view::npos ? identificador : identificador.substr(ponto + 1);
    if (segmento == "tandrel") return Sabor::Tandrel;
    if (segmento == "auto") return Sabor::Auto;
    if (segmento == "pro") return Sabor::Pro;
    return Sabor::Painel;
}

plataforma::Url url_base() {
    auto url = plataforma::Url::analisar(config::BASE);
    if (!url) fatal("BASE");
    return std::move(*url);
}

bool eh_do_servico_em(const plataforma::Url& url, const plataforma::Url& base) {
    if (url.esquema() != base.esquema()) return false;
    if (url.porta_efetiva() != base.porta_efetiva()) return false;
    return url.host() == base.host() || url.host() == "www." + base.host();
}

bool eh_do_servico(const plataforma::Url& url) { return eh_do_servico_em(url, url_base()); }

bool eh_do_servico(std::string_view url) {
    auto u = plataforma::Url::analisar(url);
    return u && eh_do_servico(*u);
}

}  // namespace velkora
