/*
 * Builds the shell's platform configuration from a Contexto. Names and icons are copied over, and
 * the freezing and page-API scripts are added only when their flags are set. Two callbacks are
 * installed: one checks each command against the permission table, and the other answers
 * local-scheme requests through servir_local.
 */
#include "lib/config_plataforma.hpp"

#include "lib/ativos.hpp"
#include "lib/permissoes.hpp"
#include "lib/ponte_js.hpp"

namespace velkora {

plataforma::ConfigPlataforma config_plataforma(const Contexto& contexto) {
    plataforma::ConfigPlataforma c;
    c.identificador = contexto.identificador;
    c.nome_produto = contexto.nome_produto;
    c.nome_pacote = contexto.pacote.nome;
    c.icone = contexto.icone_padrao;
    c.icones_png = contexto.icones_png;
    if (contexto.congelar_prototipo) c.scripts_quadros = {std::string(kScriptCongelar)};
    if (contexto.api_global) c.scripts_topo = contexto.scripts_api;
    // The init-capture copies the permission table into the lambda, so the callback does not
    // depend on the Contexto outliving it.
    c.permitido = [tabela = contexto.permissoes](std::string_view comando,
                                                 const plataforma::Chamada& chamada) {
        return permitido(tabela, comando,
                         {chamada.janela, chamada.webview, chamada.url_pagina, chamada.pagina_local});
    };
    c.recurso_local = [](std::string_view caminho) {
        auto r = servir_local(caminho);
        return plataforma::RecursoLocal{std::move(r.corpo), std::move(r.tipo), std::move(r.csp)};
    };
    return c;
}

}  // namespace velkora
